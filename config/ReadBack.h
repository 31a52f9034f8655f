#pragma once
// After a save: read the configuration back on a fresh connection and compare every row written
// with what the unit now holds. Set replies have no documented form, so what the unit kept is the
// only sure sign that it took a value.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/ConfigLink.h"

struct RowMismatch {
    ParamAddress at;
    std::string sent;
    std::optional<std::string> held;
};

struct ReadBackReport {
    bool connected = false;
    PassReport pass;  // the get pass on the fresh connection
    // What the unit holds: every row when complete(), else the rows read before the pass stopped.
    ParamValues held;
    // Rows written whose value the unit does not hold; only when complete().
    std::vector<RowMismatch> mismatches;

    bool complete() const { return connected && pass.ok(); }
    bool allTaken() const { return complete() && mismatches.empty(); }
};

// Reads every row from the unit at `address` and compares the written rows by what their page would
// show. No retry prompt: a unit that does not answer now (it may be restarting to take over new
// Wi-Fi settings) leaves the values unchecked.
ReadBackReport ReadBackWrittenRows(uint32_t address, std::span<const RowValue> written,
                                   const ConfigLinkOptions& options, const PassHooks& hooks = {});

// The rows of `written` whose value `held` does not show the same.
std::vector<RowMismatch> CompareWrittenRows(std::span<const RowValue> written, const ParamValues& held);

// "Port 3 TCP port: sent 70000, the unit keeps 4033", as UTF-8.
std::string DescribeMismatch(const RowMismatch& mismatch);
