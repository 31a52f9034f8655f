#include "res/Templates.h"

namespace res {

using namespace ui;

// The page's controls come with the page.
const DialogTemplate kPortSettingsPage = {133, 316, 183, "", "MS Shell Dlg", 8, true, {}};

}  // namespace res
