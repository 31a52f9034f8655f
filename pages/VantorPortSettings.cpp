#include "pages/VantorPortSettings.h"

VantorPortSettings::VantorPortSettings() : ui::Dialog(133) {}

void VantorPortSettings::EnableControls(bool) {}
