// The stand-in unit's request handling: the bytes of one input go to both services.
//   - Splitting into requests does not depend on how the bytes are cut into receives (only junk
//     reports may, at most one per receive), and every request fits the unit's buffer.
//   - The configuration requests go to the unit's store and are checked against a model of it: a
//     map of applied values, a map of staged ones, the unit's own value check. Every reply is one
//     line. The state file written afterwards reads back as the same values.
//   - The alignment requests go to the unit's model with frozen encoders and are checked against
//     the request grammar.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "sim/AlignModel.h"
#include "sim/AlignRequestReader.h"
#include "sim/ConfigRequestReader.h"
#include "sim/DeviceConfig.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// Cuts the bytes into consecutive receives of `piece` bytes, with a shorter last one, e.g. 7 bytes
// with piece 3 give receives of 3, 3 and 1 bytes; empty bytes give no receives. `piece` must be at
// least 1, which the caller's `% 31 + 1` keeps.
std::vector<std::string> Cuts(const std::string& bytes, size_t piece) {
    std::vector<std::string> receives;
    for (size_t at = 0; at < bytes.size(); at += piece) receives.push_back(bytes.substr(at, piece));
    return receives;
}

using ConfigItems = std::vector<sim::ConfigRequestReader::Item>;

// One reader serves every receive, so the part of a request left at the end of a receive has to be
// held inside the reader; the check after each receive demands that Next took every byte it was
// given.
ConfigItems SplitConfig(const std::vector<std::string>& receives) {
    sim::ConfigRequestReader reader;
    ConfigItems items;
    for (const std::string& r : receives) {
        std::string_view data = r;
        while (auto item = reader.Next(data)) items.push_back(*item);
        FUZZ_CHECK(data.empty(), "bytes of a receive left over");
    }
    return items;
}

// Junk reports are kept apart from the items because only they may vary with the cutting; `items`
// is compared across cuttings, and `junkBytes` keeps each report's text for CheckAlign.
struct AlignSplit {
    std::vector<sim::AlignRequestReader::Item> items;  // requests and too-long lines
    size_t junk = 0;
    std::vector<std::string> junkBytes;
};

AlignSplit SplitAlign(const std::vector<std::string>& receives) {
    sim::AlignRequestReader reader;
    AlignSplit split;
    for (const std::string& r : receives) {
        // BeginReceive marks where each receive starts, and the check below holds the reader to at
        // most one junk report per receive.
        reader.BeginReceive();
        std::string_view data = r;
        size_t junkHere = 0;
        while (auto item = reader.Next(data)) {
            if (item->kind == sim::AlignRequestReader::Item::Junk) {
                ++junkHere;
                split.junkBytes.push_back(item->bytes);
            } else {
                split.items.push_back(*item);
            }
        }
        FUZZ_CHECK(junkHere <= 1, "%zu junk reports in one receive", junkHere);
        split.junk += junkHere;
        FUZZ_CHECK(data.empty(), "bytes of a receive left over");
    }
    return split;
}

// The text before the first CR or LF, or the whole string when it has neither; e.g. "get SSID\r\n"
// gives "get SSID".
std::string WithoutTerminator(const std::string& request) { return request.substr(0, request.find_first_of("\r\n")); }

// The same requests; an LF that follows its CR in the same receive is kept with the request, one
// in the next receive is dropped, so only the texts compare.
bool SameItems(const ConfigItems& a, const ConfigItems& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || WithoutTerminator(a[i].bytes) != WithoutTerminator(b[i].bytes)) return false;
    return true;
}

// Alignment items are compared byte for byte, terminators included, since unlike configuration
// requests they must not depend on the cutting at all.
bool SameItems(const std::vector<sim::AlignRequestReader::Item>& a, const std::vector<sim::AlignRequestReader::Item>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].bytes != b[i].bytes) return false;
    return true;
}

