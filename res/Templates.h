#pragma once
// The dialog templates of the program, one per window, each defined in a file of its own.

#include "ui/DialogTemplate.h"

namespace res {

extern const ui::DialogTemplate kAboutDialog;       // 100
extern const ui::DialogTemplate kMainDialog;        // 102
extern const ui::DialogTemplate kInfoPage;          // 130
extern const ui::DialogTemplate kWiFiPage;          // 131
extern const ui::DialogTemplate kPortRoutingPage;   // 132
extern const ui::DialogTemplate kPortSettingsPage;  // 133
extern const ui::DialogTemplate kAlignPage;         // 137

}  // namespace res
