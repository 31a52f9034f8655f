#pragma once
// The stand-in unit's own configuration store: its parameter names, factory values and the checks it
// makes on new values. Values are staged by "set" and taken over by "set CONFIGURE". Safe to use from
// several connections at once.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class DeviceConfig {
public:
    // Values set on one connection and not yet taken over, by key.
    using Staged = std::map<std::string, std::string>;

    struct Response {
        std::string reply;     // the reply line, without terminator
        bool applied = false;  // the request took staged values over
    };

    DeviceConfig();

    // Carries out one request (without its line terminator).
    Response Handle(std::string_view request, Staged& staged);

    // Replaces an applied value directly, without the value check, so tests can give the unit
    // values it would refuse from a client. False for an unknown key or a value with CR, LF or NUL.
    bool Set(const std::string& key, const std::string& value);
    std::optional<std::string> Get(const std::string& key) const;

    // Every key, in the unit's order.
    static std::vector<std::string> Keys();
    // Whether the unit takes `value` for `key` from a client.
    static bool Accepts(std::string_view key, std::string_view value);

    // The applied values as "key TAB value" lines. Load skips unknown keys and refused values and
    // says how many in *skipped; a missing file is no error (factory values stay).
    bool Load(const std::string& path, int* skipped, std::string* error);
    // Written to a temporary file first and renamed over `path`, so a crash leaves the old file.
    bool Save(const std::string& path, std::string* error) const;

    static constexpr const char* kOk = "OK";
    static constexpr const char* kUnknownKey = "ERR unknown key";
    static constexpr const char* kBadValue = "ERR bad value";
    static constexpr const char* kReadOnly = "ERR read-only";
    static constexpr const char* kMalformed = "ERR malformed request";

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> applied_;
};

}  // namespace sim
