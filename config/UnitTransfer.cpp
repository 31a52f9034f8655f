/*
 * Runs Load and Save against one unit. Each connects with the caller's prompt and runs a get or
 * set pass through ConfigLink, and Save then hands the rows it wrote to ReadBackWrittenRows. One
 * adapter turns the progress of every pass into TransferProgress steps. Cancellation is read from
 * the options' token after each stage, to tell a cancel apart from a declined prompt or a failed
 * pass.
 */
#include "config/UnitTransfer.h"

namespace config {

namespace {

using Step = TransferProgress::Step;

void Tell(const TransferHooks& hooks, Step step, uint32_t address, int done = 0, int total = 0,
          ParamAddress at = {-1, -1}) {
    if (hooks.progress) hooks.progress({step, address, done, total, at});
}

// The pass's progress as steps of the transfer; the commit has a step of its own.
PassHooks PassProgress(const TransferHooks& hooks, Step step, uint32_t address) {
    PassHooks pass;
    if (hooks.progress) {
        // Captures `hooks` by reference, so the returned hooks must not outlive it. A call with no
        // row (group below 0) during the write pass is the commit, and it is reported as
        // Committing.
        pass.progress = [&hooks, step, address](int done, int total, ParamAddress at) {
            Tell(hooks, at.group < 0 && step == Step::Writing ? Step::Committing : step, address, done, total, at);
        };
    }
    return pass;
}

bool IsCancelled(const ConfigLinkOptions& options) { return options.cancel && options.cancel->cancelled(); }

}  // namespace

LoadResult LoadUnit(uint32_t address, ParamValues values, const ConfigLinkOptions& options,
                    const TransferHooks& hooks) {
    LoadResult result;
    result.values = std::move(values);
    Tell(hooks, Step::Connecting, address);
    std::optional<ConfigConnection> link = OpenConfigConnection(address, hooks.prompt, options);
    if (!link) {
        // Without a link, cancelled is set only when the token says so; otherwise the prompt was
        // declined.
        result.cancelled = IsCancelled(options);
        return result;
    }
    result.connected = true;
    result.pass = GetAllParams(*link, result.values, PassProgress(hooks, Step::Reading, address));
    result.cancelled = result.pass.outcome == PassOutcome::Cancelled;
    return result;
}

SaveResult SaveUnit(uint32_t address, std::span<const RowValue> rows, const ConfigLinkOptions& options,
                    const TransferHooks& hooks) {
    SaveResult result;
    Tell(hooks, Step::Connecting, address);
    std::optional<ConfigConnection> link = OpenConfigConnection(address, hooks.prompt, options);
    if (!link) {
        result.cancelledBeforeCommit = IsCancelled(options);
        return result;
    }
    result.connected = true;
    result.pass = SendParams(*link, rows, PassProgress(hooks, Step::Writing, address));
    // Closed before the check, because the check opens a connection of its own.
    link->Close();
    if (!result.pass.commitSent) {
        result.cancelledBeforeCommit = result.pass.outcome == PassOutcome::Cancelled;
        return result;
    }
    // What the unit answered to each set proves nothing: read back what it kept.
    if (IsCancelled(options)) {
        result.checkSkipped = true;
        return result;
    }
    result.check = ReadBackWrittenRows(address, rows, options, PassProgress(hooks, Step::Checking, address));
    // A check that completed despite a late cancel still counts; only an incomplete check after a
    // cancel is marked skipped.
    result.checkSkipped = IsCancelled(options) && !result.check.complete();
    return result;
}

}  // namespace config