// The unit's configuration store as a model.
void CheckConfig(const ConfigItems& items) {
    sim::DeviceConfig unit;
    sim::DeviceConfig::Staged staged;
    const std::vector<std::string> keys = sim::DeviceConfig::Keys();
    // `applied` starts from the unit's own initial value for every key, so each `get` is checked
    // against those; `pending` holds accepted sets until "set CONFIGURE" applies them all at once.
    std::map<std::string, std::string> applied, pending;
    for (const std::string& key : keys) applied[key] = *unit.Get(key);
    // Set only when a CONFIGURE applied at least one staged value; the state file round trip runs
    // only then.
    bool changed = false;
    for (const auto& item : items) {
        if (item.kind == sim::ConfigRequestReader::Item::TooLong) continue;
        const std::string request = WithoutTerminator(item.bytes);
        const std::string reply = unit.Handle(request, staged).reply;
        // The three-byte constructor makes the NUL part of the set instead of ending the string,
        // so a reply with CR, LF or NUL fails.
        FUZZ_CHECK(reply.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                   "reply \"%s\" to \"%s\" is not one line", fuzz::Shown(reply).c_str(), fuzz::Shown(request).c_str());
        // Anything not starting with "get " or "set ", the empty request and a bare "get"
        // included, must be answered as malformed.
        std::string expected = sim::DeviceConfig::kMalformed;
        if (request.rfind("get ", 0) == 0) {
            // The whole rest is the key, so "get SSID " with a trailing space is an unknown key.
            auto it = applied.find(request.substr(4));
            expected = it == applied.end() ? sim::DeviceConfig::kUnknownKey : it->second;
        } else if (request == "set CONFIGURE") {
            for (auto& [key, value] : pending) applied[key] = value;
            changed = changed || !pending.empty();
            pending.clear();
            expected = sim::DeviceConfig::kOk;
        } else if (request.rfind("set ", 0) == 0) {
            const std::string rest = request.substr(4);
            std::string key;  // the longest key followed by a space
            for (const std::string& k : keys)
                if (rest.size() > k.size() && rest.compare(0, k.size(), k) == 0 && rest[k.size()] == ' ' && k.size() > key.size())
                    key = k;
            if (key.empty()) {
                // No known key followed by a space: a bare known key such as "set SSID" lacks its
                // value and is malformed, anything else is an unknown key.
                expected = applied.count(rest) ? sim::DeviceConfig::kMalformed : sim::DeviceConfig::kUnknownKey;
            } else if (key == "SERIALN" || key == "FWVERSION") {
                expected = sim::DeviceConfig::kReadOnly;
            } else {
                // The value is everything after the key's space, further spaces included, e.g.
                // "set SSID home net" stages "home net".
                const std::string value = rest.substr(key.size() + 1);
                // Accepts is the unit's own value check, so the model does not restate each key's
                // rule; it adds only that no accepted value may hold CR, LF, tab or NUL.
                if (sim::DeviceConfig::Accepts(key, value)) {
                    FUZZ_CHECK(value.find_first_of(std::string("\r\n\t\0", 4)) == std::string::npos,
                               "%s takes a value with a control character", key.c_str());
                    // A later set of the same key overwrites the staged value; nothing reaches
                    // `applied` before CONFIGURE.
                    pending[key] = value;
                    expected = sim::DeviceConfig::kOk;
                } else {
                    expected = sim::DeviceConfig::kBadValue;
                }
            }
        }
        FUZZ_CHECK(reply == expected, "\"%s\" answered \"%s\", the model says \"%s\"", fuzz::Shown(request).c_str(),
                   fuzz::Shown(reply).c_str(), fuzz::Shown(expected).c_str());
    }
    // Staged but never configured values must not show in the unit's values.
    for (const std::string& key : keys) FUZZ_CHECK(unit.Get(key) == applied[key], "%s after the requests", key.c_str());
    if (!changed) return;

    // What the unit took over survives a restart through its state file.
    static const std::string path =
        std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/fuzz-sim-state-" + std::to_string(::getpid());
    std::string error;
    FUZZ_CHECK(unit.Save(path, &error), "Save: %s", error.c_str());
    sim::DeviceConfig restarted;
    // Starts at -1 so that a Load that never sets it fails the check below.
    int skipped = -1;
    FUZZ_CHECK(restarted.Load(path, &skipped, &error), "Load: %s", error.c_str());
    ::unlink(path.c_str());
    // Every line the unit's own Save wrote must be taken back by Load.
    FUZZ_CHECK(skipped == 0, "%d lines of its own state file refused", skipped);
    for (const std::string& key : keys)
        FUZZ_CHECK(restarted.Get(key) == applied[key], "%s after a restart: \"%s\", kept \"%s\"", key.c_str(),
                   fuzz::Shown(*restarted.Get(key)).c_str(), fuzz::Shown(applied[key]).c_str());
}

