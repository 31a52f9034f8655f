/*
 * Keeps the unit's parameters in a fixed key table, with a factory value and a validation kind per
 * key, and carries out client requests against it. Handle answers get from the applied map. It
 * stages checked sets in the caller's per-connection map and copies that map into the applied one
 * on set CONFIGURE. Set, Load and Save work outside client requests: Set skips value checks, Load
 * applies only rows that pass them, and Save writes every writable key in table order. One mutex
 * guards the applied map; staged maps belong to their caller and are not locked.
 */
#include "sim/DeviceConfig.h"

#include "config/FieldCodecs.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace sim {

namespace {

// Each kind selects one branch of Accept; ReadOnly refuses every client value and keeps the key
// out of state files.
enum class Check {
    ReadOnly, Ssid, Password, FreeText, Encoder, Index2, Sign, Address, Mask, Dhcp, Channel,
    NetworkType, Power, Baud, DataBits, StopBits, Parity, Protocol, Route, TcpPort,
};

struct KeySpec {
    const char* key;
    const char* factory;
    Check check;
};

// The unit's parameters and what it holds when new. The ports route to the serial protocols and the
// serial ports on the unit's own TCP ports.
const KeySpec kKeys[] = {
    {"SERIALN", "VT-2107-00419", Check::ReadOnly},
    {"FWVERSION", "2.13.4", Check::ReadOnly},
    {"AZENCRES", "8192", Check::Encoder},
    {"ALTENCRES", "8192", Check::Encoder},
    {"MOUNTTYPE", "0", Check::Index2},
    {"MOUNTERR", "0.00,0.00,0.00", Check::FreeText},
    {"AZRATESIGN", " 1", Check::Sign},
    {"ALTRATESIGN", "-1", Check::Sign},
    {"SSID", "Vantor", Check::Ssid},
    {"PASSWORD", "", Check::Password},
    {"IPADDRESS", "169.254.1.1", Check::Address},
    {"IPMASK", "255.255.0.0", Check::Mask},
    {"DHCP", "4", Check::Dhcp},
    {"CHANNEL", "6", Check::Channel},
    {"NTYPE", "7", Check::NetworkType},
    {"TRANSPOWER", "12", Check::Power},
    {"PORTI baudrate", "9600", Check::Baud},
    {"PORTI databits", "8", Check::DataBits},
    {"PORTI stopbits", "1", Check::StopBits},
    {"PORTI parity", "0", Check::Parity},
    {"PORTI protocol", "0", Check::Protocol},
    {"PORTII baudrate", "9600", Check::Baud},
    {"PORTII databits", "8", Check::DataBits},
    {"PORTII stopbits", "1", Check::StopBits},
    {"PORTII parity", "0", Check::Parity},
    {"PORTII protocol", "1", Check::Protocol},
    {"USB baudrate", "115200", Check::Baud},
    {"USB databits", "8", Check::DataBits},
    {"USB stopbits", "1", Check::StopBits},
    {"USB parity", "0", Check::Parity},
    {"USB protocol", "2", Check::Protocol},
    {"PORTCONNECT 0", "0", Check::Route},
    {"PORT 0", "4030", Check::TcpPort},
    {"PORTCONNECT 1", "1", Check::Route},
    {"PORT 1", "4031", Check::TcpPort},
    {"PORTCONNECT 2", "2", Check::Route},
    {"PORT 2", "4032", Check::TcpPort},
    {"PORTCONNECT 3", "4", Check::Route},
    {"PORT 3", "4033", Check::TcpPort},
    {"PORTCONNECT 4", "5", Check::Route},
    {"PORT 4", "4034", Check::TcpPort},
    {"PORTCONNECT 5", "7", Check::Route},
    {"PORT 5", "4035", Check::TcpPort},
};

// Linear exact match over the table, so a key with a trailing space or a different case finds
// nothing.
const KeySpec* FindKey(std::string_view key) {
    for (const KeySpec& k : kKeys)
        if (key == k.key) return &k;
    return nullptr;
}

// The unit takes numbers only as plain decimals.
std::optional<int64_t> Decimal(std::string_view text) { return codec::PlainDecimal(text); }

// False when the text is not a plain decimal or when its value is not one of `allowed`.
bool DecimalIn(std::string_view text, std::initializer_list<int64_t> allowed) {
    auto v = Decimal(text);
    return v && std::find(allowed.begin(), allowed.end(), *v) != allowed.end();
}

bool DecimalBetween(std::string_view text, int64_t low, int64_t high) {
    auto v = Decimal(text);
    return v && *v >= low && *v <= high;
}

// Length bounds are inclusive and counted in bytes; control bytes and DEL fail, while bytes above
// 0x7F pass.
bool PrintableWithin(std::string_view text, size_t low, size_t high) {
    if (text.size() < low || text.size() > high) return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::optional<uint32_t> DottedAddress(std::string_view text) {
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        std::string_view field = text.substr(0, dot);
        if (field.empty() || field.size() > 3 || field.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        auto v = Decimal(field);
        if (!v || *v > 255) return std::nullopt;
        address = (address << 8) | static_cast<uint32_t>(*v);
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return address;
}

bool Accept(Check check, std::string_view v) {
    switch (check) {
    case Check::ReadOnly: return false;
    case Check::Ssid: return PrintableWithin(v, 1, 32);
    case Check::Password: return PrintableWithin(v, 0, 63);
    case Check::FreeText: return PrintableWithin(v, 0, 64);
    case Check::Encoder: {
        // Counts per revolution up to 2^31, which arrives as the signed number -2147483648.
        auto n = Decimal(v);
        // Values from -2147483648 to 4294967295 are cast to 32 bits, so -2147483648 becomes
        // 2147483648 and passes, while -1 becomes 4294967295 and is refused by the upper bound.
        if (!n || *n < INT32_MIN || *n > UINT32_MAX) return false;
        uint32_t cpr = static_cast<uint32_t>(*n);
        return cpr >= 128 && cpr <= 2147483648u;
    }
    case Check::Index2: return DecimalBetween(v, 0, 1);
    // Only these exact spellings pass; "+1" or "01" are refused.
    case Check::Sign: return v == "-1" || v == "1" || v == " 1";
    case Check::Address: return DottedAddress(v).has_value();
    case Check::Mask: {
        auto m = DottedAddress(v);
        if (!m) return false;
        uint32_t inverted = ~*m;
        return (inverted & (inverted + 1)) == 0;  // ones, then only zeros
    }
    case Check::Dhcp: return DecimalIn(v, {0, 1, 4});
    case Check::Channel: return DecimalBetween(v, 0, 14);
    case Check::NetworkType: return DecimalIn(v, {0, 1, 4, 7});
    case Check::Power: return DecimalBetween(v, 1, 12);
    case Check::Baud: return DecimalIn(v, {9600, 19200, 38400, 57600, 115200, 230400});
    case Check::DataBits: return DecimalIn(v, {8, 9});
    case Check::StopBits: return DecimalIn(v, {1, 2});
    case Check::Parity: return DecimalBetween(v, 0, 2);
    // Quendal, SkyCommander, ServoCAT and SkyTracker, as the Port Settings page lists them.
    case Check::Protocol: return DecimalBetween(v, 0, 3);
    case Check::Route: return DecimalBetween(v, 0, 9);
    case Check::TcpPort: return DecimalBetween(v, 1024, 65535);
    }
    return false;
}

// The explicit length of 3 keeps the NUL in the searched set, which a plain literal would end
// before.
bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

// Every table key starts at its factory value, so Save's at() and Handle's get always find an
// entry.
DeviceConfig::DeviceConfig() {
    for (const KeySpec& k : kKeys) applied_[k.key] = k.factory;
}

std::vector<std::string> DeviceConfig::Keys() {
    std::vector<std::string> keys;
    for (const KeySpec& k : kKeys) keys.emplace_back(k.key);
    return keys;
}

bool DeviceConfig::Accepts(std::string_view key, std::string_view value) {
    const KeySpec* spec = FindKey(key);
    return spec != nullptr && Accept(spec->check, value);
}

DeviceConfig::Response DeviceConfig::Handle(std::string_view request, Staged& staged) {
    if (request.starts_with("get ")) {
        // Everything after "get " is the key, so a trailing space makes it unknown; the applied
        // value is read, never a staged one.
        std::string_view key = request.substr(4);
        if (!FindKey(key)) return {kUnknownKey};
        std::lock_guard lock(mutex_);
        // The key passed FindKey and the constructor filled every table key, so this lookup
        // inserts nothing.
        return {applied_[std::string(key)]};
    }
    // Anything not starting with lowercase "get " or "set " is malformed, including a bare "get".
    if (!request.starts_with("set ")) return {kMalformed};
    std::string_view rest = request.substr(4);
    if (rest == "CONFIGURE") {
        std::lock_guard lock(mutex_);
        // Staged values were checked when set. Taking them over empties the connection's map, and
        // applied is true even with nothing staged.
        for (auto& [key, value] : staged) applied_[key] = value;
        staged.clear();
        return {kOk, true};
    }
    // Keys hold spaces, so the key is the longest one followed by a space.
    const KeySpec* spec = nullptr;
    // A key matches when the text continues with a space after it; among matches the longest wins
    // and ties keep the first in table order. "PORT 3 4033" matches only "PORT 3", leaving "4033".
    for (const KeySpec& k : kKeys) {
        std::string_view key = k.key;
        if (rest.size() > key.size() && rest.starts_with(key) && rest[key.size()] == ' ' &&
            (spec == nullptr || key.size() > std::string_view(spec->key).size()))
            spec = &k;
    }
    // With no key followed by a space, text naming a whole key without a value ("DHCP") is
    // malformed; anything else is an unknown key.
    if (spec == nullptr) return {FindKey(rest) ? kMalformed : kUnknownKey};
    if (spec->check == Check::ReadOnly) return {kReadOnly};
    // The value is everything after the one space following the key, kept as sent, spaces
    // included; this is how " 1" reaches the Sign check.
    std::string_view value = rest.substr(std::string_view(spec->key).size() + 1);
    if (!Accept(spec->check, value)) return {kBadValue};
    // Staged under the table's key; a later set of the same key on this connection replaces it.
    staged[spec->key] = std::string(value);
    return {kOk};
}

bool DeviceConfig::Set(const std::string& key, const std::string& value) {
    // Unlike Handle, this may overwrite a read-only key with any text; only line breaks and NUL
    // are refused, since Save writes one line per key.
    if (!FindKey(key) || HasLineBreakOrNul(value)) return false;
    std::lock_guard lock(mutex_);
    applied_[key] = value;
    return true;
}

std::optional<std::string> DeviceConfig::Get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = applied_.find(key);
    if (it == applied_.end()) return std::nullopt;
    return it->second;
}

// A missing file keeps the current values and returns true, while a file that exists but cannot be
// opened is an error. Rows split at the first tab, so a value may hold tabs; empty lines are not
// counted as skipped.
bool DeviceConfig::Load(const std::string& path, int* skipped, std::string* error) {
    *skipped = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (::access(path.c_str(), F_OK) != 0) return true;
        *error = "cannot read " + path;
        return false;
    }
    std::map<std::string, std::string> loaded;
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            if (!line.empty()) ++*skipped;
            continue;
        }
        std::string key = line.substr(0, tab), value = line.substr(tab + 1);
        const KeySpec* spec = FindKey(key);
        // The read-only rows come from the unit itself, never from the file.
        if (spec == nullptr || spec->check == Check::ReadOnly || !Accept(spec->check, value)) {
            ++*skipped;
            continue;
        }
        // Rows are gathered first and applied under one lock, so other connections see the file's
        // values at once; a key repeated in the file keeps its last row.
        loaded[key] = value;
    }
    std::lock_guard lock(mutex_);
    for (auto& [key, value] : loaded) applied_[key] = value;
    return true;
}

bool DeviceConfig::Save(const std::string& path, std::string* error) const {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        // Read-only keys are left out, matching Load, which skips them.
        for (const KeySpec& k : kKeys)
            if (k.check != Check::ReadOnly) text += std::string(k.key) + '\t' + applied_.at(k.key) + '\n';
    }
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        *error = "cannot write " + temp;
        return false;
    }
    // Each step runs even after an earlier one failed, so the file is always closed; fsync before
    // the rename puts the new contents on disk before the name points at them.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        // On any failure the temporary file is removed and `path` keeps its old contents.
        std::remove(temp.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace sim
