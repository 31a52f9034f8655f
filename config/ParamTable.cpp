/*
 * Holds the unit's parameter rows as five global groups (info, DSC, Wi-Fi, serial ports, routing)
 * and lets the rest of the program reach them by group and row, or by one flat index that runs
 * through the groups in order. Each row keeps its key, name, kind, read and write flags,
 * constraint and the value text last stored. The setters store a value and mark the row
 * PF_CHANGED, and ResetParamTable clears every value and every flag except read and write.
 * FieldTable's rows must follow the flat order used here.
 */
#include "config/ParamTable.h"

#include "config/FieldCodecs.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t RO = PF_READ;
constexpr uint32_t RW = PF_READ | PF_WRITE;
// The constraint for rows that carry none.
constexpr std::monostate kNone{};

ParamEntry g_infoRows[] = {
    {"SERIALN", "Serial Number", std::nullopt, PK_TEXT, RO, kNone},
    {"FWVERSION", "Firmware Version", std::nullopt, PK_TEXT, RO, kNone},
};

ParamEntry g_dscRows[] = {
    {"AZENCRES", "RA/AZ Encoder cpr", std::nullopt, PK_RANGE, RW, kEncoderRange},
    {"ALTENCRES", "Dec/AZ Encoder cpr", std::nullopt, PK_RANGE, RW, kEncoderRange},
    {"MOUNTTYPE", "Mount Type", std::nullopt, PK_NAMELIST, RW, std::span<const char* const>(kMountTypes)},
    {"MOUNTERR", "Errors Z1,Z2,Z3", std::nullopt, PK_RAW, RW, kNone},
    {"AZRATESIGN", "AZ Drive Rate Sign", std::nullopt, PK_NAMEDVAL, RW, std::span<const NamedValue>(kDriveSigns)},
    {"ALTRATESIGN", "ALT Drive Rate Sign", std::nullopt, PK_NAMEDVAL, RW, std::span<const NamedValue>(kDriveSigns)},
};

ParamEntry g_wifiRows[] = {
    {"SSID", "SSID", std::nullopt, PK_TEXT, RW, kNone},
    {"PASSWORD", "Password", std::nullopt, PK_TEXT, RW, kNone},
    {"IPADDRESS", "IP address", std::nullopt, PK_IPADDR, RW, kNone},
    {"IPMASK", "IP mask", std::nullopt, PK_IPADDR, RW, kNone},
    {"DHCP", "DHCP", std::nullopt, PK_NAMEDVAL, RW, std::span<const NamedValue>(kDhcpModes)},
    {"CHANNEL", "WiFi channel", std::nullopt, PK_NUMLIST, RW, std::span<const int32_t>(kWifiChannels)},
    {"NTYPE", "Network type", std::nullopt, PK_NAMEDVAL, RW, std::span<const NamedValue>(kNetworkTypes)},
    {"TRANSPOWER", "Transmission power", std::nullopt, PK_NUMLIST, RW, std::span<const int32_t>(kTxPowers)},
};

// Five rows per serial port. The adjacent literals join, so the prefix PORTI gives the key "PORTI
// baudrate".
#define VANTOR_SERIAL_PORT_ROWS(prefix, name)                                                                   \
    {prefix " baudrate", name " baudrate", std::nullopt, PK_NUMLIST, RW, std::span<const int32_t>(kBaudRates)}, \
    {prefix " databits", name " data bits", std::nullopt, PK_NUMLIST, RW, std::span<const int32_t>(kDataBits)}, \
    {prefix " stopbits", name " stopbits", std::nullopt, PK_NUMLIST, RW, std::span<const int32_t>(kStopBits)},  \
    {prefix " parity", name " parity", std::nullopt, PK_NUMLIST, RW, std::span<const int32_t>(kParityValues)},  \
    {prefix " protocol", name " protocol", std::nullopt, PK_NAMELIST, RW, std::span<const char* const>(kSerialProtocols)}

ParamEntry g_portRows[] = {
    VANTOR_SERIAL_PORT_ROWS("PORTI", "Port I"),
    VANTOR_SERIAL_PORT_ROWS("PORTII", "Port II"),
    VANTOR_SERIAL_PORT_ROWS("USB", "USB"),
};
#undef VANTOR_SERIAL_PORT_ROWS