// Only whole text holding a decimal int64 with an optional minus counts; "", "+5", " 5", "5x" and
// values past int64 give nullopt.
std::optional<int64_t> Int(const std::string& text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// The alignment service as a grammar: what each request must be answered with.
void CheckAlign(const std::vector<sim::AlignRequestReader::Item>& items, const std::vector<std::string>& junk,
                int32_t az, int32_t alt) {
    sim::AlignModel unit;
    // With the encoders frozen, "Q" must answer exactly these two numbers.
    unit.Freeze(az, alt);
    static const std::regex steps("R(-?[0-9]+) (-?[0-9]+)");
    static const std::regex reference("T(-?[0-9]+)");
    // A coordinate is digits with an optional dot and fraction, or a dot and digits, with an
    // optional exponent: "12", "12.", ".5", "1e3" all match; regex_match needs the whole request
    // to match.
    static const std::regex star("A(-?[0-9]+) (-?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?) "
                                 "(-?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?)");
    // The error figure: digits, a dot, exactly one digit and an apostrophe, e.g. "0.3'".
    static const std::regex error("[0-9]+\\.[0-9]'");
    // Which of stars 0 and 1 were accepted since start or the last "I0 0"; "E" answers with an
    // error figure only once both are.
    bool stars[2] = {false, false};
    for (const std::string& j : junk) FUZZ_CHECK(unit.Handle(j) == "?", "junk \"%s\" not refused", fuzz::Shown(j).c_str());
    for (const auto& item : items) {
        const std::string request = WithoutTerminator(item.bytes);
        if (item.kind == sim::AlignRequestReader::Item::TooLong) {
            // A too-long item carries exactly the cut-off kMaxRequestText bytes.
            FUZZ_CHECK(item.bytes.size() == sim::AlignRequestReader::kMaxRequestText, "too long item of %zu bytes",
                       item.bytes.size());
            continue;  // refused without a look
        }
        FUZZ_CHECK(request.size() <= sim::AlignRequestReader::kMaxRequestText, "request of %zu bytes", request.size());
        const std::string reply = unit.Handle(request);
        std::string expected = "?";
        std::smatch m;
        if (request == "Q") {
            expected = std::to_string(az) + " " + std::to_string(alt);
        } else if (request == "E") {
            if (stars[0] && stars[1]) {
                FUZZ_CHECK(std::regex_match(reply, error), "error text \"%s\"", fuzz::Shown(reply).c_str());
                continue;
            }
            expected = "not aligned";
        } else if (std::regex_match(request, m, steps)) {
            // Both step counts must parse as int64 and be nonzero; "R0 5" or a count past int64
            // stays "?".
            auto a = Int(m[1]), b = Int(m[2]);
            if (a && b && *a != 0 && *b != 0) expected = "OK";
        } else if (request == "I0 0") {
            stars[0] = stars[1] = false;
            expected = "*";
        } else if (std::regex_match(request, m, reference)) {
            auto degrees = Int(m[1]);
            // Only 0 and 90 are accepted; "T-0" parses as 0 and is accepted too.
            if (degrees && (*degrees == 0 || *degrees == 90)) expected = "OK";
        } else if (std::regex_match(request, m, star)) {
            auto number = Int(m[1]);
            // strtod sets ERANGE only on a range error and leaves errno alone otherwise, so it is
            // cleared first.
            errno = 0;
            const double ra = std::strtod(m[2].str().c_str(), nullptr), dec = std::strtod(m[3].str().c_str(), nullptr);
            if (errno == ERANGE) {
                // Past the range of a double or below its precision: whether that reads as a
                // number is the reader's choice; the refusal or the acceptance must be an answer.
                FUZZ_CHECK(reply == "OK" || reply == "?", "\"%s\" answered \"%s\"", fuzz::Shown(request).c_str(),
                           fuzz::Shown(reply).c_str());
                // An accepted star still counts, so a later "E" is judged as the unit sees it.
                if (reply == "OK" && number && (*number == 0 || *number == 1)) stars[*number] = true;
                continue;
            }
            // E.g. "A1 359.9 -90" is accepted, while "A1 360 0" and "A2 10 10" get "?".
            if (number && (*number == 0 || *number == 1) && std::isfinite(ra) && std::isfinite(dec) && ra >= 0 &&
                ra < 360 && dec >= -90 && dec <= 90) {
                stars[*number] = true;
                expected = "OK";
            }
        }
        FUZZ_CHECK(reply == expected, "\"%s\" answered \"%s\", the model says \"%s\"", fuzz::Shown(request).c_str(),
                   fuzz::Shown(reply).c_str(), fuzz::Shown(expected).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    // Gives 1..31 bytes per receive; the two encoder values come next, and the rest of the input
    // is the byte stream.
    const size_t piece = in.Byte() % 31 + 1;
    const int32_t az = in.Value<int32_t>(), alt = in.Value<int32_t>();
    const std::string bytes = in.Rest();

    // The split of the whole input as one receive is the reference for the one-byte and `piece`
    // cuttings.
    const ConfigItems whole = SplitConfig({bytes});
    FUZZ_CHECK(SameItems(whole, SplitConfig(Cuts(bytes, 1))), "one byte per receive splits differently");
    FUZZ_CHECK(SameItems(whole, SplitConfig(Cuts(bytes, piece))), "%zu bytes per receive split differently", piece);
    for (const auto& item : whole) {
        if (item.kind == sim::ConfigRequestReader::Item::TooLong) continue;
        const std::string text = WithoutTerminator(item.bytes);
        // The terminator must be exactly CR, LF or CR LF; `end` is what follows the text.
        const std::string end = item.bytes.substr(text.size());
        FUZZ_CHECK(end == "\r" || end == "\n" || end == "\r\n", "request \"%s\" ends badly", fuzz::Shown(item.bytes).c_str());
        FUZZ_CHECK(text.size() <= sim::ConfigRequestReader::kMaxRequestText, "request of %zu bytes", text.size());
        FUZZ_CHECK(text.empty() || text[0] != '\0', "request begins with a NUL");
    }
    CheckConfig(whole);

    const AlignSplit one = SplitAlign({bytes});
    const AlignSplit bytewise = SplitAlign(Cuts(bytes, 1));
    const AlignSplit pieces = SplitAlign(Cuts(bytes, piece));
    FUZZ_CHECK(SameItems(one.items, bytewise.items) && SameItems(one.items, pieces.items),
               "alignment requests depend on how the bytes arrive");
    // One receive may carry at most one junk report.
    FUZZ_CHECK(one.junk <= 1, "junk reported %zu times in one receive", one.junk);
    for (const auto& item : one.items) {
        if (item.kind != sim::AlignRequestReader::Item::Request) continue;
        // "Q" and "E" items are a single byte with no terminator; every other request starts with
        // R, I, T or A and ends at its only CR or LF.
        const char first = item.bytes.front();
        if (first == 'Q' || first == 'E') {
            FUZZ_CHECK(item.bytes.size() == 1, "\"%s\"", fuzz::Shown(item.bytes).c_str());
        } else {
            const char last = item.bytes.back();
            FUZZ_CHECK(std::string_view("RITA").find(first) != std::string_view::npos && (last == '\r' || last == '\n') &&
                           item.bytes.find_first_of("\r\n") == item.bytes.size() - 1,
                       "\"%s\" is no request", fuzz::Shown(item.bytes).c_str());
        }
    }
    // The `piece` cutting's items equal the others by the check above; its junk texts go along to
    // be refused.
    CheckAlign(pieces.items, pieces.junkBytes, az, alt);
    return 0;
}
