#include "sim/Unit.h"

#include <charconv>

#include "net/Socket.h"

namespace sim {

namespace {

// A request that runs longer than this without a line end is refused and skipped up to its end.
constexpr size_t kMaxConfigRequest = 4096;
constexpr size_t kMaxAlignRequest = 256;
constexpr const char* kGarbage = "#~garbage~#";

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

std::string WithoutTerminator(const std::string& request) {
    size_t end = request.find_first_of("\r\n");
    return end == std::string::npos ? request : request.substr(0, end);
}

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
    Stop();
    error_.clear();
    uint32_t a = 0;
    if (!net::ParseAddress(address, &a)) {
        error_ = "not an IPv4 address: " + address;
        return false;
    }
    if (!options_.stateFile.empty()) {
        int skipped = 0;
        if (!config_.Load(options_.stateFile, &skipped, &error_)) return false;
        if (skipped > 0) Log("state file " + options_.stateFile + ": skipped " + std::to_string(skipped) + " lines");
    }
    TakeOverResolution();
    if (!configServer_.Start(a, kConfigPort, [this](Peer& p) { ServeConfig(p); }, &error_) ||
        !alignServer_.Start(a, kAlignPort, [this](Peer& p) { ServeAlign(p); }, &error_)) {
        Stop();
        return false;
    }
    return true;
}

void Unit::Stop() {
    configServer_.Stop();
    alignServer_.Stop();
}

bool Unit::SetValue(const std::string& key, const std::string& value) {
    if (!config_.Set(key, value)) return false;
    TakeOverResolution();
    return true;
}

std::optional<std::string> Unit::Value(const std::string& key) const { return config_.Get(key); }

std::vector<std::string> Unit::ConfigRequests() const {
    std::lock_guard lock(mutex_);
    return configRequests_;
}

std::vector<std::string> Unit::AlignRequests() const {
    std::lock_guard lock(mutex_);
    return alignRequests_;
}

void Unit::ClearRequests() {
    std::lock_guard lock(mutex_);
    configRequests_.clear();
    alignRequests_.clear();
}

void Unit::TakeOverResolution() {
    align_.SetResolution(Resolution(config_.Get("AZENCRES")), Resolution(config_.Get("ALTENCRES")));
}

void Unit::Log(const std::string& line) {
    if (options_.log) options_.log(line);
}

void Unit::ServeConfig(Peer& peer) {
    Log("config " + peer.name() + " connected");
    DeviceConfig::Staged staged;  // a connection's sets are taken over only by its own CONFIGURE
    std::string request;
    bool lfAfterCr = false;  // an LF right after a CR ends no second request
    bool skipping = false;   // inside an over-long request, up to its line end
    int count = 0;
    char buffer[1024];
    for (;;) {
        long n = peer.Read(buffer, sizeof buffer);
        if (n <= 0) break;
        for (long i = 0; i < n; ++i) {
            char c = buffer[i];
            if (request.empty() && !skipping) {
                if (c == '\0') continue;  // the client ends each request with a NUL
                if (c == '\n' && lfAfterCr) {
                    lfAfterCr = false;
                    continue;
                }
            }
            lfAfterCr = false;
            const bool lineEnd = c == '\r' || c == '\n';
            if (skipping) {
                if (lineEnd) {
                    skipping = false;
                    lfAfterCr = c == '\r';
                }
                continue;
            }
            request += c;
            if (lineEnd) {
                lfAfterCr = c == '\r';
                if (lfAfterCr && i + 1 < n && buffer[i + 1] == '\n') {
                    request += buffer[++i];
                    lfAfterCr = false;
                }
                std::string complete = std::move(request);
                request.clear();
                if (!AnswerConfig(peer, complete, &count, staged)) {
                    Log("config " + peer.name() + " closed by the unit");
                    return;
                }
            } else if (request.size() > kMaxConfigRequest) {
                request.clear();
                skipping = true;
                Log("config " + peer.name() + " request too long");
                if (!peer.Send(std::string(DeviceConfig::kMalformed) + (options_.configCrLf ? "\r\n" : "\r"))) return;
            }
        }
    }
    Log("config " + peer.name() + " disconnected");
}

bool Unit::AnswerConfig(Peer& peer, const std::string& request, int* count, DeviceConfig::Staged& staged) {
    {
        std::lock_guard lock(mutex_);
        configRequests_.push_back(request);
    }
    ++*count;
    const std::string text = WithoutTerminator(request);
    if (options_.configSilentAfter >= 0 && *count > options_.configSilentAfter) {
        Log("config " + peer.name() + " <- " + Printable(text) + " (not answered)");
        return true;
    }
    DeviceConfig::Response response = config_.Handle(text, staged);
    if (response.applied) {
        TakeOverResolution();
        if (!options_.stateFile.empty()) {
            std::lock_guard lock(mutex_);
            std::string error;
            if (!config_.Save(options_.stateFile, &error)) Log("state file: " + error);
        }
    }
    if (options_.configCloseAfter >= 0 && *count > options_.configCloseAfter) {
        Log("config " + peer.name() + " <- " + Printable(text) + " (closing instead of answering)");
        return false;
    }
    std::string reply = response.reply;
    if (text.starts_with("get ") && reply.rfind("ERR ", 0) != 0) {
        if (options_.configGarbage) reply = kGarbage;
        if (options_.configLongReply > 0) reply.assign(static_cast<size_t>(options_.configLongReply), 'x');
    }
    if (!peer.Pause(options_.configLatency)) return false;
    Log("config " + peer.name() + " <- " + Printable(text) + " -> " + Printable(reply));
    return peer.Send(reply + (options_.configCrLf ? "\r\n" : "\r"));
}

void Unit::ServeAlign(Peer& peer) {
    Log("align " + peer.name() + " connected");
    std::string pending;
    int count = 0;
    char buffer[512];
    for (;;) {
        long n = peer.Read(buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        while (!pending.empty()) {
            const char c = pending[0];
            if (c == '\r' || c == '\n' || c == '\0' || c == ' ') {
                pending.erase(0, 1);
                continue;
            }
            std::string request;
            if (c == 'R' || c == 'I' || c == 'T' || c == 'A') {
                size_t end = pending.find_first_of("\r\n");
                if (end == std::string::npos) {
                    if (pending.size() <= kMaxAlignRequest) break;  // the rest is still on its way
                    request = std::move(pending);
                    pending.clear();
                } else {
                    request = pending.substr(0, end + 1);
                    pending.erase(0, end + 1);
                }
            } else {
                request = std::string(1, c);  // "Q", "E", or a byte the unit does not know
                pending.erase(0, 1);
            }
            if (!AnswerAlign(peer, request, &count)) {
                Log("align " + peer.name() + " closed by the unit");
                return;
            }
        }
    }
    Log("align " + peer.name() + " disconnected");
}

bool Unit::AnswerAlign(Peer& peer, const std::string& request, int* count) {
    {
        std::lock_guard lock(mutex_);
        alignRequests_.push_back(request);
    }
    ++*count;
    const std::string text = WithoutTerminator(request);
    if (options_.alignDropAfter >= 0 && *count > options_.alignDropAfter) return false;
    if ((options_.alignSilentAfter >= 0 && *count > options_.alignSilentAfter) ||
        (!text.empty() && options_.alignIgnore.find(text[0]) != std::string::npos)) {
        Log("align " + peer.name() + " <- " + Printable(text) + " (not answered)");
        return true;
    }
    const std::string answer = align_.Handle(text);
    if (!peer.Pause(options_.alignLatency)) return false;
    Log("align " + peer.name() + " <- " + Printable(text) + " -> " + Printable(answer));
    const std::string reply = answer + "\r";  // exactly one terminator: the client drops the last byte
    if (options_.alignSplitReplies && reply.size() >= 2) {
        const size_t half = reply.size() / 2;
        return peer.Send(std::string_view(reply).substr(0, half)) && peer.Pause(options_.alignSplitPause) &&
               peer.Send(std::string_view(reply).substr(half));
    }
    return peer.Send(reply);
}

}  // namespace sim
