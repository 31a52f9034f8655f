/*
 * Checks the global parameter table against a copy spelled out in kRows: the row count of each
 * group, each row's key, label, kind, flags and empty value, and that ParamAt and FindParam agree
 * on every address. It then checks the contents of the domain constants, and that each row's
 * domain points at that same constant's storage. SetParamInt writes signed decimal into any
 * existing row. SetParamText and SetParamWideText take a row index inside group 2, refuse null,
 * and store wide text as UTF-8 or refuse it whole. PF_CHANGED, once set, is cleared only by
 * ResetParamTable.
 */
#include "config/ParamTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Group and row are repeated in each entry, and the first test requires them to equal its loop
// counters, so kRows must stay in table order.
struct Row {
    int group;
    int row;
    const char* key;
    const char* label;
    ParamKind kind;
    // Flag 1 is PF_READ alone and 3 is PF_READ | PF_WRITE, as the reset test asserts for rows
    // (0,0) and (3,0).
    uint32_t flags;
};

// The unit's keys go on the wire byte for byte, so every one is spelled out here.
const Row kRows[] = {
    {0, 0, "SERIALN", "Serial Number", PK_TEXT, 1},
    {0, 1, "FWVERSION", "Firmware Version", PK_TEXT, 1},
    {1, 0, "AZENCRES", "RA/AZ Encoder cpr", PK_RANGE, 3},
    {1, 1, "ALTENCRES", "Dec/AZ Encoder cpr", PK_RANGE, 3},
    {1, 2, "MOUNTTYPE", "Mount Type", PK_NAMELIST, 3},
    {1, 3, "MOUNTERR", "Errors Z1,Z2,Z3", PK_RAW, 3},
    {1, 4, "AZRATESIGN", "AZ Drive Rate Sign", PK_NAMEDVAL, 3},
    {1, 5, "ALTRATESIGN", "ALT Drive Rate Sign", PK_NAMEDVAL, 3},
    {2, 0, "SSID", "SSID", PK_TEXT, 3},
    {2, 1, "PASSWORD", "Password", PK_TEXT, 3},
    {2, 2, "IPADDRESS", "IP address", PK_IPADDR, 3},
    {2, 3, "IPMASK", "IP mask", PK_IPADDR, 3},
    {2, 4, "DHCP", "DHCP", PK_NAMEDVAL, 3},
    {2, 5, "CHANNEL", "WiFi channel", PK_NUMLIST, 3},
    {2, 6, "NTYPE", "Network type", PK_NAMEDVAL, 3},
    {2, 7, "TRANSPOWER", "Transmission power", PK_NUMLIST, 3},
    {3, 0, "PORTI baudrate", "Port I baudrate", PK_NUMLIST, 3},
    {3, 1, "PORTI databits", "Port I data bits", PK_NUMLIST, 3},
    {3, 2, "PORTI stopbits", "Port I stopbits", PK_NUMLIST, 3},
    {3, 3, "PORTI parity", "Port I parity", PK_NUMLIST, 3},
    {3, 4, "PORTI protocol", "Port I protocol", PK_NAMELIST, 3},
    {3, 5, "PORTII baudrate", "Port II baudrate", PK_NUMLIST, 3},
    {3, 6, "PORTII databits", "Port II data bits", PK_NUMLIST, 3},
    {3, 7, "PORTII stopbits", "Port II stopbits", PK_NUMLIST, 3},
    {3, 8, "PORTII parity", "Port II parity", PK_NUMLIST, 3},
    {3, 9, "PORTII protocol", "Port II protocol", PK_NAMELIST, 3},
    {3, 10, "USB baudrate", "USB baudrate", PK_NUMLIST, 3},
    {3, 11, "USB databits", "USB data bits", PK_NUMLIST, 3},
    {3, 12, "USB stopbits", "USB stopbits", PK_NUMLIST, 3},
    {3, 13, "USB parity", "USB parity", PK_NUMLIST, 3},
    {3, 14, "USB protocol", "USB protocol", PK_NAMELIST, 3},
    {4, 0, "PORTCONNECT 0", "Port 0", PK_NAMELIST, 3},
    {4, 1, "PORT 0", "TCP/IP port", PK_RANGE, 3},
    {4, 2, "PORTCONNECT 1", "Port 1", PK_NAMELIST, 3},
    {4, 3, "PORT 1", "TCP/IP port", PK_RANGE, 3},
    {4, 4, "PORTCONNECT 2", "Port 2", PK_NAMELIST, 3},
    {4, 5, "PORT 2", "TCP/IP port", PK_RANGE, 3},
    {4, 6, "PORTCONNECT 3", "Port 3", PK_NAMELIST, 3},
    {4, 7, "PORT 3", "TCP/IP port", PK_RANGE, 3},
    {4, 8, "PORTCONNECT 4", "Port 4", PK_NAMELIST, 3},
    {4, 9, "PORT 4", "TCP/IP port", PK_RANGE, 3},
    {4, 10, "PORTCONNECT 5", "Port 5", PK_NAMELIST, 3},
    {4, 11, "PORT 5", "TCP/IP port", PK_RANGE, 3},
};