// Two rows per routing port: the key "PORTCONNECT 0" for the target and "PORT 0" for its TCP port.
#define VANTOR_ROUTE_ROWS(n)                                                                                  \
    {"PORTCONNECT " #n, "Port " #n, std::nullopt, PK_NAMELIST, RW, std::span<const char* const>(kRouteTargets)}, \
    {"PORT " #n, "TCP/IP port", std::nullopt, PK_RANGE, RW, kTcpPortRange}

ParamEntry g_routeRows[] = {
    VANTOR_ROUTE_ROWS(0), VANTOR_ROUTE_ROWS(1), VANTOR_ROUTE_ROWS(2),
    VANTOR_ROUTE_ROWS(3), VANTOR_ROUTE_ROWS(4), VANTOR_ROUTE_ROWS(5),
};
#undef VANTOR_ROUTE_ROWS

// The count comes from the array's own size, so adding a row to a group needs no count kept by
// hand.
template <size_t N>
constexpr ParamGroup Group(ParamEntry (&rows)[N]) {
    return ParamGroup{static_cast<int32_t>(N), rows};
}

bool HasLineBreak(std::string_view text) {
    // Only CR and LF are refused; the text setters below share this check.
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// SetParamText, SetParamWideText, SetParamInt and SetParamValue all store through here and so mark
// the row PF_CHANGED, unlike SetParamTableValues, which leaves the flags alone.
void Store(ParamEntry& entry, std::string text) {
    entry.value = std::move(text);
    entry.flags |= PF_CHANGED;
}

}  // namespace

ParamGroup g_paramGroups[kParamGroupCount] = {
    Group(g_infoRows), Group(g_dscRows), Group(g_wifiRows), Group(g_portRows), Group(g_routeRows),
};

ParamEntry* ParamAt(int group, int row) {
    // An out-of-range group or row gives null, which the setters turn into -1.
    if (group < 0 || group >= kParamGroupCount) return nullptr;
    const ParamGroup& g = g_paramGroups[group];
    if (row < 0 || row >= g.count) return nullptr;
    return &g.rows[row];
}

int ParamIndex(ParamAddress at) {
    int index = 0;
    // Adds up the row counts of the groups before at.group; the row itself is not checked.
    // Example: {2, 3} gives 2 + 6 + 3 = 11, which is IPMASK.
    for (int g = 0; g < at.group && g < kParamGroupCount; ++g) index += g_paramGroups[g].count;
    return index + at.row;
}

ParamAddress ParamAddressAt(int index) {
    // The inverse of ParamIndex: 11 passes the two info rows and the six DSC rows and lands on {2,
    // 3}. A negative index, or one past the last row, gives {-1, -1}.
    for (int g = 0; g < kParamGroupCount && index >= 0; ++g) {
        if (index < g_paramGroups[g].count) return {g, index};
        index -= g_paramGroups[g].count;
    }
    return {-1, -1};
}

ParamValues ParamTableValues() {
    ParamValues values;
    for (int i = 0; i < kParamRowCount; ++i) {
        const ParamAddress at = ParamAddressAt(i);
        // Values are copied in flat order; the flags stay as they are.
        values[static_cast<size_t>(i)] = g_paramGroups[at.group].rows[at.row].value;
    }
    return values;
}

void SetParamTableValues(const ParamValues& values) {
    for (int i = 0; i < kParamRowCount; ++i) {
        const ParamAddress at = ParamAddressAt(i);
        // Writes the values without setting PF_CHANGED, unlike the setters.
        g_paramGroups[at.group].rows[at.row].value = values[static_cast<size_t>(i)];
    }
}

// Exact, case-sensitive match on the key, searched group by group.
std::optional<ParamAddress> FindParam(std::string_view key) {
    for (int g = 0; g < kParamGroupCount; ++g)
        for (int r = 0; r < g_paramGroups[g].count; ++r)
            if (key == g_paramGroups[g].rows[r].key) return ParamAddress{g, r};
    return std::nullopt;
}

int SetParamText(int row, const char* text) {
    // The text setters reach only the Wi-Fi group; row is an index within that group.
    ParamEntry* entry = ParamAt(kWifiGroup, row);
    if (entry == nullptr || text == nullptr || HasLineBreak(text)) return -1;
    Store(*entry, text);
    return 0;
}

int SetParamWideText(int row, const char16_t* text, codec::TextEncoding encoding) {
    ParamEntry* entry = ParamAt(kWifiGroup, row);
    if (entry == nullptr || text == nullptr) return -1;
    const std::u16string_view wide(text);
    // The character limit is counted in code points before encoding, so a surrogate pair counts
    // once.
    if (codec::CodePoints(wide) > static_cast<size_t>(kMaxWideTextChars)) return -1;
    std::optional<std::string> narrow = codec::EncodeUnitTextPreferring(wide, encoding);
    // Nothing comes back from the encoder for a lone surrogate. The line-break test runs on the
    // encoded bytes.
    if (!narrow || HasLineBreak(*narrow)) return -1;
    Store(*entry, std::move(*narrow));
    return 0;
}

int SetParamInt(int group, int row, int32_t value) {
    ParamEntry* entry = ParamAt(group, row);
    if (entry == nullptr) return -1;
    // 16 bytes hold any 32-bit value: "-2147483648" is 11 characters plus the NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    Store(*entry, text);
    return 0;
}

int SetParamValue(int group, int row, const std::string& text) {
    ParamEntry* entry = ParamAt(group, row);
    // Any group and row may be set here; only line breaks are refused.
    if (entry == nullptr || HasLineBreak(text)) return -1;
    Store(*entry, text);
    return 0;
}

void ResetParamTable() {
    for (ParamGroup& g : g_paramGroups)
        for (int r = 0; r < g.count; ++r) {
            g.rows[r].value.reset();
            // Keeps only the read and write bits, dropping PF_CHANGED and any other flag.
            g.rows[r].flags &= PF_READ | PF_WRITE;
        }
}
