#include "pages/VantorPortRouting.h"

VantorPortRouting::VantorPortRouting() : ui::Dialog(132) {}

void VantorPortRouting::EnableControls(bool) {}
