#pragma once
// The process-wide table of the unit's named parameters: the only store between the configuration
// pages and the unit. Rows are addressed by (group, row); every pass walks group 0 to 4 in row order.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/FieldCodecs.h"

enum ParamKind : int32_t {
    PK_RAW = 1,       // free-form text
    PK_TEXT = 2,      // text
    PK_NUMLIST = 3,   // decimal number from a list of numbers
    PK_RANGE = 4,     // decimal number within {min, max}
    PK_IPADDR = 5,    // dotted IPv4 address
    PK_NAMELIST = 6,  // decimal index into a list of names
    PK_NAMEDVAL = 7,  // decimal number from a list of {name, number} pairs
};

inline constexpr uint32_t PF_READ = 1;
inline constexpr uint32_t PF_WRITE = 2;
inline constexpr uint32_t PF_CHANGED = 4;

struct ValueRange {
    uint32_t min;
    uint32_t max;
};

struct NamedValue {
    const char* name;
    int32_t value;
};

// The admissible values of a row; which alternative a row holds follows from its kind.
using ParamDomain = std::variant<std::monostate,                // none
                                 std::span<const int32_t>,      // PK_NUMLIST
                                 ValueRange,                    // PK_RANGE
                                 std::span<const char* const>,  // PK_NAMELIST
                                 std::span<const NamedValue>>;  // PK_NAMEDVAL

inline constexpr std::array<int32_t, 6> kBaudRates{9600, 19200, 38400, 57600, 115200, 230400};
inline constexpr std::array<int32_t, 15> kWifiChannels{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
inline constexpr std::array<int32_t, 12> kTxPowers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
inline constexpr std::array<int32_t, 2> kDataBits{8, 9};
inline constexpr std::array<int32_t, 3> kParityValues{0, 1, 2};
inline constexpr std::array<int32_t, 2> kStopBits{1, 2};
inline constexpr ValueRange kEncoderRange{128, 2147483648u};
// 65536 is the unit's own upper bound, kept as it stands.
inline constexpr ValueRange kTcpPortRange{1024, 65536};
inline constexpr std::array<const char*, 2> kMountTypes{"Alt/Az", "Equatorial"};
inline constexpr std::array<const char*, 3> kSerialProtocols{"Quendal", "SkyCommander", "ServoCAT"};
inline constexpr std::array<const char*, 10> kRouteTargets{
    "Quendal", "SkyCommander", "ServoCAT", "Configuration", "Port I",
    "Port II", "USB", "NO connection", "SkyTracker", "Stellarium"};
// The unit writes a positive sign as a blank.
inline constexpr std::array<NamedValue, 2> kDriveSigns{{{"-1", -1}, {" 1", 1}}};
inline constexpr std::array<NamedValue, 3> kNetworkTypes{{{"Infrastructure", 0}, {"Ad-hoc", 4}, {"Access Point", 7}}};
inline constexpr std::array<NamedValue, 3> kDhcpModes{{{"Disabled", 0}, {"Enabled", 1}, {"AccessPoint", 4}}};

inline constexpr std::array<const char*, 6> kGroupTitles{
    "Load/Save", "Vantor Info", "DSC Parameters", "WiFi Settings", "Port Parameters", "Ports' Routing"};

struct ParamEntry {
    const char* key;                   // exactly as sent after "get " / "set "
    const char* label;
    std::optional<std::string> value;  // null until read from the unit or set; UTF-8
    ParamKind kind;
    uint32_t flags;
    ParamDomain domain;
};

struct ParamGroup {
    int32_t count;
    ParamEntry* rows;
};

inline constexpr int kParamGroupCount = 5;
inline constexpr int kParamRowCount = 43;
// The group the text setters address.
inline constexpr int kWifiGroup = 2;

extern ParamGroup g_paramGroups[kParamGroupCount];

struct ParamAddress {
    int group;
    int row;
    bool operator==(const ParamAddress&) const = default;
};

// Position of a row in table order, 0 to 42, and back ({-1, -1} past the end).
int ParamIndex(ParamAddress at);
ParamAddress ParamAddressAt(int index);

// The values of all rows in table order, as one unit holds them: what a pass reads, or what a file
// keeps, apart from the process-wide table.
using ParamValues = std::array<std::optional<std::string>, kParamRowCount>;
ParamValues ParamTableValues();
// Replaces the table's values; change marks stay as they are.
void SetParamTableValues(const ParamValues& values);

// The row at (group, row), or null when there is none.
ParamEntry* ParamAt(int group, int row);

// The address of the row with exactly this key.
std::optional<ParamAddress> FindParam(std::string_view key);

// Stores a copy of `text` into row `row` of the Wi-Fi group and marks the row changed. -1, with the
// row untouched, for a null text, a text holding CR or LF (it would end the request early on the
// wire), or a row outside the group; else 0.
int SetParamText(int row, const char* text);

// As SetParamText for a UTF-16 text, stored in `encoding` when it can carry the text (UTF-8 unless the
// row's text came from the unit in Windows-1252), else in UTF-8. A text of more than 99 characters or
// one that is not valid UTF-16 is refused (-1, row untouched): cutting a password would corrupt it.
int SetParamWideText(int row, const char16_t* text, codec::TextEncoding encoding = codec::TextEncoding::Utf8);

// Stores `value` as signed decimal into any row and marks it changed. 0, or -1 when there is no
// such row.
int SetParamInt(int group, int row, int32_t value);

// Stores a value text as it is into any row and marks it changed. -1, with the row untouched, when
// there is no such row or the text holds CR or LF; else 0.
int SetParamValue(int group, int row, const std::string& text);

// The longest wide text SetParamWideText takes, in characters (code points).
inline constexpr int kMaxWideTextChars = 99;

// Back to the state at program start: every value null, flags holding only the access bits.
void ResetParamTable();
