// The field table: one row per parameter with what the pages, Save's check and the command line
// know about it, in the parameter table's order.
#include <gtest/gtest.h>

#include <set>

#include "config/FieldTable.h"
#include "config/ReadBack.h"

using namespace config;

namespace {

// Walks the rows by index and checks that the field at each index points back at the same
// parameter-table row, has its key, and is the very object FieldAt and FindField return. It also
// checks that labels are unique, that writable mirrors the PF_WRITE flag, and that the section
// indexes kSections.
TEST(FieldTable, FollowsTheParameterTable) {
    std::set<std::string> labels;
    // ASSERT ends the test on a size mismatch, so the loop below never indexes past the end of
    // Fields().
    ASSERT_EQ(Fields().size(), static_cast<size_t>(kParamRowCount));
    for (int i = 0; i < kParamRowCount; ++i) {
        const FieldInfo& f = Fields()[static_cast<size_t>(i)];
        SCOPED_TRACE(f.key);
        EXPECT_EQ(f.at, ParamAddressAt(i));
        EXPECT_STREQ(f.key, ParamAt(f.at.group, f.at.row)->key);
        // Compares addresses, so both lookups must hand back references into the one table, not
        // copies.
        EXPECT_EQ(&FieldAt(f.at), &f);
        EXPECT_EQ(FindField(f.key), &f);
        // set::insert reports false in .second when the label is already present, so a second
        // field with the same label fails here.
        EXPECT_TRUE(labels.insert(f.label).second) << "labels name one field each";
        EXPECT_EQ(f.writable, (ParamAt(f.at.group, f.at.row)->flags & PF_WRITE) != 0);
        EXPECT_LT(f.section, static_cast<int>(kSections.size()));
    }
    EXPECT_EQ(FindField("NOSUCHKEY"), nullptr);
    // The last table row is PORT 5, so its index is kParamRowCount - 1.
    EXPECT_EQ(ParamIndex(FindField("PORT 5")->at), kParamRowCount - 1);
    EXPECT_STREQ(FindField("PORT 3")->label, "Port 3 TCP port");
    EXPECT_STREQ(FindField("PORTII stopbits")->label, "Port II stop bits");
    // The four rows no page writes.
    for (const char* key : {"SERIALN", "FWVERSION", "MOUNTTYPE", "MOUNTERR"})
        EXPECT_FALSE(FindField(key)->writable && FindField(key)->onPage) << key;
}

// Load turns a value into the entry its list shows; Save writes the entry's value; with no entry
// selected Save has nothing to write and the row stays as it was.
TEST(FieldTable, ListEntries) {
    // Each case pairs a stored value with the list entry Load selects, the value Save writes back
    // for that entry, and the meaning the page shows. For example, DHCP "2" and "4" both select
    // entry 2, and that entry writes 4.
    const struct {
        const char* key;
        const char* value;
        int entry;            // -1: no entry
        const char* written;  // what Save writes for that entry (nullptr: nothing)
        const char* meaning;
    } cases[] = {
        {"AZRATESIGN", "-1", 0, "-1", "-1"},
        {"AZRATESIGN", " 1", 1, "1", "1"},
        {"AZRATESIGN", "5", 1, "1", "1"},
        {"DHCP", "0", 0, "0", "DHCP Disabled"},
        {"DHCP", "1", 1, "1", "DHCP Enabled"},
        {"DHCP", "2", 2, "4", "DHCP Access Point"},
        {"DHCP", "4", 2, "4", "DHCP Access Point"},
        {"DHCP", "3", -1, nullptr, ""},
        {"DHCP", "-1", -1, nullptr, ""},
        {"NTYPE", "0", 0, "1", "Infrastracture"},
        {"NTYPE", "1", 0, "1", "Infrastracture"},
        {"NTYPE", "4", 1, "4", "Ad-hoc"},
        {"NTYPE", "7", 2, "7", "Access Point"},
        {"NTYPE", "9", -1, nullptr, ""},
        {"PORTI baudrate", "38400", 2, "38400", ""},
        {"PORTI baudrate", "9600", 0, "9600", ""},
        {"PORTI baudrate", "1", 1, "19200", ""},  // the first entry beginning with "1" after the first
        {"PORTI baudrate", "38400 ", -1, nullptr, ""},
        {"PORTI baudrate", "", -1, nullptr, ""},
        {"USB databits", "9", 1, "9", ""},
        {"PORTII stopbits", "2", 1, "2", ""},
        {"PORTI parity", "2", 2, "2", "Even"},
        {"PORTI parity", "7", -1, nullptr, ""},
        {"USB protocol", "3", 3, "3", "SkyTracker"},
        {"PORTCONNECT 0", "0", 0, "0", "Quendals"},
        {"PORTCONNECT 5", "9", 9, "9", "Stellarium"},
        {"PORTCONNECT 2", "12", -1, nullptr, ""},
        {"MOUNTTYPE", "1", 1, "1", "Equatorial"},
    };
    // For each case, EntryOf, ValueOfEntry and Meaning must agree with the row.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " \"" + c.value + "\"");
        const FieldInfo& f = *FindField(c.key);
        EXPECT_EQ(EntryOf(f, c.value), c.entry);
        // Cases with entry -1 expect nothing back, so an unselected list gives Save no value.
        std::optional<int32_t> written = ValueOfEntry(f, c.entry);
        EXPECT_EQ(written.has_value(), c.written != nullptr);
        if (written && c.written) {
            // to_string gives the plain decimal form, such as "19200" or "-1", with no padding.
            EXPECT_EQ(std::to_string(*written), c.written);
        }
        // Meaning is empty for lists whose entries carry no names, such as baud rates, and for
        // values that select no entry.
        EXPECT_EQ(Meaning(f, c.value), c.meaning);
    }
    // Index 3 selects no parity entry, so no value comes back.
    EXPECT_EQ(ValueOfEntry(*FindField("PORTI parity"), 3), std::nullopt);
    // CHANNEL has no list, so every value gives -1.
    EXPECT_EQ(EntryOf(*FindField("CHANNEL"), "3"), -1) << "a field without a list has no entries";
}

