#pragma once
// What Load and Save say to the user when the transfer fails, from a pass's report.

#include <QString>

#include "config/ConfigLink.h"
#include "config/ReadBack.h"

// Why the pass did not complete, in words: "the unit stopped answering at \"SSID\"".
QString DescribePassFailure(const PassReport& report);

// The boxes Load and Save show when the transfer fails.
QString LoadFailureText(const PassReport& report);
QString SaveFailureText(const PassReport& report);

// After a save whose values all went out: the unit could not be read back to check them, or it did
// not keep every value sent.
QString SaveNotCheckedText(const PassReport& save, const ReadBackReport& check, bool skipped);
// A save cancelled before the commit went out.
QString SaveCancelledText();
QString SaveNotTakenText(const ReadBackReport& check);
