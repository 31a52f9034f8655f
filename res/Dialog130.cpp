/*
 * Lays out the Info page (template 130): the serial number and firmware version shown as labels,
 * and, inside a DSC Parameters group, two encoder-resolution edits and two drive-sign lists.
 */
#include "res/Templates.h"

namespace res {

using namespace ui;

namespace {
// Edits get a border, a tab stop and horizontal auto-scroll, so text longer than the box scrolls
// instead of being cut off.
constexpr unsigned kEditStyle = kBorder | kTabStop | kAutoHScroll;
// Both drop lists hold "-1" then "1", so list index 0 stands for -1 and index 1 stands for 1.
constexpr unsigned kComboStyle = kVScroll | kTabStop;
}  // namespace

// Info / DSC Parameters page.
const DialogTemplate kInfoPage = {
    130, 306, 183, "", "MS Shell Dlg", 8, true,
    {
        {-1, ControlKind::Label, "Serial Number:", 7, 19, 48, 8, kNone, {}},
        {-1, ControlKind::Label, "Firmware Version:", 147, 19, 58, 8, kNone, {}},
        {-1, ControlKind::GroupBox, "DSC Parameters", 10, 47, 283, 87, kNone, {}},
        {-1, ControlKind::Label, "RA/AZ Encoder Resolution:", 18, 63, 88, 8, kNone, {}},
        {-1, ControlKind::Label, "Dec/Alt Encoder Resolution:", 18, 79, 90, 8, kNone, {}},
        {1004, ControlKind::Edit, "", 124, 61, 57, 14, kEditStyle, {}},
        {1005, ControlKind::Edit, "", 124, 79, 57, 14, kEditStyle, {}},
        {1013, ControlKind::Label, "?", 76, 19, 47, 8, kNone, {}},
        {1014, ControlKind::Label, "?", 215, 19, 47, 8, kNone, {}},
        {-1, ControlKind::Label, "RA/AZ Drive Sign:", 18, 99, 58, 8, kNone, {}},
        {-1, ControlKind::Label, "Dec/Alt Drive Sign:", 18, 115, 61, 8, kNone, {}},
        {1045, ControlKind::ComboDropList, "", 133, 98, 48, 30, kComboStyle, {"-1", "1"}},
        {1046, ControlKind::ComboDropList, "", 133, 114, 48, 30, kComboStyle, {"-1", "1"}},
    },
};

}  // namespace res
