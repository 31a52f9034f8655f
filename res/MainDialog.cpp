/*
 * Lays out the main window (template IDD_DUZAZIDEDOVU_DIALOG): the unit's IP address entry, the
 * Load and Save Configuration buttons, a large tab control and an Exit button.
 */
#include "res/Resource.h"
#include "res/Templates.h"

namespace res {

using namespace ui;

// Exit carries id 2; the other controls that have ids use the IDC_ numbers from Resource.h.
const DialogTemplate kMainDialog = {
    IDD_DUZAZIDEDOVU_DIALOG, 320, 279, "Vantor Configuration - Quendal", "MS Shell Dlg", 8, false,
    {
        {2, ControlKind::PushButton, "Exit", 131, 258, 50, 14, kTabStop, {}},
        {IDC_IPADDRESS, ControlKind::IpAddress, "", 106, 18, 100, 15, kTabStop, {}},
        {-1, ControlKind::Label, "Vantor's IP address:", 25, 21, 72, 13, kNone, {}},
        {IDC_LOAD_CONFIGURATION, ControlKind::PushButton, "Load Configuration", 211, 17, 95, 14, kTabStop, {}},
        {IDC_SAVE_CONFIGURATION, ControlKind::PushButton, "Save Configuration", 211, 41, 95, 14, kTabStop, {}},
        {IDC_TAB, ControlKind::Tab, "", 7, 61, 306, 193, kNone, {}},
    },
};

}  // namespace res
