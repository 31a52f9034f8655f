/*
 * Wraps the configuration transfers into results that the commands can print. ReadAllRows and
 * WriteRows hand the whole conversation to config::LoadUnit and config::SaveUnit, while ReadRows
 * opens one connection itself and sends one get per row. Each of them turns a missing connection,
 * a failed pass or, for writes, a failed or mismatching read-back into an error text, and
 * DescribePass names where and why a pass stopped. ReportWrite then moves a UnitWrite into a unit
 * report as lines, JSON and a failure.
 */
#include "cli/UnitLink.h"

#include "cli/Text.h"
#include "config/FieldTable.h"

#include "config/UnitTransfer.h"

namespace cli {

namespace {

// Whole seconds print as "5 s"; anything else prints in milliseconds, so 1500 prints as "1500 ms".
std::string Seconds(net::Millis ms) {
    const long long n = ms.count();
    if (n % 1000 == 0) return std::to_string(n / 1000) + " s";
    return std::to_string(n) + " ms";
}

// The message names the connect timeout from the options; the address argument is not used in the
// text.
std::string NoConnection(uint32_t, const ConfigLinkOptions& options) {
    return "could not connect to the configuration service (port 4070) within " + Seconds(options.connectTimeout);
}

}  // namespace

std::string DescribePass(const PassReport& report, const ConfigLinkOptions& options) {
    // When stoppedAt is missing or holds a negative group, the pass is taken to have stopped at
    // the commit rather than at a field.
    const std::string at =
        report.stoppedAt && report.stoppedAt->group >= 0 ? std::string(" at ") + config::FieldAt(*report.stoppedAt).key
                                                         : std::string(" at the commit");
    // Every outcome except Unanswered returns here; Unanswered falls through to the reply fault
    // below to explain what went wrong.
    switch (report.outcome) {
    case PassOutcome::Complete: return "complete";
    case PassOutcome::SendFailed: return "sending failed" + at + " (code " + std::to_string(report.code) + ")";
    case PassOutcome::RequestRefused: return "a request" + at + " would not fit the unit's buffer; nothing was sent";
    case PassOutcome::Cancelled: return "cancelled" + at;
    case PassOutcome::Unanswered: break;
    }
    std::string why;
    switch (report.replyFault) {
    case ReplyFault::Closed: why = "the unit closed the connection"; break;
    case ReplyFault::TimedOut: why = "no reply within " + Seconds(options.replyTimeout); break;
    case ReplyFault::TooLong: why = "a reply longer than " + std::to_string(kMaxReplyLength) + " bytes"; break;
    case ReplyFault::ReceiveFailed: why = "receiving failed"; break;
    case ReplyFault::Cancelled: why = "cancelled"; break;
    case ReplyFault::None: why = "no reply"; break;
    }
    return "the unit stopped answering" + at + " (" + why + ")";
}

UnitRead ReadAllRows(uint32_t address, const ConfigLinkOptions& options) {
    UnitRead read;
    // The values are copied even when the pass failed, but ok stays false, so callers must check
    // ok before trusting them.
    const config::LoadResult load = config::LoadUnit(address, ParamValues(), options, config::TransferHooks());
    if (!load.connected) {
        read.error = NoConnection(address, options);
        return read;
    }
    read.ok = load.pass.ok();
    read.values = load.values;
    if (!read.ok) read.error = "could not read the configuration: " + DescribePass(load.pass, options);
    return read;
}

// The gets go out one at a time, and each reply is read before the next request is sent. The first
// failure stops the loop, and the rows after it stay empty in values.
UnitRead ReadRows(uint32_t address, const std::vector<ParamAddress>& rows, const ConfigLinkOptions& options) {
    UnitRead read;
    std::optional<ConfigConnection> link = OpenConfigConnection(address, ConnectionPrompt(), options);
    if (!link) {
        read.error = NoConnection(address, options);
        return read;
    }
    PassReport report;
    for (const ParamAddress at : rows) {
        // A key that FormatGetRequest cannot turn into a request is reported as a send failure at
        // that row.
        const std::optional<std::string> request = FormatGetRequest(config::FieldAt(at).key);
        if (!request || !link->Send(*request)) {
            report.outcome = PassOutcome::SendFailed;
            report.code = net::SendErrorCode(link->socket().error());
            report.stoppedAt = at;
            break;
        }
        ++report.requestsSent;
        std::optional<std::string> reply = link->ReadLine();
        if (!reply) {
            report.outcome = PassOutcome::Unanswered;
            report.replyFault = link->lastFault();
            report.stoppedAt = at;
            break;
        }
        ++report.repliesReceived;
        // Each reply is stored at its row's index, the same layout ReadAllRows fills, so callers
        // can index either result the same way.
        read.values[static_cast<size_t>(ParamIndex(at))] = std::move(reply);
    }
    // Once opened, the connection is closed on every path, including after a failed get.
    link->Close();
    read.ok = report.ok();
    if (!read.ok) read.error = "could not read the values: " + DescribePass(report, options);
    return read;
}

UnitWrite WriteRows(uint32_t address, const std::vector<RowValue>& rows, const ConfigLinkOptions& options) {
    UnitWrite write;
    // Set replies have no form to rely on: the save reads back what the unit holds after the commit.
    const config::SaveResult save = config::SaveUnit(address, rows, options, config::TransferHooks());
    if (!save.connected) {
        // The three failure stages are checked in order, and each message tells how far the write
        // got: before anything was sent, during the sets, or after the commit.
        write.error = NoConnection(address, options) + "; nothing was sent";
        return write;
    }
    if (!save.pass.ok()) {
        write.error = "the unit did not take the values over: " + DescribePass(save.pass, options) +
                      (save.pass.commitSent ? "" : "; no commit was sent");
        return write;
    }
    const ReadBackReport& check = save.check;
    // A skipped or incomplete read-back leaves the write not ok with notKept empty, because
    // nothing is known about what the unit kept.
    if (save.checkSkipped || !check.complete()) {
        write.error = "the values and the commit went out, but the unit could not be read back to check them (" +
                      (check.connected ? DescribePass(check.pass, options) : NoConnection(address, options)) + ")";
        return write;
    }
    write.notKept = check.mismatches;
    // ok depends only on the comparison: any row the unit holds differently makes the write fail.
    write.ok = write.notKept.empty();
    if (!write.ok) write.error = "the unit did not keep every value sent";
    return write;
}

void ReportWrite(const UnitWrite& write, size_t rows, const std::string& done, UnitReport& report) {
    // On failure each row the unit did not keep is printed first, then Fail records the error.
    if (!write.ok) {
        Json notKept = Json::array();
        for (const RowMismatch& m : write.notKept) {
            report.Line("not kept: " + DescribeMismatch(m));
            notKept.push_back({{"key", config::FieldAt(m.at).key}, {"sent", JsonValue(m.sent)}, {"unit", JsonValue(m.held)}});
        }
        report.json["notKept"] = std::move(notKept);
        return report.Fail(write.error);
    }
    // For two rows the command "set" prints "set 2 values; the unit keeps them all"; for one row
    // the wording is singular.
    report.Line(done + " " + std::to_string(rows) + (rows == 1 ? " value" : " values") + "; the unit keeps " +
                (rows == 1 ? "it" : "them all"));
}

}  // namespace cli