class ParamTableTest : public ::testing::Test {
protected:
    // The table is shared global state, so resetting on both sides keeps a value or change mark
    // set by one test from reaching the next.
    void SetUp() override { ResetParamTable(); }
    void TearDown() override { ResetParamTable(); }
};

TEST_F(ParamTableTest, RowsKeysLabelsKindsAndFlagsInTableOrder) {
    // 2 + 6 + 8 + 15 + 12 = 43; the ASSERTs stop the test before kRows could be indexed past its
    // end.
    const int sizes[] = {2, 6, 8, 15, 12};
    int total = 0;
    for (int g = 0; g < kParamGroupCount; ++g) {
        EXPECT_EQ(g_paramGroups[g].count, sizes[g]) << "group " << g;
        total += g_paramGroups[g].count;
    }
    ASSERT_EQ(total, 43);
    ASSERT_EQ(std::size(kRows), 43u);

    // i walks kRows in step with (g, r) across all groups.
    int i = 0;
    for (int g = 0; g < kParamGroupCount; ++g) {
        for (int r = 0; r < g_paramGroups[g].count; ++r, ++i) {
            const Row& want = kRows[i];
            const ParamEntry& got = g_paramGroups[g].rows[r];
            SCOPED_TRACE(want.key);
            EXPECT_EQ(g, want.group);
            EXPECT_EQ(r, want.row);
            EXPECT_STREQ(got.key, want.key);
            EXPECT_STREQ(got.label, want.label);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.flags, want.flags);
            // A freshly reset table holds no values.
            EXPECT_FALSE(got.value.has_value());
            // ParamAt returns a pointer into the table itself, so pointer equality is checked, not
            // contents.
            EXPECT_EQ(ParamAt(g, r), &got);
            auto found = FindParam(want.key);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, (ParamAddress{g, r}));
        }
    }
    // Out-of-range addresses give nullptr: group 5 is past the five groups, row 2 is past group
    // 0's two rows, and negative indexes are refused.
    EXPECT_EQ(ParamAt(5, 0), nullptr);
    EXPECT_EQ(ParamAt(0, 2), nullptr);
    EXPECT_EQ(ParamAt(-1, 0), nullptr);
    EXPECT_FALSE(FindParam("ssid").has_value());  // keys are case-sensitive
    // The doubled space shows lookup is exact, with no whitespace folding.
    EXPECT_FALSE(FindParam("PORTI  baudrate").has_value());

    // Copied to std::string so titles are compared by contents rather than by pointer.
    const std::vector<std::string> titles(kGroupTitles.begin(), kGroupTitles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Load/Save", "Vantor Info", "DSC Parameters", "WiFi Settings",
                                                "Port Parameters", "Ports' Routing"}));
}

// These helpers copy spans into vectors so EXPECT_EQ compares element by element and prints both
// sides on failure.
std::vector<int32_t> Numbers(std::span<const int32_t> s) { return {s.begin(), s.end()}; }
std::vector<std::string> Names(std::span<const char* const> s) { return {s.begin(), s.end()}; }
std::vector<std::pair<std::string, int32_t>> Pairs(std::span<const NamedValue> s) {
    std::vector<std::pair<std::string, int32_t>> out;
    for (const NamedValue& v : s) out.emplace_back(v.name, v.value);
    return out;
}

