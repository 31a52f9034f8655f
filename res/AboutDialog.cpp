/*
 * Lays out the About box: the program icon, two text lines and an OK button.
 */
#include "res/Resource.h"
#include "res/Templates.h"

namespace res {

using namespace ui;

// OK has id 1 and the default-button style; every other control has id -1.
const DialogTemplate kAboutDialog = {
    IDD_ABOUTBOX, 197, 84, "About DuzaziDedovu", "MS Shell Dlg", 8, false,
    {
        {-1, ControlKind::Icon, "", 14, 14, 21, 20, kNone, {}},
        {-1, ControlKind::Label, "Vantor Configuration Utility, Version 1.0", 42, 14, 134, 8, kNoPrefix, {}},
        {-1, ControlKind::Label, "Free software, without warranty.", 42, 27, 130, 8, kNone, {}},
        {1, ControlKind::DefPushButton, "OK", 61, 51, 50, 14, kTabStop, {}},
    },
};

}  // namespace res
