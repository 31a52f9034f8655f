/*
 * Runs the request-and-reply exchange with the unit's configuration service. OpenConfigConnection
 * yields a ConfigConnection that each pass then uses. A pass handles its rows one at a time: it
 * forms the request, checks for a cancel, reports progress, sends, and waits for one reply line
 * before the next row. The small helpers turn the point where a pass stopped into a PassReport,
 * whose outcome, code and stoppedAt the caller reads. The get pass fills a ParamValues copy or the
 * parameter table. The set pass writes rows and then the commit, which goes out only after every
 * row was answered and no cancel was seen.
 */
#include "config/ConfigLink.h"

#include <vector>

namespace {

// The view is built with length 3 so the NUL joins CR and LF in the search set; built from the
// plain literal it would end at the NUL.
bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// CR and NUL are appended before the size is measured, so the limit counts both. A get request
// fits when "get ", the key and the two terminator bytes come to at most kRequestBufferSize, which
// allows keys of up to 122 bytes.
std::optional<std::string> Finish(std::string request) {
    request += '\r';
    request += '\0';
    if (request.size() > kRequestBufferSize) return std::nullopt;
    return request;
}

// The report keeps the counts reached so far; only the outcome, the code mapped from the socket's
// error, and the row change.
PassReport SendFailure(ConfigConnection& connection, PassReport report, ParamAddress at) {
    report.outcome = PassOutcome::SendFailed;
    report.code = net::SendErrorCode(connection.socket().error());
    report.stoppedAt = at;
    return report;
}

// A wait broken off by a cancel also arrives here as a missing reply; its fault turns it into
// Cancelled, so the caller reports a cancel rather than a silent unit.
PassReport Unanswered(ConfigConnection& connection, PassReport report, ParamAddress at) {
    report.replyFault = connection.lastFault();
    report.outcome = report.replyFault == ReplyFault::Cancelled ? PassOutcome::Cancelled : PassOutcome::Unanswered;
    report.stoppedAt = at;
    return report;
}

// Without a cancel token the transfer cannot be cancelled.
bool Cancelled(const ConfigConnection& connection) {
    return connection.options().cancel && connection.options().cancel->cancelled();
}

// Used for a cancel seen between requests, before the next one is sent; the fault is set too, so
// it reads like a cancel seen while waiting.
PassReport Stopped(PassReport report, ParamAddress at) {
    report.outcome = PassOutcome::Cancelled;
    report.replyFault = ReplyFault::Cancelled;
    report.stoppedAt = at;
    return report;
}

// Used before anything for that row is sent; requestsSent still counts the rows already done.
PassReport Refused(PassReport report, ParamAddress at) {
    report.outcome = PassOutcome::RequestRefused;
    report.code = kRequestRefusedCode;
    report.stoppedAt = at;
    return report;
}

}  // namespace

std::optional<ConfigConnection> OpenConfigConnection(uint32_t address, const ConnectionPrompt& prompt,
                                                     const ConfigLinkOptions& options) {
    auto cancelled = [&options] { return options.cancel && options.cancel->cancelled(); };
    // Cancel is checked before the prompt and again after it, so a cancel while the box is open
    // ends the attempt whatever button comes back; an empty prompt counts as Cancel.
    auto retry = [&] { return !cancelled() && prompt && prompt() == kPromptRetry && !cancelled(); };
    const std::atomic<bool>* cancelFlag = options.cancel ? &options.cancel->flag() : nullptr;
    // Each attempt gets a fresh socket: a socket whose connect failed is not reliably usable again.
    for (;;) {
        net::Socket socket = net::Socket::CreateTcp();
        if (!socket.valid()) {
            if (retry()) continue;
            return std::nullopt;
        }
        // Retries of the connect stay in this loop, each with a new socket.
        for (;;) {
            if (socket.Connect(address, CONFIG_PORT, options.connectTimeout, cancelFlag))
                return ConfigConnection(std::move(socket), options);
            socket.Close();
            if (!retry()) return std::nullopt;
            socket = net::Socket::CreateTcp();
            if (!socket.valid()) break;  // back to the socket-creation step and its own prompt
        }
        // After a socket creation fails in the inner loop, the prompt is asked here; Retry loops
        // back to create a socket again.
        if (!retry()) return std::nullopt;
    }
}

// For the key "SSID" the request is "get SSID" followed by CR and NUL, 10 bytes in all.
std::optional<std::string> FormatGetRequest(std::string_view key) {
    if (HasLineBreakOrNul(key)) return std::nullopt;
    std::string request = "get ";
    request += key;
    return Finish(std::move(request));
}