TEST_F(ParamTableTest, DomainsHoldExactlyTheTabledValues) {
    EXPECT_EQ(Numbers(kBaudRates), (std::vector<int32_t>{9600, 19200, 38400, 57600, 115200, 230400}));
    EXPECT_EQ(Numbers(kWifiChannels), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(Numbers(kTxPowers), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(Numbers(kDataBits), (std::vector<int32_t>{8, 9}));
    EXPECT_EQ(Numbers(kParityValues), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Numbers(kStopBits), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(kEncoderRange.min, 128u);
    // Both ranges are compared as unsigned values; the encoder maximum 2147483648 is one above
    // INT32_MAX.
    EXPECT_EQ(kEncoderRange.max, 2147483648u);
    EXPECT_EQ(kTcpPortRange.min, 1024u);
    EXPECT_EQ(kTcpPortRange.max, 65536u);
    EXPECT_EQ(Names(kMountTypes), (std::vector<std::string>{"Alt/Az", "Equatorial"}));
    EXPECT_EQ(Names(kSerialProtocols), (std::vector<std::string>{"Quendal", "SkyCommander", "ServoCAT"}));
    EXPECT_EQ(Names(kRouteTargets),
              (std::vector<std::string>{"Quendal", "SkyCommander", "ServoCAT", "Configuration", "Port I", "Port II",
                                        "USB", "NO connection", "SkyTracker", "Stellarium"}));
    using P = std::vector<std::pair<std::string, int32_t>>;
    // Names are stored verbatim, including the leading space in " 1".
    EXPECT_EQ(Pairs(kDriveSigns), (P{{"-1", -1}, {" 1", 1}}));
    EXPECT_EQ(Pairs(kNetworkTypes), (P{{"Infrastructure", 0}, {"Ad-hoc", 4}, {"Access Point", 7}}));
    EXPECT_EQ(Pairs(kDhcpModes), (P{{"Disabled", 0}, {"Enabled", 1}, {"AccessPoint", 4}}));
}

// Which constant each row's domain refers to; compared by identity, not just by contents.
TEST_F(ParamTableTest, EachRowRefersToItsDomain) {
    // list holds the data() pointer of the expected span, so a row pointing at an equal copy in
    // other storage would still fail.
    struct Expect {
        const char* key;
        const void* list;  // null: a range or none
        const ValueRange* range;
    };
    const Expect cases[] = {
        {"SERIALN", nullptr, nullptr},
        {"AZENCRES", nullptr, &kEncoderRange},
        {"ALTENCRES", nullptr, &kEncoderRange},
        {"MOUNTTYPE", kMountTypes.data(), nullptr},
        {"MOUNTERR", nullptr, nullptr},
        {"AZRATESIGN", kDriveSigns.data(), nullptr},
        {"ALTRATESIGN", kDriveSigns.data(), nullptr},
        {"SSID", nullptr, nullptr},
        {"IPMASK", nullptr, nullptr},
        {"DHCP", kDhcpModes.data(), nullptr},
        {"CHANNEL", kWifiChannels.data(), nullptr},
        {"NTYPE", kNetworkTypes.data(), nullptr},
        {"TRANSPOWER", kTxPowers.data(), nullptr},
        {"PORTII baudrate", kBaudRates.data(), nullptr},
        {"USB databits", kDataBits.data(), nullptr},
        {"PORTI stopbits", kStopBits.data(), nullptr},
        {"USB parity", kParityValues.data(), nullptr},
        {"PORTII protocol", kSerialProtocols.data(), nullptr},
        {"PORTCONNECT 5", kRouteTargets.data(), nullptr},
        {"PORT 3", nullptr, &kTcpPortRange},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.key);
        auto at = FindParam(c.key);
        ASSERT_TRUE(at);
        const ParamDomain& d = ParamAt(at->group, at->row)->domain;
        // Whichever span alternative the variant holds supplies its data pointer; a range or
        // monostate leaves list null.
        const void* list = nullptr;
        if (auto* n = std::get_if<std::span<const int32_t>>(&d)) list = n->data();
        if (auto* n = std::get_if<std::span<const char* const>>(&d)) list = n->data();
        if (auto* n = std::get_if<std::span<const NamedValue>>(&d)) list = n->data();
        EXPECT_EQ(list, c.list);
        if (c.range) {
            auto* r = std::get_if<ValueRange>(&d);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->min, c.range->min);
            EXPECT_EQ(r->max, c.range->max);
        } else if (!c.list) {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(d));
        }
    }
}

// Read back an existing row's stored text and its change mark.
const std::optional<std::string>& Value(int g, int r) { return ParamAt(g, r)->value; }
bool Changed(int g, int r) { return (ParamAt(g, r)->flags & PF_CHANGED) != 0; }

TEST_F(ParamTableTest, SetParamIntStoresSignedDecimalInAnyRow) {
    struct Case {
        int group, row;
        int32_t value;
        const char* text;
    };
    // 2147483648u wraps to -2147483648 as int32_t and is stored in signed form. -1 into a protocol
    // row and 65536 into a port row are both accepted, so no domain check is applied here.
    const Case cases[] = {
        {1, 4, -1, "-1"},
        {1, 0, static_cast<int32_t>(2147483648u), "-2147483648"},  // formatted as signed
        {1, 1, 2147483647, "2147483647"},
        {0, 0, 0, "0"},
        {4, 11, 65536, "65536"},
        {3, 14, -1, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SetParamInt(c.group, c.row, c.value), 0);
        EXPECT_EQ(Value(c.group, c.row), c.text);
        EXPECT_TRUE(Changed(c.group, c.row));
    }
    // No such row: nothing is written anywhere.
    for (auto [g, r] : {std::pair{5, 0}, {-1, 0}, {0, 2}, {4, 12}, {2, -1}}) EXPECT_EQ(SetParamInt(g, r, 7), -1);
}

