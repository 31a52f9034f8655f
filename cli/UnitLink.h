#pragma once
// vantorctl's conversations with one unit's configuration service: read everything, read some rows,
// write rows and check what the unit kept, the way the window's Save does.

#include <string>
#include <vector>

#include "cli/Cli.h"
#include "config/ConfigLink.h"
#include "config/ReadBack.h"

namespace cli {

struct UnitRead {
    bool ok = false;
    ParamValues values;  // every row when ok
    std::string error;   // why not
};

// All 43 rows; only a complete read counts.
UnitRead ReadAllRows(uint32_t address, const ConfigLinkOptions& options);
// The given rows, one get each; only a complete read counts.
UnitRead ReadRows(uint32_t address, const std::vector<ParamAddress>& rows, const ConfigLinkOptions& options);

struct UnitWrite {
    bool ok = false;                       // sent, committed, read back, and every value kept
    std::string error;                     // why not, when the values did not all go out or were not checked
    std::vector<RowMismatch> notKept;      // rows the unit holds otherwise after the commit
};

// Sends the rows and the commit on one connection, then reads the unit back on a fresh one and
// compares what it holds with what was sent.
UnitWrite WriteRows(uint32_t address, const std::vector<RowValue>& rows, const ConfigLinkOptions& options);

// Tells how a write went: on success "<done> N values; the unit keeps them all"; otherwise each row the
// unit did not keep (also under "notKept" in the JSON) and the failure.
void ReportWrite(const UnitWrite& write, size_t rows, const std::string& done, UnitReport& report);

// "the unit stopped answering at SSID (no reply within 5 s)".
std::string DescribePass(const PassReport& report, const ConfigLinkOptions& options);

}  // namespace cli