std::optional<std::string> FormatSetRequest(std::string_view key, std::string_view value) {
    // Key and value are both checked, so a value holding a line break is refused rather than split
    // into two requests.
    if (HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) return std::nullopt;
    std::string request = "set ";
    request += key;
    request += ' ';
    request += value;
    return Finish(std::move(request));
}

std::string CommitRequest() {
    // The length is given so the trailing NUL, where the literal would otherwise end, stays in the
    // string.
    return std::string("set CONFIGURE\r\0", 15);
}

std::optional<std::string> ReadReplyLine(ConfigConnection& connection) {
    return connection.ReadLine();
}

// Reads into a copy of the table and writes the whole copy back, so rows the pass did not reach
// keep their old values.
PassReport GetAllParams(ConfigConnection& connection) {
    ParamValues values = ParamTableValues();
    const PassReport report = GetAllParams(connection, values);
    SetParamTableValues(values);
    return report;
}

// A key that cannot be formed stops the pass at its row, after the earlier rows were already read
// and stored in values.
PassReport GetAllParams(ConfigConnection& connection, ParamValues& values, const PassHooks& hooks) {
    PassReport report;
    for (int i = 0; i < kParamRowCount; ++i) {
        const ParamAddress at = ParamAddressAt(i);
        std::optional<std::string> request = FormatGetRequest(ParamAt(at.group, at.row)->key);
        if (!request) return Refused(report, at);
        if (Cancelled(connection)) return Stopped(report, at);
        if (hooks.progress) hooks.progress(i, kParamRowCount, at);
        if (!connection.Send(*request)) return SendFailure(connection, report, at);
        ++report.requestsSent;
        std::optional<std::string> reply = ReadReplyLine(connection);
        // Once one reply is missing every later one would be too: stop instead of waiting for each.
        if (!reply) return Unanswered(connection, report, at);
        ++report.repliesReceived;
        // Only a row that was answered is overwritten.
        values[static_cast<size_t>(i)] = std::move(reply);
    }
    return report;
}

// A row marked changed that holds no value is left out.
std::vector<RowValue> ChangedParams() {
    std::vector<RowValue> rows;
    for (int g = 0; g < kParamGroupCount; ++g) {
        for (int r = 0; r < g_paramGroups[g].count; ++r) {
            const ParamEntry& entry = g_paramGroups[g].rows[r];
            if ((entry.flags & PF_CHANGED) != 0 && entry.value) rows.push_back({{g, r}, *entry.value});
        }
    }
    return rows;
}

PassReport SendChangedParams(ConfigConnection& connection) { return SendParams(connection, ChangedParams()); }

PassReport SendParams(ConfigConnection& connection, std::span<const RowValue> rows, const PassHooks& hooks) {
    PassReport report;
    // Every request is formed before the first goes out, so a value the unit could not take leaves
    // the unit untouched instead of half-written.
    std::vector<std::string> requests;
    for (const RowValue& row : rows) {
        const ParamEntry* entry = ParamAt(row.at.group, row.at.row);
        // A row address the table does not hold is refused in the same way as an oversized value.
        std::optional<std::string> request = entry ? FormatSetRequest(entry->key, row.value) : std::nullopt;
        if (!request) return Refused(report, row.at);
        requests.push_back(std::move(*request));
    }

    const int total = static_cast<int>(rows.size());
    for (int i = 0; i < total; ++i) {
        const ParamAddress at = rows[static_cast<size_t>(i)].at;
        if (Cancelled(connection)) return Stopped(report, at);
        if (hooks.progress) hooks.progress(i, total, at);
        if (!connection.Send(requests[static_cast<size_t>(i)])) return SendFailure(connection, report, at);
        ++report.requestsSent;
        if (!ReadReplyLine(connection)) return Unanswered(connection, report, at);
        ++report.repliesReceived;
    }

    // The last moment a cancel keeps the unit as it was: once the commit is out it takes the values.
    if (Cancelled(connection)) return Stopped(report, {-1, -1});
    // The commit's progress call gets done equal to total and the address {-1, -1}.
    if (hooks.progress) hooks.progress(total, total, {-1, -1});
    if (!connection.Send(CommitRequest())) {
        // The commit belongs to no row, so stoppedAt is cleared after SendFailure sets it.
        report = SendFailure(connection, report, {-1, -1});
        report.stoppedAt.reset();
        return report;
    }
    report.commitSent = true;
    // The reply text is not examined; only whether a reply came.
    report.commitAnswered = ReadReplyLine(connection).has_value();
    return report;
}
