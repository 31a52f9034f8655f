#pragma once
// What the program knows about each of the unit's 43 parameters beyond the wire: the name the pages
// give it, whether the unit takes it, the values it takes, how its text turns into what a page shows
// and back. The pages take their bounds from here, Save checks what the unit kept against it, and the
// command-line tool validates with it, so a rule changes in one place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/ParamTable.h"

namespace config {

// How a row's text becomes a page value.
enum class FieldCodec {
    Text,         // a text edit or label; bytes shown as UTF-8, else as Windows-1252
    Raw,          // free text no page shows
    Number,       // a number edit: signed decimal
    Address,      // an IP-address control: dotted decimal
    Sign,         // the drive-sign list: -1 is entry 0, anything else entry 1
    Dhcp,         // the DHCP list: 4 is entry 2, any other number the entry itself
    NetworkType,  // the network-type list: 4 entry 1, 7 entry 2, anything else entry 0
    ListEntry,    // a list of numbers, selected by the text the entry begins with
    Index,        // a list whose entry index is the value
};

// The pages' sections, in the order of their tabs.
inline constexpr std::array<const char*, 4> kSections{"Info / DSC Parameters", "WiFi Settings", "Port Settings",
                                                      "Port Routing"};

struct FieldInfo {
    const char* key;
    ParamAddress at;
    const char* label;  // the field as the pages name it: "Port 3 TCP port"
    int section;        // index into kSections
    bool writable;      // the unit takes a new value (never SERIALN and FWVERSION)
    bool onPage;        // a page shows it, and Save writes it when writable
    FieldCodec codec;
    // Number: the range the page takes, both inclusive.
    int64_t min = 0;
    int64_t max = 0;
    // ListEntry: the numbers behind the entries.
    std::span<const int32_t> numbers{};
    // Sign, Dhcp, NetworkType, ListEntry, Index: the entries of the page's list, in order.
    std::span<const char* const> entries{};
    // Sign, Dhcp, NetworkType: the value each entry is written as.
    std::span<const int32_t> entryValues{};
    // Text, Raw: the longest text the unit takes, in bytes once encoded, and in characters.
    size_t maxBytes = 0;
    size_t maxChars = 0;
};

// All 43 fields in table order.
std::span<const FieldInfo> Fields();
const FieldInfo& FieldAt(ParamAddress at);
const FieldInfo* FindField(std::string_view key);
// The field with this key, which must exist (for code that names a field it knows).
const FieldInfo& Field(std::string_view key);

// The list entry a value text selects on its page: -1 when it selects none (and for fields without a
// list). ListEntry follows the list's own search: the first entry that begins with the text, ignoring
// case, from the second entry on and then the first; an empty text selects none.
int EntryOf(const FieldInfo& field, const std::string& value);
// The text Save writes for list entry `entry`; nothing when no entry is selected, so the row stays as
// it was: a stray keystroke in a list must never become a value for the unit.
std::optional<int32_t> ValueOfEntry(const FieldInfo& field, int entry);

// What a value means where it is coded: the entry it selects ("Access Point"); empty otherwise.
std::string Meaning(const FieldInfo& field, const std::string& value);

// Why the unit cannot be sent `value` for this field (a sentence naming the rule), or nothing when it
// can. Read-only fields refuse every value.
std::optional<std::string> CheckValue(const FieldInfo& field, std::string_view value);
// Why a text cannot go to the unit once encoded as `bytes` (SSID, password): too long, or holding a
// line break or NUL. Nothing when it can.
std::optional<std::string> CheckText(const FieldInfo& field, std::string_view bytes);

// Whether two value texts show the same on the page: the unit may write a value in its own way (" 1"
// for 1, "0" for the infrastructure network written as 1). Texts compare byte for byte.
bool SameValue(const FieldInfo& field, const std::optional<std::string>& a, const std::optional<std::string>& b);

// A value for messages: texts in quotes as UTF-8, coded values with their meaning ("7 (Access Point)").
std::string DescribeValue(const FieldInfo& field, const std::optional<std::string>& value);

}  // namespace config
