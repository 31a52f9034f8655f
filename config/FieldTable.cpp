/*
 * Builds, once, a table of FieldInfo rows in the parameter table's flat order, and answers
 * questions about values through it: which list entry a value text selects, what a chosen entry is
 * written as, whether a value may be sent, whether two texts show alike, and how to quote a value
 * in a message. The first sixteen rows are written out and the port and routing rows are generated
 * in loops. Every row's key and address are then copied from the parameter table, so the order of
 * the rows here must match the order of ParamTable's groups. The local list arrays and the label
 * strings have static storage, so the spans and label pointers in each FieldInfo stay valid for
 * the whole program.
 */
#include "config/FieldTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "config/ConfigLink.h"
#include "config/FieldCodecs.h"
#include "net/Socket.h"

namespace config {

namespace {

// The lists as the pages show them.
constexpr std::array<const char*, 2> kSignEntries{"-1", "1"};
constexpr std::array<int32_t, 2> kSignValues{-1, 1};
constexpr std::array<const char*, 3> kDhcpEntries{"DHCP Disabled", "DHCP Enabled", "DHCP Access Point"};
// Entry 2 is written as 4, not 2: ValueOfEntry hands these out by entry index, and CheckValue
// accepts only these three numbers.
constexpr std::array<int32_t, 3> kDhcpValues{0, 1, 4};
// The infrastructure entry is written as 1; the unit's own list calls it 0, and both show it.
constexpr std::array<const char*, 3> kNetworkTypeEntries{"Infrastracture", "Ad-hoc", "Access Point"};
// CheckValue also accepts 0 for this list, beside these three numbers.
constexpr std::array<int32_t, 3> kNetworkTypeValues{1, 4, 7};
// EntryOf finds an entry by the text it begins with, while ValueOfEntry writes numbers[k], so the
// entry at each index is read as the number at the same index of the paired array.
constexpr std::array<const char*, 6> kBaudEntries{"9600", "19200", "38400", "57600", "115200", "230400"};
constexpr std::array<const char*, 2> kDataBitsEntries{"8", "9"};
constexpr std::array<const char*, 2> kStopBitsEntries{"1", "2"};
constexpr std::array<const char*, 3> kParityEntries{"No", "Odd", "Even"};
constexpr std::array<const char*, 4> kProtocolEntries{"Quendal", "SkyCommander", "ServoCAT", "SkyTracker"};
constexpr std::array<const char*, 10> kConnectEntries{"Quendals", "SkyCommander", "ServoCAT", "Configuration",
                                                      "Port I",   "Port II",      "USB",      "NO Connection",
                                                      "SkyTracker", "Stellarium"};

// The longest value one set request can carry for a key: the unit reads "set KEY VALUE", CR and NUL
// into a buffer of kRequestBufferSize bytes.
constexpr size_t FitsRequest(std::string_view key) { return kRequestBufferSize - 4 - key.size() - 1 - 2; }

// An 802.11 network name is at most 32 bytes.
constexpr size_t kMaxSsidBytes = 32;
// What one text field of the pages takes, in characters.
constexpr size_t kMaxPageTextChars = kMaxWideTextChars;

// Values for FieldInfo::section; their order matches the tabs in kSections.
enum Section { kInfo, kWiFi, kPorts, kRouting };

// A text row shown on a page. Every text row gets the page's character limit; a maxBytes of 0 sets
// no byte limit in CheckText, which is what the two read-only info rows use.
FieldInfo Text(const char* key, const char* label, int section, bool writable, size_t maxBytes) {
    FieldInfo f{key, {}, label, section, writable, true, FieldCodec::Text};
    f.maxBytes = maxBytes;
    f.maxChars = kMaxPageTextChars;
    return f;
}

// A writable number edit on a page; CheckValue tests min and max as inclusive bounds.
FieldInfo Number(const char* key, const char* label, int section, int64_t min, int64_t max) {
    FieldInfo f{key, {}, label, section, true, true, FieldCodec::Number};
    f.min = min;
    f.max = max;
    return f;
}

// Sign, Dhcp and NetworkType rows: entries and values share N, so each entry has exactly one
// written value.
template <size_t N>
FieldInfo Coded(const char* key, const char* label, int section, FieldCodec codec,
                const std::array<const char*, N>& entries, const std::array<int32_t, N>& values) {
    FieldInfo f{key, {}, label, section, true, true, codec};
    f.entries = entries;
    f.entryValues = values;
    return f;
}

// Port-setting rows whose entries stand for the numbers at the same index in `numbers`; always in
// the Ports section.
template <size_t N>
FieldInfo Listed(const char* key, const char* label, const std::array<const char*, N>& entries,
                 const std::array<int32_t, N>& numbers) {
    FieldInfo f{key, {}, label, kPorts, true, true, FieldCodec::ListEntry};
    f.entries = entries;
    f.numbers = numbers;
    return f;
}

// A list whose value is the entry index. Setting onPage to false keeps a row off the pages and out
// of Save, as MOUNTTYPE does.
template <size_t N>
FieldInfo Indexed(const char* key, const char* label, int section, const std::array<const char*, N>& entries,
                  bool onPage = true) {
    FieldInfo f{key, {}, label, section, true, onPage, FieldCodec::Index};
    f.entries = entries;
    return f;
}

// A writable page row with no bounds and no list, used for the two address rows.
FieldInfo Simple(const char* key, const char* label, int section, FieldCodec codec) {
    return FieldInfo{key, {}, label, section, true, true, codec};
}

std::array<FieldInfo, kParamRowCount> BuildFields() {
    // Row k here must be the row that ParamAddressAt(k) names, because that row's key replaces the
    // key given here.
    std::array<FieldInfo, kParamRowCount> f{
        Text("SERIALN", "Serial number", kInfo, false, 0),
        Text("FWVERSION", "Firmware version", kInfo, false, 0),
        Number("AZENCRES", "RA/AZ encoder resolution", kInfo, kEncoderRange.min, kEncoderRange.max),
        Number("ALTENCRES", "Dec/Alt encoder resolution", kInfo, kEncoderRange.min, kEncoderRange.max),
        Indexed("MOUNTTYPE", "Mount type", kInfo, kMountTypes, false),
        FieldInfo{"MOUNTERR", {}, "Mount errors Z1,Z2,Z3", kInfo, true, false, FieldCodec::Raw},
        Coded("AZRATESIGN", "RA/AZ drive sign", kInfo, FieldCodec::Sign, kSignEntries, kSignValues),
        Coded("ALTRATESIGN", "Dec/Alt drive sign", kInfo, FieldCodec::Sign, kSignEntries, kSignValues),
        Text("SSID", "SSID", kWiFi, true, kMaxSsidBytes),
        Text("PASSWORD", "Password", kWiFi, true, FitsRequest("PASSWORD")),
        Simple("IPADDRESS", "IP address", kWiFi, FieldCodec::Address),
        Simple("IPMASK", "IP mask", kWiFi, FieldCodec::Address),
        Coded("DHCP", "DHCP", kWiFi, FieldCodec::Dhcp, kDhcpEntries, kDhcpValues),
        Number("CHANNEL", "Wi-Fi channel", kWiFi, 0, 14),
        Coded("NTYPE", "Network type", kWiFi, FieldCodec::NetworkType, kNetworkTypeEntries, kNetworkTypeValues),
        Number("TRANSPOWER", "Transmission power", kWiFi, 0, 12),
    };
    // The port rows repeat per port; their labels are made here and kept for the life of the program.
    static std::array<std::string, 15 + 12> labels;
    // i starts after the sixteen rows above. n counts the labels stored: 15 port labels, then 12
    // routing labels, which fill the array exactly.
    size_t i = 16, n = 0;
    // The label is moved into static storage before c_str is taken, so the pointer outlives this
    // call; a pointer into a temporary string would dangle.
    auto label = [&](std::string text) { return (labels[n++] = std::move(text)).c_str(); };
    // Five rows per port in this order, for three ports: 15 rows, matching the per-port rows of
    // ParamTable.
    for (const char* port : {"Port I", "Port II", "USB"}) {
        const std::string p = port;
        f[i++] = Listed(nullptr, label(p + " baudrate"), kBaudEntries, kBaudRates);
        f[i++] = Listed(nullptr, label(p + " data bits"), kDataBitsEntries, kDataBits);
        f[i++] = Listed(nullptr, label(p + " stop bits"), kStopBitsEntries, kStopBits);
        f[i++] = Indexed(nullptr, label(p + " parity"), kPorts, kParityEntries);
        f[i++] = Indexed(nullptr, label(p + " protocol"), kPorts, kProtocolEntries);
    }
    // Two rows per routing port for six ports: 12 rows, at indexes 31 to 42.
    for (int port = 0; port < 6; ++port) {
        const std::string p = "Port " + std::to_string(port);
        f[i++] = Indexed(nullptr, label(p + " connect to"), kRouting, kConnectEntries);
        // The unit's ports are TCP ports: at most 65535.
        f[i++] = Number(nullptr, label(p + " TCP port"), kRouting, 128, 65535);
    }
    // Keys as the parameter table has them, so the two tables cannot drift apart.
    for (int k = 0; k < kParamRowCount; ++k) {
        // at and key come from the parameter table, which also fills in the null keys given to the
        // generated rows.
        f[k].at = ParamAddressAt(k);
        f[k].key = ParamAt(f[k].at.group, f[k].at.row)->key;
    }
    return f;
}

const std::array<FieldInfo, kParamRowCount>& Table() {
    // Built on the first call only; every later call from the functions below gets the same rows.
    static const std::array<FieldInfo, kParamRowCount> table = BuildFields();
    return table;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // A prefix longer than the text never matches. An empty prefix matches any text, but EntryOf
    // refuses an empty text before calling.
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// "the SSID", "the password": the field's name inside a sentence.
std::string Noun(const FieldInfo& field) {
    std::string label = field.label;
    // A label with no lower-case letter, such as "SSID" or "DHCP", keeps its case; any other label
    // gets a lower-case first letter, so "Password" becomes "password".
    const bool acronym = std::all_of(label.begin(), label.end(), [](char c) { return !std::islower(static_cast<unsigned char>(c)); });
    if (!acronym && !label.empty()) label[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[0])));
    return label;
}

std::string Capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// What CheckValue accepts for a coded field, as its refusal message shows it. The DHCP row gives
// "0 (DHCP Disabled), 1 (DHCP Enabled), 4 (DHCP Access Point)", and parity, an Index row, gives "0
// (No), 1 (Odd), 2 (Even)". Other codecs give an empty text.
std::string ListOfValues(const FieldInfo& field) {
    std::string list;
    auto add = [&](const std::string& item) { list += (list.empty() ? "" : ", ") + item; };
    switch (field.codec) {
    case FieldCodec::Sign:
    case FieldCodec::Dhcp:
    case FieldCodec::NetworkType:
        for (size_t k = 0; k < field.entryValues.size(); ++k)
            add(std::to_string(field.entryValues[k]) + " (" + field.entries[k] + ")");
        break;
    case FieldCodec::ListEntry:
        // ListEntry rows list only their numbers, with no entry text.
        for (int32_t n : field.numbers) add(std::to_string(n));
        break;
    case FieldCodec::Index:
        for (size_t k = 0; k < field.entries.size(); ++k) add(std::to_string(k) + " (" + field.entries[k] + ")");
        break;
    default: break;
    }
    return list;
}

}  // namespace