TEST_F(ParamTableTest, TextSettersReachOnlyTheWifiGroupAndRefuseNull) {
    // The value is assigned directly so the row has a prior value without a change mark.
    ParamAt(2, 0)->value = "old";
    // Index 0 means row (2,0); a null text leaves both its value and its mark untouched.
    EXPECT_EQ(SetParamText(0, nullptr), -1);
    EXPECT_EQ(Value(2, 0), "old");
    EXPECT_FALSE(Changed(2, 0));
    EXPECT_EQ(SetParamWideText(0, nullptr), -1);
    EXPECT_EQ(Value(2, 0), "old");
    EXPECT_FALSE(Changed(2, 0));

    EXPECT_EQ(SetParamText(2, "192.168.0.7"), 0);
    EXPECT_EQ(Value(2, 2), "192.168.0.7");
    EXPECT_TRUE(Changed(2, 2));
    EXPECT_EQ(SetParamText(1, ""), 0);
    EXPECT_EQ(Value(2, 1), "");  // empty, not null
    // 8 is one past group 2's rows 0 to 7.
    EXPECT_EQ(SetParamText(8, "x"), -1);
    EXPECT_EQ(SetParamText(-1, "x"), -1);
    EXPECT_EQ(SetParamWideText(8, u"x"), -1);
}

TEST_F(ParamTableTest, WideTextIsStoredAsUtf8OrRefusedWhole) {
    // 99 characters are accepted and 100 refused. The 99 emoji take 198 UTF-16 units and are still
    // accepted, so the limit counts characters, not units.
    const std::u16string ninetyNine(99, u'a');
    const std::u16string hundred(100, u'a');
    std::u16string emojis;  // 99 characters, 198 UTF-16 units
    for (int i = 0; i < 99; ++i) emojis += u"\U0001F600";
    std::string emojisUtf8;
    // Each U+1F600 becomes four UTF-8 bytes, 396 bytes in all.
    for (int i = 0; i < 99; ++i) emojisUtf8 += "\xF0\x9F\x98\x80";

    struct Case {
        const char* name;
        std::u16string text;
        std::optional<std::string> stored;  // nothing: refused
    };
    // Unpaired surrogates and any CR or LF make the whole text refused, not truncated or repaired.
    const Case cases[] = {
        {"ascii", u"MyNet", "MyNet"},
        {"empty", u"", ""},
        {"two-byte", u"Caf\u00e9", "Caf\xC3\xA9"},
        {"three-byte", u"\u20AC5", "\xE2\x82\xAC" "5"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"99 characters", ninetyNine, std::string(99, 'a')},
        {"99 characters beyond the basic plane", emojis, emojisUtf8},
        {"100 characters", hundred, std::nullopt},
        {"lone high surrogate", std::u16string(u"ab") + char16_t(0xD83D), std::nullopt},
        {"high surrogate before a letter", std::u16string(1, char16_t(0xD83D)) + u"a", std::nullopt},
        {"lone low surrogate", std::u16string(1, char16_t(0xDE00)), std::nullopt},
        {"carriage return", u"net\rset CONFIGURE", std::nullopt},
        {"line feed", u"net\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case so every case starts from an unmarked row.
        ResetParamTable();
        // The planted value shows whether a refused case left the row unchanged.
        ParamAt(2, 1)->value = "keep";
        int result = SetParamWideText(1, c.text.c_str());
        if (c.stored) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Value(2, 1), *c.stored);
            EXPECT_TRUE(Changed(2, 1));
        } else {
            // A refused text leaves the old password and its mark as they were.
            EXPECT_EQ(result, -1);
            EXPECT_EQ(Value(2, 1), "keep");
            EXPECT_FALSE(Changed(2, 1));
        }
    }
}

TEST_F(ParamTableTest, ChangeMarkStaysUntilReset) {
    SetParamInt(3, 0, 115200);
    // Assigning the value directly does not clear PF_CHANGED.
    ParamAt(3, 0)->value = "9600";  // as a later Load would replace the value
    EXPECT_TRUE(Changed(3, 0));
    // A refused setter call leaves other rows' marks alone.
    EXPECT_EQ(SetParamText(0, nullptr), -1);
    EXPECT_TRUE(Changed(3, 0));
    ResetParamTable();
    EXPECT_FALSE(Changed(3, 0));
    EXPECT_FALSE(Value(3, 0).has_value());
    // Reset restores the tabled flags and drops the mark and the value.
    EXPECT_EQ(ParamAt(3, 0)->flags, PF_READ | PF_WRITE);
    EXPECT_EQ(ParamAt(0, 0)->flags, PF_READ);
}

}  // namespace
