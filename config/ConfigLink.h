#pragma once
// The line-oriented command link to the unit's configuration service: connecting with a retry
// prompt, the request formats, the get pass over the whole parameter table and the set pass over
// its changed rows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigConnection.h"
#include "config/ParamTable.h"

inline constexpr uint16_t CONFIG_PORT = 4070;

// The box a failed connection shows; the caller's prompt shows it and returns the button pressed.
inline constexpr const char* kConnectionErrorText = "Could not connecto to Vantor.";
inline constexpr const char* kConnectionErrorCaption = "Connection Error";
inline constexpr unsigned kConnectionErrorStyle = 0x15;  // retry/cancel buttons, stop icon
inline constexpr int kPromptRetry = 4;                    // the Retry button; anything else cancels

using ConnectionPrompt = std::function<int()>;

// Connects to the configuration service of the unit at `address` (first octet in the top byte).
// When creating the socket or connecting fails (a connect gives up after options.connectTimeout),
// `prompt` is asked: Retry repeats the failed step, anything else ends with nothing (and no socket
// left open). An empty prompt counts as Cancel. A cancelled transfer (options.cancel) ends at once,
// without asking.
std::optional<ConfigConnection> OpenConfigConnection(uint32_t address, const ConnectionPrompt& prompt,
                                                     const ConfigLinkOptions& options = {});

// The unit reads a request into a buffer of this many bytes, terminating NUL included.
inline constexpr size_t kRequestBufferSize = 128;

// Requests as they go on the wire, CR and terminating NUL included. Nothing when the request would
// not fit the unit's buffer or a text holds CR, LF or NUL (the unit would split it into two requests).
std::optional<std::string> FormatGetRequest(std::string_view key);
std::optional<std::string> FormatSetRequest(std::string_view key, std::string_view value);
// "set CONFIGURE", CR, NUL: 15 bytes.
std::string CommitRequest();

// The next reply line without its terminator; nothing when the unit closed the connection, the
// receive failed, no reply came within the reply time-out or it ran past kMaxReplyLength.
std::optional<std::string> ReadReplyLine(ConfigConnection& connection);

enum class PassOutcome {
    Complete,        // every request went out and was answered (set pass: and the commit was sent)
    Unanswered,      // a reply was missing; the pass stopped there (set pass: no commit was sent)
    SendFailed,      // a send failed; `code` is -1 to -4
    RequestRefused,  // a request could not be formed (too long, or a line break in a value);
                     // nothing was sent
    Cancelled,       // the transfer was cancelled; the pass stopped where it was (no commit)
};

// `code` of a pass whose request was refused.
inline constexpr int kRequestRefusedCode = -5;

struct PassReport {
    PassOutcome outcome = PassOutcome::Complete;
    // 0, or the send error code -1 to -4, or kRequestRefusedCode. A missing reply leaves it 0, as
    // the unit may still have taken what it answered; `outcome` tells.
    int code = 0;
    int requestsSent = 0;     // parameter requests sent, the commit not counted
    int repliesReceived = 0;  // replies to them
    // The row at which the pass stopped, when it did not complete.
    std::optional<ParamAddress> stoppedAt;
    ReplyFault replyFault = ReplyFault::None;  // why the reply was missing (Unanswered)
    bool commitSent = false;
    // False also when the unit closed the connection after the commit without answering: it may be
    // restarting to take over new Wi-Fi settings, and the values were taken all the same.
    bool commitAnswered = false;

    bool ok() const { return outcome == PassOutcome::Complete; }
};

// What a pass tells its caller as it goes: called before each request with the requests done so far,
// the requests of the pass (the commit not counted) and the row about to go ({-1, -1} for the commit).
struct PassHooks {
    std::function<void(int done, int total, ParamAddress at)> progress;
};

// One row to write and the value it gets.
struct RowValue {
    ParamAddress at;
    std::string value;
};

// Reads all 43 rows in table order: each reply becomes the row's value. The pass stops at the first
// failed send or missing reply; that row and the rows after it keep the values they had.
PassReport GetAllParams(ConfigConnection& connection);
// The same into `values` instead of the table.
PassReport GetAllParams(ConfigConnection& connection, ParamValues& values, const PassHooks& hooks = {});

// Sends every row marked changed that holds a value, in table order, each answered before the next
// goes, then the commit once every one was answered. Reply texts are not interpreted. The pass stops
// at the first failed send or missing reply and then sends no commit. Change marks stay set.
PassReport SendChangedParams(ConfigConnection& connection);
// The same for the given rows, in the order given.
PassReport SendParams(ConfigConnection& connection, std::span<const RowValue> rows, const PassHooks& hooks = {});

// The rows the table will send: every row marked changed that holds a value, in table order.
std::vector<RowValue> ChangedParams();
