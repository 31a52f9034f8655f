/*
 * Lays out the Port Routing page (template 132): six rows, Port 0 to Port 5, each with a
 * connect-to list and a TCP/IP port edit. Row n uses combo id 1027+2n and edit id 1028+2n, so the
 * ids run in pairs from 1027 to 1038. The rows sit 23 to 25 units apart, from y 14 to y 133.
 */
#include "res/Templates.h"

namespace res {

using namespace ui;

namespace {
// Shared by the six TCP/IP port edits, one per row.
constexpr unsigned kEditStyle = kBorder | kTabStop | kAutoHScroll;
// Every connect-to list gets the same kConnectTargets vector, so inserting or removing a target
// shifts the index of every later target in all six rows. For example, "Stellarium" is index 9,
// and a new entry placed before it would make a stored 9 mean a different target.
constexpr unsigned kComboStyle = kVScroll | kTabStop;
// What each routed port can be connected to, in list order (the list index is what the unit stores).
const std::vector<const char*> kConnectTargets = {
    "Quendals", "SkyCommander", "ServoCAT", "Configuration", "Port I",
    "Port II", "USB", "NO Connection", "SkyTracker", "Stellarium"};
}  // namespace

// Port Routing page: one row per routed port, each a connect-to box and a TCP/IP port number.
const DialogTemplate kPortRoutingPage = {
    132, 316, 183, "", "MS Shell Dlg", 8, true,
    {
        {-1, ControlKind::Label, "Port 0 connect to:", 7, 14, 59, 8, kNone, {}},
        {1027, ControlKind::ComboDropDown, "", 76, 14, 86, 30, kComboStyle, kConnectTargets},
        {-1, ControlKind::Label, "TCP/IP Port:", 178, 14, 41, 8, kNone, {}},
        {1028, ControlKind::Edit, "", 234, 14, 40, 14, kEditStyle, {}},
        {-1, ControlKind::Label, "Port 1 connect to:", 7, 37, 59, 8, kNone, {}},
        {1029, ControlKind::ComboDropDown, "", 76, 37, 86, 30, kComboStyle, kConnectTargets},
        {-1, ControlKind::Label, "TCP/IP Port:", 178, 37, 41, 8, kNone, {}},
        {1030, ControlKind::Edit, "", 234, 37, 40, 14, kEditStyle, {}},
        {-1, ControlKind::Label, "Port 2 connect to:", 7, 60, 59, 8, kNone, {}},
        {1031, ControlKind::ComboDropDown, "", 76, 60, 86, 30, kComboStyle, kConnectTargets},
        {-1, ControlKind::Label, "TCP/IP Port:", 178, 60, 41, 8, kNone, {}},
        {1032, ControlKind::Edit, "", 234, 60, 40, 14, kEditStyle, {}},
        {-1, ControlKind::Label, "Port 3 connect to:", 7, 84, 59, 8, kNone, {}},
        {1033, ControlKind::ComboDropDown, "", 76, 84, 86, 30, kComboStyle, kConnectTargets},
        {-1, ControlKind::Label, "TCP/IP Port:", 178, 84, 41, 8, kNone, {}},
        {1034, ControlKind::Edit, "", 234, 84, 40, 14, kEditStyle, {}},
        {-1, ControlKind::Label, "Port 4 connect to:", 7, 109, 59, 8, kNone, {}},
        {1035, ControlKind::ComboDropDown, "", 76, 109, 86, 30, kComboStyle, kConnectTargets},
        {-1, ControlKind::Label, "TCP/IP Port:", 178, 109, 41, 8, kNone, {}},
        {1036, ControlKind::Edit, "", 234, 109, 40, 14, kEditStyle, {}},
        {-1, ControlKind::Label, "Port 5 connect to:", 7, 133, 59, 8, kNone, {}},
        {1037, ControlKind::ComboDropDown, "", 76, 133, 86, 30, kComboStyle, kConnectTargets},
        {-1, ControlKind::Label, "TCP/IP Port:", 178, 133, 41, 8, kNone, {}},
        {1038, ControlKind::Edit, "", 234, 133, 40, 14, kEditStyle, {}},
    },
};

}  // namespace res
