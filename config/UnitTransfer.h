#pragma once
// Load and Save as whole transfers with one unit, apart from any window: connect (with the caller's
// retry prompt), run the pass, and after a save read back what the unit kept. They tell their
// progress through a callback and stop at once when their cancel token is cancelled, so a window can
// run them on a worker and the command-line tool can run many at once.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "config/ConfigLink.h"
#include "config/ReadBack.h"

namespace config {

struct TransferProgress {
    enum class Step { Connecting, Reading, Writing, Committing, Checking };
    Step step;
    uint32_t address;       // the unit
    int done = 0;           // requests done in this step
    int total = 0;          // requests of this step
    ParamAddress at{-1, -1};  // the row about to go, when there is one
};

struct TransferHooks {
    ConnectionPrompt prompt;  // asked when connecting fails; empty: give up at once
    std::function<void(const TransferProgress&)> progress;
};

struct LoadResult {
    bool connected = false;  // false: the user gave up connecting, or the transfer was cancelled
    bool cancelled = false;
    PassReport pass;
    ParamValues values;  // what was read; rows after a stop keep what `values` held before
};

// Reads every row from the unit at `address` into `values` (rows not read keep what it held).
LoadResult LoadUnit(uint32_t address, ParamValues values, const ConfigLinkOptions& options, const TransferHooks& hooks);

struct SaveResult {
    bool connected = false;
    PassReport pass;                  // the sets and the commit
    bool checkSkipped = false;        // cancelled after the commit went out: nothing read back
    ReadBackReport check;             // only once the commit went out and the check was not skipped
    bool cancelledBeforeCommit = false;
};

// Writes `rows` and the commit to the unit at `address`, then reads back what it kept. Cancelled
// before the commit nothing is applied; cancelled after it only the check is skipped.
SaveResult SaveUnit(uint32_t address, std::span<const RowValue> rows, const ConfigLinkOptions& options,
                    const TransferHooks& hooks);

}  // namespace config
