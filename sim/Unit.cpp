/*
 * Wires the configuration store and an alignment model to two listening ports and answers client
 * requests, with options that can make the unit stay silent, close, wait, send garbage or
 * oversized replies, or split sends. Listen loads the state file and pushes the encoder
 * resolutions into the alignment model, and every applied configuration change and every SetValue
 * pushes them again. Each connection coroutine feeds received bytes through its request reader and
 * hands each item to AnswerConfig or AnswerAlign. Those record the raw request, count it per
 * connection and choose the reply from the options.
 */
#include "sim/Unit.h"

#include <charconv>

#include "net/Socket.h"
#include "sim/AlignRequestReader.h"
#include "sim/ConfigRequestReader.h"
#include "sim/Peer.h"

namespace sim {

namespace {

constexpr const char* kGarbage = "#~garbage~#";

// Escapes CR, LF and other control bytes for a log line and cuts at `limit` bytes, adding the full
// length: a 130-byte request logs its first 120 bytes, then "...(130 bytes)".
std::string Printable(const std::string& bytes, size_t limit = 120) {
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    if (bytes.size() > limit) out += "...(" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// Cuts at the first CR or LF, dropping everything from the terminator on.
std::string WithoutTerminator(const std::string& request) {
    size_t end = request.find_first_of("\r\n");
    return end == std::string::npos ? request : request.substr(0, end);
}

// 0 for a missing or non-numeric value. Otherwise the value is reduced to 32 bits as the Encoder
// check does, so 8192 stays 8192 and -2147483648 gives 2147483648.
int64_t Resolution(const std::optional<std::string>& text) {
    if (!text) return 0;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || end != text->data() + text->size()) return 0;
    return static_cast<int64_t>(static_cast<uint32_t>(v));  // 2^31 arrives as -2147483648
}

}  // namespace

Unit::Unit(UnitOptions options) : options_(std::move(options)) {}

Unit::~Unit() { Stop(); }

bool Unit::Start(const std::string& address) {
    if (!Listen(address)) return false;
    // When the serving thread cannot start, the server is dropped and the reason stays in error_.
    if (!server_->Start(&error_)) {
        server_.reset();
        return false;
    }
    return true;
}

bool Unit::Listen(const std::string& address) {
    // Any earlier server is stopped first, so calling Listen again replaces it.
    Stop();
    error_.clear();
    uint32_t a = 0;
    if (!net::ParseAddress(address, &a)) {
        error_ = "not an IPv4 address: " + address;
        return false;
    }
    if (!options_.stateFile.empty()) {
        int skipped = 0;
        // A state file that exists but cannot be read stops the start; a missing one keeps the
        // current values.
        if (!config_.Load(options_.stateFile, &skipped, &error_)) return false;
        if (skipped > 0) Log("state file " + options_.stateFile + ": skipped " + std::to_string(skipped) + " lines");
    }
    // Runs whether or not a file was loaded, so the alignment model starts from the current
    // encoder values.
    TakeOverResolution();
    server_ = std::make_unique<TcpServer>(options_.maxConnections, [this](const std::string& line) { Log(line); });
    // Both ports share one server, so maxConnections counts config and align clients together; if
    // either bind fails, resetting the server leaves neither port open.
    if (!server_->Listen(a, kConfigPort, "config", [this](Peer& p) { return ServeConfig(p); }, &error_) ||
        !server_->Listen(a, kAlignPort, "align", [this](Peer& p) { return ServeAlign(p); }, &error_)) {
        server_.reset();
        return false;
    }
    return true;
}

// 0 when no server is listening.
int Unit::Run(const std::vector<int>& stopSignals) { return server_ ? server_->Run(stopSignals) : 0; }

void Unit::Stop() {
    if (server_) server_->Stop();
    server_.reset();
}

bool Unit::SetValue(const std::string& key, const std::string& value) {
    if (!config_.Set(key, value)) return false;
    TakeOverResolution();
    return true;
}

std::optional<std::string> Unit::Value(const std::string& key) const { return config_.Get(key); }

std::vector<std::string> Unit::ConfigRequests() const {
    std::lock_guard lock(mutex_);
    return {configRequests_.begin(), configRequests_.end()};
}

std::vector<std::string> Unit::AlignRequests() const {
    std::lock_guard lock(mutex_);
    return {alignRequests_.begin(), alignRequests_.end()};
}

void Unit::ClearRequests() {
    std::lock_guard lock(mutex_);
    configRequests_.clear();
    alignRequests_.clear();
}

// Keeps only the newest requestRecord requests, dropping the oldest first; a limit of 0 records
// nothing.
void Unit::Record(std::deque<std::string>& record, const std::string& request) {
    if (options_.requestRecord == 0) return;
    std::lock_guard lock(mutex_);
    if (record.size() >= options_.requestRecord) record.pop_front();
    record.push_back(request);
}

void Unit::TakeOverResolution() {
    align_.SetResolution(Resolution(config_.Get("AZENCRES")), Resolution(config_.Get("ALTENCRES")));
}

void Unit::Log(const std::string& line) {
    if (options_.log) options_.log(line);
}

asio::awaitable<void> Unit::ServeConfig(Peer& peer) {
    Log("config " + peer.name() + " connected");
    DeviceConfig::Staged staged;  // a connection's sets are taken over only by its own CONFIGURE
    ConfigRequestReader reader;
    int count = 0;
    for (;;) {
        std::string_view received = co_await peer.Receive();
        if (received.empty()) break;
        while (auto item = reader.Next(received)) {
            if (item->kind == ConfigRequestReader::Item::TooLong) {
                Log("config " + peer.name() + " request too long");
                // A too-long line still gets a reply, with the same terminator choice as other
                // replies, and the connection stays open.
                if (!co_await peer.Send(std::string(DeviceConfig::kMalformed) + (options_.configCrLf ? "\r\n" : "\r")))
                    co_return;
                continue;
            }
            if (!co_await AnswerConfig(peer, item->bytes, &count, staged)) {
                Log("config " + peer.name() + " closed by the unit");
                co_return;
            }
        }
    }
    Log("config " + peer.name() + " disconnected");
}

asio::awaitable<bool> Unit::AnswerConfig(Peer& peer, const std::string& request, int* count,
                                         DeviceConfig::Staged& staged) {
    // Recorded and counted before any option applies, so unanswered and closing requests still
    // show in the record.
    Record(configRequests_, request);
    ++*count;
    const std::string text = WithoutTerminator(request);
    // With configSilentAfter 3, requests 1 to 3 are answered, and from the 4th on nothing is sent
    // and Handle is not called, so no set takes effect.
    if (options_.configSilentAfter >= 0 && *count > options_.configSilentAfter) {
        Log("config " + peer.name() + " <- " + Printable(text) + " (not answered)");
        co_return true;
    }
    // Handle runs before the close check, so the request that closes the connection still takes
    // effect.
    DeviceConfig::Response response = config_.Handle(text, staged);
    if (response.applied) {
        TakeOverResolution();
        if (!options_.stateFile.empty()) {
            // Saves under the unit's mutex, so two connections applying at once write the state
            // file one after the other.
            std::lock_guard lock(mutex_);
            std::string error;
            if (!config_.Save(options_.stateFile, &error)) Log("state file: " + error);
        }
    }
    if (options_.configCloseAfter >= 0 && *count > options_.configCloseAfter) {
        Log("config " + peer.name() + " <- " + Printable(text) + " (closing instead of answering)");
        co_return false;
    }
    std::string reply = response.reply;
    // Only successful gets are altered; when both options are set, configLongReply wins over
    // configGarbage.
    if (text.starts_with("get ") && reply.rfind("ERR ", 0) != 0) {
        if (options_.configGarbage) reply = kGarbage;
        if (options_.configLongReply > 0) reply.assign(static_cast<size_t>(options_.configLongReply), 'x');
    }
    if (!co_await peer.Pause(options_.configLatency)) co_return false;
    Log("config " + peer.name() + " <- " + Printable(text) + " -> " + Printable(reply));
    co_return co_await peer.Send(reply + (options_.configCrLf ? "\r\n" : "\r"));
}

asio::awaitable<void> Unit::ServeAlign(Peer& peer) {
    Log("align " + peer.name() + " connected");
    AlignRequestReader reader;
    int count = 0;
    for (;;) {
        std::string_view received = co_await peer.Receive();
        if (received.empty()) break;
        reader.BeginReceive();
        while (auto item = reader.Next(received)) {
            // Items of any kind other than Request are answered with the refused reply instead of
            // going to the model.
            if (!co_await AnswerAlign(peer, item->bytes, &count, item->kind != AlignRequestReader::Item::Request)) {
                Log("align " + peer.name() + " closed by the unit");
                co_return;
            }
        }
    }
    Log("align " + peer.name() + " disconnected");
}

asio::awaitable<bool> Unit::AnswerAlign(Peer& peer, const std::string& request, int* count, bool refused) {
    Record(alignRequests_, request);
    ++*count;
    const std::string text = WithoutTerminator(request);
    // Checked first, so past alignDropAfter the connection closes without a reply, whatever the
    // other options say.
    if (options_.alignDropAfter >= 0 && *count > options_.alignDropAfter) co_return false;
    if ((options_.alignSilentAfter >= 0 && *count > options_.alignSilentAfter) ||
        (!text.empty() && options_.alignIgnore.find(text[0]) != std::string::npos)) {
        Log("align " + peer.name() + " <- " + Printable(text) + " (not answered)");
        co_return true;
    }
    const std::string answer = refused ? std::string(AlignModel::kRefused) : align_.Handle(text);
    if (!co_await peer.Pause(options_.alignLatency)) co_return false;
    Log("align " + peer.name() + " <- " + Printable(text) + " -> " + Printable(answer));
    const std::string reply = answer + "\r";  // exactly one terminator: the client drops the last byte
    if (options_.alignSplitReplies && reply.size() >= 2) {
        // A 5-byte reply goes out as 2 bytes, then a pause, then 3.
        const size_t half = reply.size() / 2;
        if (!co_await peer.Send(std::string_view(reply).substr(0, half))) co_return false;
        if (!co_await peer.Pause(options_.alignSplitPause)) co_return false;
        co_return co_await peer.Send(std::string_view(reply).substr(half));
    }
    co_return co_await peer.Send(reply);
}

}  // namespace sim