TEST(FieldTable, WhatTheUnitCanBeSent) {
    // 33 bytes is one past the 32-byte limit the SSID cases check.
    const std::string longSsid(33, 's');
    const struct {
        const char* key;
        std::string value;
        // Only a part of the message is given, so the wording around it can change without
        // breaking the test.
        const char* problem;  // nullptr: accepted; else a part of the message
    } cases[] = {
        {"SERIALN", "VT-1", "SERIALN is read-only"},
        {"AZENCRES", "128", nullptr},
        {"AZENCRES", "2147483648", nullptr},
        {"AZENCRES", "127", "AZENCRES takes a whole number from 128 to 2147483648"},
        {"AZENCRES", "12x", "whole number"},
        {"ALTENCRES", "-2147483648", nullptr},  // 2^31 as Save writes it
        {"ALTENCRES", "-2147483647", "from 128 to 2147483648"},
        {"ALTENCRES", "-4294967296", "from 128 to 2147483648"},
        {"PORT 3", "65535", nullptr},
        {"PORT 3", "65536", "from 128 to 65535"},
        {"PORT 3", "-1", "from 128 to 65535"},
        {"CHANNEL", "14", nullptr},
        {"CHANNEL", "+3", "whole number"},
        {"TRANSPOWER", "13", "from 0 to 12"},
        {"SSID", std::string(32, 's'), nullptr},
        {"SSID", longSsid, "at most 32 bytes"},
        {"SSID", "Caf\xC3\xA9", nullptr},
        {"SSID", "a\rb", "cannot contain line breaks"},
        {"PASSWORD", std::string(99, 'p'), nullptr},
        {"PASSWORD", std::string(100, 'p'), "at most 99 characters"},
        {"MOUNTERR", "0.1,0.2,0.3", nullptr},
        {"MOUNTERR", std::string(120, '1'), "bytes long"},
        {"IPADDRESS", "192.168.1.20", nullptr},
        {"IPMASK", "255.255.255.0", nullptr},
        {"IPADDRESS", "192.168.1", "dotted IPv4 address"},
        {"IPADDRESS", "192.168.001.020", "dotted IPv4 address"},
        {"AZRATESIGN", "-1", nullptr},
        {"AZRATESIGN", " 1", nullptr},
        {"AZRATESIGN", "0", "-1 (-1), 1 (1)"},
        {"DHCP", "4", nullptr},
        {"DHCP", "2", "0 (DHCP Disabled), 1 (DHCP Enabled), 4 (DHCP Access Point)"},
        {"NTYPE", "0", nullptr},
        {"NTYPE", "5", "1 (Infrastracture), 4 (Ad-hoc), 7 (Access Point)"},
        {"PORTI baudrate", "115200", nullptr},
        {"PORTI baudrate", "4800", "9600, 19200, 38400, 57600, 115200, 230400"},
        {"USB protocol", "3", nullptr},
        {"USB protocol", "4", "0 (Quendal), 1 (SkyCommander)"},
        {"PORTCONNECT 1", "9", nullptr},
        {"PORTCONNECT 1", "10", "9 (Stellarium)"},
    };
    // For each case, CheckValue returns nullopt when the unit would accept the text, and a message
    // otherwise.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " \"" + c.value + "\"");
        std::optional<std::string> problem = CheckValue(*FindField(c.key), c.value);
        if (!c.problem) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            ASSERT_TRUE(problem.has_value());
            // find returns npos when the expected part is absent, and the full message is printed
            // then.
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

// Save compares what it wrote with what the unit kept by what the page would show.
TEST(FieldTable, SameValueAndItsDescription) {
    // The sent and held texts count as the same when the page would show them alike. " 1" and "1"
    // give the same sign, NTYPE 0 and 1 select the same entry, and "04033" equals "4033" as a
    // port. SSID bytes that differ do not match even when the letters do, and a missing held value
    // never matches.
    const struct {
        const char* key;
        std::optional<std::string> sent, held;
        bool same;
    } cases[] = {
        {"AZRATESIGN", "1", " 1", true},
        {"AZRATESIGN", "1", "-1", false},
        {"NTYPE", "1", "0", true},
        {"NTYPE", "9", "9", true},
        {"NTYPE", "9", "8", false},
        {"DHCP", "4", "2", true},
        {"PORT 3", "4033", "04033", true},
        {"PORT 3", "1000", "4033", false},
        {"IPADDRESS", "10.0.0.1", "10.0.0.1", true},
        {"IPADDRESS", "10.0.0.1", "10.0.0.2", false},
        {"SSID", "Caf\xE9", "Caf\xC3\xA9", false},  // the same letters, other bytes
        {"SSID", "", std::nullopt, false},
        {"PORTI baudrate", "9600", "9600", true},
        {"PORTI baudrate", "4800", "4800", true},
        {"PORTI baudrate", "4800", "2400", false},
    };
    // For each case, SameValue must give the expected result for the field's sent and held texts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SameValue(*FindField(c.key), c.sent, c.held), c.same);
    }

    // A RowMismatch holds the row's address, the text sent and the text the unit holds.
    const RowMismatch port{FindField("PORT 3")->at, "1000", "4033"};
    // A plain number is shown as it was stored.
    EXPECT_EQ(DescribeMismatch(port), "Port 3 TCP port: sent 1000, the unit keeps 4033");
    const RowMismatch ntype{FindField("NTYPE")->at, "7", "1"};
    // A list field adds the meaning of each value in parentheses. "1" shows as Infrastracture, the
    // name of the entry that NTYPE "1" selects in ListEntries.
    EXPECT_EQ(DescribeMismatch(ntype), "Network type: sent 7 (Access Point), the unit keeps 1 (Infrastracture)");
    const RowMismatch ssid{FindField("SSID")->at, "Caf\xE9", std::nullopt};
    // A text field is quoted and shown as UTF-8, so the Windows-1252 byte E9 reads as é. A missing
    // held value reads "nothing".
    EXPECT_EQ(DescribeMismatch(ssid), "SSID: sent \"Café\", the unit keeps nothing");
    const RowMismatch sign{FindField("ALTRATESIGN")->at, "-1", " 1"};
    // The held " 1" is shown as 1, without its leading space.
    EXPECT_EQ(DescribeMismatch(sign), "Dec/Alt drive sign: sent -1, the unit keeps 1");
}

TEST(FieldTable, ComparingWrittenRows) {
    // Only two slots are filled, so the SSID row has no held value.
    ParamValues held;
    held[static_cast<size_t>(ParamIndex(FindField("PORT 3")->at))] = "4033";
    held[static_cast<size_t>(ParamIndex(FindField("AZRATESIGN")->at))] = " 1";
    // AZRATESIGN "1" against the held " 1" counts as the same, so only PORT 3 and SSID should
    // mismatch.
    const std::vector<RowValue> written = {
        {FindField("AZRATESIGN")->at, "1"},
        {FindField("PORT 3")->at, "1000"},
        {FindField("SSID")->at, "x"},
    };
    // The mismatches come back in the order of the written rows.
    const std::vector<RowMismatch> m = CompareWrittenRows(written, held);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].at, FindField("PORT 3")->at);
    EXPECT_EQ(m[0].held, "4033");
    EXPECT_EQ(m[1].at, FindField("SSID")->at);
    // A row the unit holds nothing for is reported with held left empty, not with an empty string.
    EXPECT_EQ(m[1].held, std::nullopt);
}

}  // namespace
