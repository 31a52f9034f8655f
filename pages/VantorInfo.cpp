#include "pages/VantorInfo.h"

VantorInfo::VantorInfo() : ui::Dialog(130) {}

void VantorInfo::EnableControls(bool) {}
