#pragma once
// Dialog templates as data: each window is a table of controls in dialog units, transcribed from the
// window's design, and turned into Qt widgets by DialogBuilder.

#include <initializer_list>
#include <vector>

namespace ui {

enum class ControlKind {
    PushButton,
    DefPushButton,
    Edit,
    Label,         // static text
    GroupBox,
    ComboDropDown,  // drop-down combo box with an editable text field
    ComboDropList,  // drop-down list: selection only
    CheckBox,       // automatic check box
    IpAddress,
    Tab,
    Icon,           // static icon: the application icon
};

// Style flags of a control.
enum ControlStyle : unsigned {
    kNone = 0,
    kTabStop = 1u << 0,
    kDisabled = 1u << 1,
    kSorted = 1u << 2,      // combo list kept sorted
    kNoPrefix = 1u << 3,    // "&" is shown as it is
    kVScroll = 1u << 4,
    kAutoHScroll = 1u << 5,
    kBorder = 1u << 6,
    kRightAlign = 1u << 7,
};

struct ControlTemplate {
    int id;  // -1 for controls the code never names
    ControlKind kind;
    const char* text;  // UTF-8; empty for none
    int x, y, cx, cy;  // dialog units; for a combo box cy is the height of its dropped list
    unsigned style;
    std::vector<const char*> items;  // initial list entries (UTF-8), in list order
};

struct DialogTemplate {
    int id;
    int cx, cy;           // dialog units
    const char* caption;  // empty for a child page
    const char* fontName;
    int fontPoints;
    bool child;  // a page hosted inside another window (no caption, no border)
    std::vector<ControlTemplate> controls;  // template order, which is also the keyboard order
};

// The template with this id, or nullptr. Defined with the resources.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace ui
