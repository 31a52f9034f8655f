#include "pages/VantorWiFi.h"

VantorWiFi::VantorWiFi() : ui::Dialog(131) {}

void VantorWiFi::EnableControls(bool) {}
