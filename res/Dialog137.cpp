#include "res/Templates.h"

namespace res {

using namespace ui;

// The page's controls come with the page.
const DialogTemplate kAlignPage = {137, 301, 183, "", "MS Shell Dlg", 8, true, {}};

}  // namespace res
