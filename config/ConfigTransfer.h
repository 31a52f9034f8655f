#pragma once
// What Load and Save say to the user when the transfer fails, from a pass's report.

#include <QString>

#include "config/ConfigLink.h"

// Why the pass did not complete, in words: "the unit stopped answering at \"SSID\"".
QString DescribePassFailure(const PassReport& report);

// The boxes Load and Save show when the transfer fails.
QString LoadFailureText(const PassReport& report);
QString SaveFailureText(const PassReport& report);