std::span<const FieldInfo> Fields() { return Table(); }

// No bounds check: `at` must name an existing row, because the index goes straight into the table.
const FieldInfo& FieldAt(ParamAddress at) { return Table()[static_cast<size_t>(ParamIndex(at))]; }

const FieldInfo* FindField(std::string_view key) {
    for (const FieldInfo& f : Table())
        if (key == f.key) return &f;
    return nullptr;
}

const FieldInfo& Field(std::string_view key) {
    const FieldInfo* field = FindField(key);
    // An unknown key gives the first row, SERIALN, instead of failing, so callers must pass a key
    // they know exists.
    return field ? *field : Table().front();
}

int EntryOf(const FieldInfo& field, const std::string& value) {
    const int count = static_cast<int>(field.entries.size());
    int entry = -1;
    switch (field.codec) {
    // The decoders return an index, and the range test at the end still checks it against the
    // entry count.
    case FieldCodec::Sign: entry = codec::DecodeSign(value); break;
    case FieldCodec::Dhcp: entry = codec::DecodeDhcp(value); break;
    case FieldCodec::NetworkType: entry = codec::DecodeNetworkType(value); break;
    // The value text read as a number is the index itself: "2" on parity is entry 2, while "7" on
    // parity is no entry.
    case FieldCodec::Index: entry = codec::ToInt(value); break;
    case FieldCodec::ListEntry:
        if (value.empty()) return -1;
        // Tries entries 1 to count-1 and then entry 0, because k % count wraps count to 0. With
        // the baud list, "1" selects "19200" at entry 1, not "115200", and "9" reaches "9600" at
        // entry 0 only after the other entries fail.
        for (int k = 1; k <= count; ++k)
            if (StartsWithIgnoringCase(field.entries[static_cast<size_t>(k % count)], value)) return k % count;
        return -1;
    default: return -1;
    }
    return entry >= 0 && entry < count ? entry : -1;
}

