#include "res/Templates.h"

namespace res {

using namespace ui;

// The Align page. Ids of its controls are the ones CVantorAlign names; the texts of 1038 to 1041 and
// 1044 only hold the place until the page's first exchange replaces them.
const DialogTemplate kAlignPage = {
    137, 301, 183, "", "MS Shell Dlg", 8, true,
    {
        {1029, ControlKind::PushButton, "Connect", 16, 16, 50, 14, kTabStop, {}},
        {1005, ControlKind::Edit, "", 93, 86, 43, 14, kBorder | kAutoHScroll | kTabStop, {}},
        {1004, ControlKind::Edit, "", 93, 68, 44, 14, kBorder | kAutoHScroll | kTabStop, {}},
        {-1, ControlKind::Label, "Dec/Alt Encoder Steps:", 18, 86, 75, 8, kNone, {}},
        {-1, ControlKind::Label, "RA/AZ Encoder Steps:", 18, 70, 72, 8, kNone, {}},
        {-1, ControlKind::GroupBox, "DSC Parameters", 10, 54, 134, 53, kNone, {}},
        {-1, ControlKind::GroupBox, "Align", 7, 108, 287, 61, kNone, {}},
        {1030, ControlKind::ComboDropList, "", 47, 134, 166, 30, kSorted | kVScroll | kTabStop, {}},
        {1031, ControlKind::ComboDropList, "", 47, 151, 165, 30, kVScroll | kTabStop, {}},
        {1032, ControlKind::PushButton, "Initial Align", 125, 116, 50, 14, kDisabled | kTabStop, {}},
        {-1, ControlKind::Label, "Star I", 14, 137, 24, 8, kNone, {}},
        {-1, ControlKind::Label, "Star II", 15, 153, 24, 8, kNone, {}},
        {1033, ControlKind::ComboDropList, "", 68, 117, 48, 30, kSorted, {"0\xC2\xB0", "90\xC2\xB0"}},
        {-1, ControlKind::Label, "Alt Reference:", 14, 119, 48, 8, kNone, {}},
        {1034, ControlKind::PushButton, "Align I", 222, 134, 50, 14, kDisabled | kTabStop, {}},
        {1035, ControlKind::PushButton, "Align II", 222, 151, 50, 14, kDisabled | kTabStop, {}},
        {-1, ControlKind::GroupBox, "Current Encoders' Position", 75, 10, 118, 44, kNone, {}},
        {1038, ControlKind::Label, "+99999", 110, 20, 31, 12, kNone, {}},
        {1039, ControlKind::Label, "+99999", 109, 37, 31, 12, kNone, {}},
        {-1, ControlKind::Label, "Az / RA:", 78, 21, 28, 8, kNone, {}},
        {-1, ControlKind::Label, "Alt / Dec:", 78, 39, 31, 8, kNone, {}},
        {1040, ControlKind::Label, "359.999\xC2\xB0", 152, 22, 31, 8, kNone, {}},
        {1041, ControlKind::Label, "179.999\xC2\xB0", 151, 39, 31, 8, kNone, {}},
        {1042, ControlKind::CheckBox, "", 278, 137, 9, 10, kNone, {}},
        {1043, ControlKind::CheckBox, "", 277, 153, 9, 10, kNone, {}},
        {-1, ControlKind::Label, "Alignment Error:", 191, 118, 53, 8, kNone, {}},
        {1044, ControlKind::Label, "?", 250, 119, 37, 12, kNone, {}},
    },
};

}  // namespace res