std::optional<int32_t> ValueOfEntry(const FieldInfo& field, int entry) {
    // An entry of -1 from EntryOf, or any index past the list, gives nothing, so Save leaves the
    // row unchanged.
    if (entry < 0 || entry >= static_cast<int>(field.entries.size())) return std::nullopt;
    const size_t k = static_cast<size_t>(entry);
    switch (field.codec) {
    case FieldCodec::Sign:
    case FieldCodec::Dhcp:
    // DHCP entry 2 gives 4; network type entry 0 gives 1.
    case FieldCodec::NetworkType: return field.entryValues[k];
    case FieldCodec::ListEntry: return field.numbers[k];
    case FieldCodec::Index: return entry;
    default: return std::nullopt;
    }
}

std::string Meaning(const FieldInfo& field, const std::string& value) {
    const int entry = EntryOf(field, value);
    // ListEntry rows get no meaning, since the number alone already shows the entry.
    if (entry < 0 || field.codec == FieldCodec::ListEntry) return {};
    return field.entries[static_cast<size_t>(entry)];
}

std::optional<std::string> CheckText(const FieldInfo& field, std::string_view bytes) {
    // The three-byte view keeps the NUL as a character to search for; a plain "\r\n\0" literal
    // would end at the NUL.
    if (bytes.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return "The " + Noun(field) + " cannot contain line breaks or NUL characters.";
    // Characters are counted on the decoded text, so a Windows-1252 byte counts as one character
    // and a UTF-8 sequence as one per code point. The byte limit below is tested only after this.
    if (field.maxChars > 0 && codec::CodePoints(codec::DecodeUnitText(bytes)) > field.maxChars)
        return Capitalised("the " + Noun(field)) + " can have at most " + std::to_string(field.maxChars) +
               " characters.";
    // A maxBytes of 0 means no byte limit.
    if (field.maxBytes > 0 && bytes.size() > field.maxBytes)
        return "The " + Noun(field) + " can be at most " + std::to_string(field.maxBytes) +
               " bytes long (a character outside ASCII takes two or more); this one takes " +
               std::to_string(bytes.size()) + ".";
    return std::nullopt;
}

std::optional<std::string> CheckValue(const FieldInfo& field, std::string_view value) {
    const std::string key = field.key;
    // The read-only test comes first, so SERIALN and FWVERSION refuse every value, whatever its
    // form.
    if (!field.writable) return key + " is read-only: the unit reports it and takes no new value.";
    switch (field.codec) {
    case FieldCodec::Text: return CheckText(field, value);
    case FieldCodec::Raw: {
        FieldInfo raw = field;
        // A Raw row takes whatever fits one set request for its key. maxChars stays as the field
        // has it, which is 0 for MOUNTERR, so only bytes are counted.
        raw.maxBytes = FitsRequest(field.key);
        return CheckText(raw, value);
    }
    case FieldCodec::Number: {
        std::optional<int64_t> n = codec::PlainDecimal(value);
        // Save writes an encoder resolution of 2^31 as the signed -2147483648: a range past the
        // signed 32-bit numbers reads a negative number as its unsigned 32-bit form.
        if (n && *n < 0 && *n >= INT32_MIN && field.max > INT32_MAX) *n += int64_t{1} << 32;
        // Example: on a field whose max exceeds INT32_MAX, "-2147483648" becomes 2147483648 before
        // this range test; on a field capped within 32 bits it stays negative and is refused when
        // min is 0 or more.
        if (!n || *n < field.min || *n > field.max)
            return key + " takes a whole number from " + std::to_string(field.min) + " to " +
                   std::to_string(field.max) + ".";
        return std::nullopt;
    }
    case FieldCodec::Address: {
        uint32_t address = 0;
        // The text must parse and also be exactly the form FormatAddress gives for that address,
        // so any other spelling of a valid address is refused.
        if (!net::ParseAddress(std::string(value), &address) || net::FormatAddress(address) != value)
            return key + " takes a dotted IPv4 address such as 192.168.1.20.";
        return std::nullopt;
    }
    case FieldCodec::Sign:
    case FieldCodec::Dhcp:
    case FieldCodec::NetworkType:
    case FieldCodec::ListEntry:
    case FieldCodec::Index: {
        // The unit writes a positive sign with a blank in front.
        std::string_view digits = field.codec == FieldCodec::Sign && value.starts_with(' ') ? value.substr(1) : value;
        // Example: a Sign value " 1" is read as 1, while on other fields a leading blank makes
        // PlainDecimal refuse the value.
        std::optional<int64_t> n = codec::PlainDecimal(digits);
        bool known = false;
        if (n) {
            switch (field.codec) {
            case FieldCodec::ListEntry:
                known = std::find(field.numbers.begin(), field.numbers.end(), *n) != field.numbers.end();
                break;
            // Index values must be an entry number, from 0 to the entry count minus one.
            case FieldCodec::Index: known = *n >= 0 && *n < static_cast<int64_t>(field.entries.size()); break;
            default:
                // Sign, Dhcp and NetworkType accept only their written values, and NTYPE also
                // takes 0. Example: DHCP "2" is refused, since its values are 0, 1 and 4.
                known = std::find(field.entryValues.begin(), field.entryValues.end(), *n) != field.entryValues.end() ||
                        (field.codec == FieldCodec::NetworkType && *n == 0);
                break;
            }
        }
        if (!known) return key + " takes one of " + ListOfValues(field) + ".";
        return std::nullopt;
    }
    }
    return std::nullopt;
}

bool SameValue(const FieldInfo& field, const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // Two missing values compare equal; a missing value never equals a present one.
    if (!a || !b) return a.has_value() == b.has_value();
    switch (field.codec) {
    case FieldCodec::Text:
    case FieldCodec::Raw: return *a == *b;
    // Numbers compare by ToInt, so "7" and "007" are the same, and any text without a leading
    // number counts as 0.
    case FieldCodec::Number: return codec::ToInt(*a) == codec::ToInt(*b);
    case FieldCodec::Address: return codec::DecodeIp(*a) == codec::DecodeIp(*b);
    case FieldCodec::Sign:
    case FieldCodec::Dhcp:
    case FieldCodec::NetworkType:
    case FieldCodec::ListEntry:
    case FieldCodec::Index: {
        // Example: network type "0" and "1" both select entry 0 and so are the same, and drive
        // sign " 1" and "1" both select entry 1.
        const int ea = EntryOf(field, *a), eb = EntryOf(field, *b);
        // Two values that select no entry are the same only when they are the same text.
        return ea == eb && (ea >= 0 || *a == *b);
    }
    }
    return *a == *b;
}

std::string DescribeValue(const FieldInfo& field, const std::optional<std::string>& value) {
    if (!value) return "nothing";
    // A sign is described as its number, so " 1" reads as 1 in a message.
    if (field.codec == FieldCodec::Sign) return std::to_string(codec::ToInt(*value));
    // Built by appending: GCC 12 misreads the same as a chain of + when optimising (-Wrestrict).
    std::string text;
    // Texts, and any empty value, are quoted so that an empty or blank value stays visible in a
    // message.
    const bool quoted = field.codec == FieldCodec::Text || field.codec == FieldCodec::Raw || value->empty();
    if (quoted) text.push_back('"');
    text.append(field.codec == FieldCodec::Text || field.codec == FieldCodec::Raw ? codec::UnitTextAsUtf8(*value) : *value);
    if (quoted) text.push_back('"');
    // Coded values gain their entry's name: "7" on the network type reads "7 (Access Point)". A
    // ListEntry value, or a value that selects nothing, gets no name.
    const std::string meaning = quoted ? std::string() : Meaning(field, *value);
    if (!meaning.empty() && meaning != *value) text.append(" (").append(meaning).append(")");
    return text;
}

}  // namespace config
