// The configuration file: byte-exact values, what the reader refuses and why, writing without
// overwriting, and which rows a restore sends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dirent.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "config/ConfigFile.h"
#include "config/FieldTable.h"
#include "support/TempDir.h"

using namespace config;
using Json = nlohmann::ordered_json;

namespace {

// Turns a row key into its flat position in a ParamValues array, so the tests can address rows by
// name rather than by group and row numbers.
size_t At(const char* key) { return static_cast<size_t>(ParamIndex(Field(key).at)); }

// What the stand-in unit holds when new, as a file.
ConfigFile SampleFile() {
    // Sets 16 listed rows, 5 settings for each of 3 ports and 2 rows for each of 6 connections: 16
    // + 15 + 12 = 43 rows, one value each.
    ConfigFile file;
    // Stored with the first octet in the most significant byte, which is why the writer renders it
    // as the dotted text checked below.
    file.address = 0xC0A80114;  // 192.168.1.20
    file.saved = "2025-03-01T21:07:33Z";
    // Includes values the reader must take as the unit writes them: a sign with a leading blank,
    // the lowest 32-bit integer, and a password whose quote and backslash must survive JSON
    // escaping.
    const std::pair<const char*, const char*> rows[] = {
        {"SERIALN", "VT-2107-00419"}, {"FWVERSION", "2.13.4"}, {"AZENCRES", "8192"}, {"ALTENCRES", "-2147483648"},
        {"MOUNTTYPE", "0"}, {"MOUNTERR", "0.00,0.00,0.00"}, {"AZRATESIGN", " 1"}, {"ALTRATESIGN", "-1"},
        {"SSID", "Vantor"}, {"PASSWORD", "a \"quoted\" \\ pass"}, {"IPADDRESS", "169.254.1.1"},
        {"IPMASK", "255.255.0.0"}, {"DHCP", "4"}, {"CHANNEL", "6"}, {"NTYPE", "7"}, {"TRANSPOWER", "12"},
    };
    // The bindings copy two pointers, and assigning a C string fills the optional row value.
    for (auto [key, value] : rows) file.values[At(key)] = value;
    // Each port key is the port name, a blank, then the setting, so the three ports share one set
    // of five settings.
    for (const char* port : {"PORTI", "PORTII", "USB"}) {
        const std::string p = port;
        file.values[At((p + " baudrate").c_str())] = "9600";
        file.values[At((p + " databits").c_str())] = "8";
        file.values[At((p + " stopbits").c_str())] = "1";
        file.values[At((p + " parity").c_str())] = "0";
        file.values[At((p + " protocol").c_str())] = "1";
    }
    // PORT values run from 4030 to 4035, and the keys stop at 5, which is why the refusal test
    // uses "PORT 6" as an unknown row.
    for (int n = 0; n < 6; ++n) {
        file.values[At(("PORTCONNECT " + std::to_string(n)).c_str())] = std::to_string(n);
        file.values[At(("PORT " + std::to_string(n)).c_str())] = std::to_string(4030 + n);
    }
    return file;
}

TEST(ConfigFile, KeepsEveryValueByteForByte) {
    ConfigFile file = SampleFile();
    // Windows-1252 and broken UTF-8 of every kind an 8-bit client could leave, and UTF-8 proper.
    file.values[At("SSID")] = std::string("Caf\xe9 \x80", 6);
    file.values[At("PASSWORD")] = std::string("\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82", 11);
    file.values[At("MOUNTERR")] = "Sternwarte \xe2\x98\x85 \xf0\x9f\x94\xad";
    // A reset row is one the window never learned; it must be written as JSON null, both in the
    // values and in the readable firmware copy.
    file.values[At("FWVERSION")].reset();
    file.values[At("SERIALN")] = std::string("SN\xff", 3);

    // ordered_json keeps keys in the order the writer emitted them, which the check on the first
    // key relies on.
    const std::string text = FormatConfigFile(file);
    const Json doc = Json::parse(text);
    EXPECT_EQ(doc["format"], "vantor-configuration");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["address"], "192.168.1.20");
    EXPECT_EQ(doc["saved"], "2025-03-01T21:07:33Z");
    EXPECT_EQ(doc["values"]["SSID"], (Json{{"hex", "436166e92080"}})) << "not UTF-8: its bytes in hex";
    EXPECT_EQ(doc["values"]["MOUNTERR"], "Sternwarte \xe2\x98\x85 \xf0\x9f\x94\xad") << "UTF-8 stays readable";
    EXPECT_TRUE(doc["values"]["FWVERSION"].is_null());
    EXPECT_TRUE(doc["firmwareVersion"].is_null());
    EXPECT_EQ(doc["serialNumber"], "SN\xc3\xbf") << "the readable copy decodes Windows-1252";
    // Alphabetical order would start with "ALTENCRES"; "SERIALN" first shows the rows follow the
    // field table.
    EXPECT_EQ(doc["values"].begin().key(), "SERIALN") << "rows in table order";

    // The round trip must restore every byte, including the rows written as hex and the null row,
    // so the whole values array compares equal.
    const ConfigFileParse back = ParseConfigFile(text);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.file->values, file.values);
    EXPECT_EQ(back.file->address, file.address);
    EXPECT_EQ(back.file->saved, file.saved);
}

// Twenty characters is "YYYY-MM-DDTHH:MM:SSZ": a 4-digit year, five 2-digit parts, two dashes, two
// colons, the T and the Z. Parsing it also shows the reader accepts what the clock helper
// produces.
TEST(ConfigFile, TimestampIsUtcIso8601) {
    const std::string now = UtcTimestamp();
    ConfigFile file = SampleFile();
    file.saved = now;
    EXPECT_TRUE(ParseConfigFile(FormatConfigFile(file)).ok()) << now;
    EXPECT_EQ(now.size(), 20u);
    EXPECT_EQ(now.back(), 'Z');
}

// Each case spoils a good document in one way; the reader must refuse it and say where.
TEST(ConfigFile, RefusesWhatIsNoGoodFileNamingTheKey) {
    // Every edited case starts from this same text, so each one differs from a file the reader
    // accepts in one change only.
    const std::string good = FormatConfigFile(SampleFile());
    const auto edit = [&](const std::function<void(Json&)>& change) {
        Json doc = Json::parse(good);
        change(doc);
        return doc.dump(2);
    };
    // Cases that a Json value cannot hold, such as an empty text, a cut-off document, invalid
    // bytes or a repeated key, are given as raw text instead of going through edit.
    const struct {
        const char* name;
        std::string text;
        const char* expected;  // a part of the error
    } cases[] = {
        {"empty", "", "not valid JSON"},
        {"truncated", good.substr(0, good.size() / 2), "not valid JSON"},
        {"not UTF-8", "{\"format\": \"\xff\"}", "not valid JSON"},
        {"an array", "[1, 2]", "no JSON object"},
        {"another format", edit([](Json& d) { d["format"] = "other"; }), "\"format\" must be"},
        {"no format", edit([](Json& d) { d.erase("format"); }), "\"format\" must be"},
        {"a later version", edit([](Json& d) { d["version"] = 2; }), "\"version\" is 2"},
        {"version as text", edit([](Json& d) { d["version"] = "1"; }), "\"version\" must be a whole number"},
        {"unknown key", edit([](Json& d) { d["comment"] = "x"; }), "unknown key \"comment\""},
        {"no saved time", edit([](Json& d) { d.erase("saved"); }), "\"saved\" is missing"},
        {"no values", edit([](Json& d) { d.erase("values"); }), "\"values\" is missing"},
        {"values not an object", edit([](Json& d) { d["values"] = Json::array(); }), "\"values\" must be"},
        {"unknown row", edit([](Json& d) { d["values"]["PORT 6"] = "4036"; }), "unknown key \"PORT 6\""},
        {"key in wrong case", edit([](Json& d) { d["values"]["ssid"] = "x"; }), "unknown key \"ssid\""},
        {"missing row", edit([](Json& d) { d["values"].erase("PORTII parity"); }), "\"PORTII parity\" is missing"},
        {"out of range", edit([](Json& d) { d["values"]["PORT 3"] = "70000"; }), "\"PORT 3\": PORT 3 takes"},
        {"not a number", edit([](Json& d) { d["values"]["AZENCRES"] = "8k"; }), "\"AZENCRES\": AZENCRES takes"},
        {"not in the list", edit([](Json& d) { d["values"]["DHCP"] = "3"; }), "\"DHCP\": DHCP takes one of"},
        {"no such baud rate", edit([](Json& d) { d["values"]["USB baudrate"] = "1200"; }), "\"USB baudrate\""},
        {"a bad address", edit([](Json& d) { d["values"]["IPMASK"] = "255.255.0"; }), "\"IPMASK\""},
        {"SSID too long", edit([](Json& d) { d["values"]["SSID"] = std::string(33, 'x'); }), "\"SSID\": The SSID"},
        {"line break in a text", edit([](Json& d) { d["values"]["PASSWORD"] = "a\nb"; }), "\"PASSWORD\""},
        {"line break in a read-only row", edit([](Json& d) { d["values"]["SERIALN"] = "a\rb"; d["serialNumber"] = "a\rb"; }),
         "\"SERIALN\""},
        {"a number as value", edit([](Json& d) { d["values"]["CHANNEL"] = 6; }), "\"CHANNEL\": a value must be"},
        {"odd hex", edit([](Json& d) { d["values"]["SSID"] = {{"hex", "abc"}}; }), "\"SSID\": the hex text"},
        {"no hex digit", edit([](Json& d) { d["values"]["SSID"] = {{"hex", "zz"}}; }), "\"SSID\": the hex text"},
        {"hex with more", edit([](Json& d) { d["values"]["SSID"] = {{"hex", "41"}, {"x", 1}}; }), "\"SSID\""},
        {"serial number copy differs", edit([](Json& d) { d["serialNumber"] = "VT-0000"; }), "\"serialNumber\" does not match"},
        {"firmware copy missing", edit([](Json& d) { d["firmwareVersion"] = nullptr; }), "\"firmwareVersion\" does not match"},
        {"address not dotted", edit([](Json& d) { d["address"] = "vantor.local"; }), "\"address\" must be"},
        {"address with a zero", edit([](Json& d) { d["address"] = "192.168.001.20"; }), "\"address\" must be"},
        {"a time that is no time", edit([](Json& d) { d["saved"] = "2025-13-01T21:07:33Z"; }), "\"saved\" must be"},
        {"a local time", edit([](Json& d) { d["saved"] = "2025-03-01T21:07:33+01:00"; }), "\"saved\" must be"},
        {"a row twice", "{\"values\": {\"SSID\": \"a\", \"SSID\": \"b\"}}", "\"SSID\" appears twice"},
    };
    // Only a part of the error must appear, so the reader is free to add context around the key it
    // names.
    for (const auto& c : cases) {
        const ConfigFileParse result = ParseConfigFile(c.text);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_NE(result.error.find(c.expected), std::string::npos) << c.name << ": " << result.error;
    }
}

// A value only the field table refuses, which the unit may still hold, must not reach a file a
// reader accepts; values the unit writes its own way must.
TEST(ConfigFile, AcceptsValuesAsTheUnitWritesThem) {
    // Each value is one the field table alone might refuse. 2147483648 is one above the largest
    // 32-bit signed integer, yet it must still pass.
    const std::pair<const char*, const char*> cases[] = {
        {"AZRATESIGN", " 1"}, {"AZRATESIGN", "1"}, {"NTYPE", "0"}, {"NTYPE", "1"}, {"PASSWORD", ""},
        {"MOUNTERR", ""}, {"ALTENCRES", "2147483648"},
    };
    // A fresh sample for each case keeps every other row valid, so a failure points at this one
    // value.
    for (auto [key, value] : cases) {
        ConfigFile file = SampleFile();
        file.values[At(key)] = value;
        const ConfigFileParse result = ParseConfigFile(FormatConfigFile(file));
        EXPECT_TRUE(result.ok()) << key << "=\"" << value << "\": " << result.error;
    }
    ConfigFile unknown = SampleFile();
    // With every row reset, each value and both readable copies are written as null, and the
    // reader must still accept the file.
    for (auto& value : unknown.values) value.reset();
    EXPECT_TRUE(ParseConfigFile(FormatConfigFile(unknown)).ok()) << "a window that never loaded knows no row";
}

TEST(ConfigFile, ReadsFilesAndSaysWhichOne) {
    testing_support::TempDir dir;
    const std::string good = dir.file("good.json"), bad = dir.file("bad.json");
    std::string error;
    ASSERT_EQ(WriteFileAtomically(good, FormatConfigFile(SampleFile()), false, &error), FileWrite::Written) << error;
    ASSERT_EQ(WriteFileAtomically(bad, "{", false, &error), FileWrite::Written) << error;
    EXPECT_TRUE(ReadConfigFile(good).ok());
    // rfind with position 0 tests for a prefix: the error must begin with the file's path.
    EXPECT_EQ(ReadConfigFile(bad).error.rfind(bad + ": not valid JSON", 0), 0u) << ReadConfigFile(bad).error;
    EXPECT_EQ(ReadConfigFile(dir.file("none.json")).error.rfind("cannot read " + dir.file("none.json"), 0), 0u);
    // A directory path must fail as well, even though it exists and can be opened.
    EXPECT_FALSE(ReadConfigFile(dir.path()).ok()) << "a folder is no file";
    // One byte over the limit. Whitespace alone would also be invalid JSON, so getting "too large"
    // shows the size is checked before parsing.
    std::ofstream(dir.file("huge.json")) << std::string(kMaxConfigFileBytes + 1, ' ');
    EXPECT_NE(ReadConfigFile(dir.file("huge.json")).error.find("too large"), std::string::npos);
}

// Lists the names in a folder, leaving out "." and "..". readdir gives no order, so callers
// compare it only when one entry is expected.
std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    while (dirent* e = ::readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(dir);
    return names;
}

// Reads the whole file into a string, including any bytes after the text.
std::string Contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ConfigFile, WritesWholeFilesAndOverwritesOnlyWhenTold) {
    testing_support::TempDir dir;
    const std::string path = dir.file("unit.json");
    std::string error;
    ASSERT_EQ(WriteFileAtomically(path, "first", false, &error), FileWrite::Written) << error;
    // Without the overwrite flag, an existing path yields Exists rather than Failed, and the bytes
    // on disk stay as they were.
    EXPECT_EQ(WriteFileAtomically(path, "second", false, &error), FileWrite::Exists);
    EXPECT_EQ(Contents(path), "first") << "an existing file is left as it was";
    ASSERT_EQ(WriteFileAtomically(path, "third", true, &error), FileWrite::Written) << error;
    EXPECT_EQ(Contents(path), "third");
    // Only the target name remains after two writes, so nothing written on the way is left behind.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"unit.json"}) << "no temporary file stays";
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits; 0600 means read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds the Wi-Fi password";
    // A missing parent folder gives Failed, and the error quotes the path so the user can see
    // which folder is missing.
    EXPECT_EQ(WriteFileAtomically(dir.file("no/such/folder.json"), "x", false, &error), FileWrite::Failed);
    EXPECT_NE(error.find("no/such"), std::string::npos) << error;
}

TEST(ConfigFile, DifferingRowsAreWhatTheUnitWouldShowOtherwise) {
    const ConfigFile file = SampleFile();
    // A copy of the wanted values differs nowhere, so no row is listed.
    ParamValues unit = file.values;
    EXPECT_TRUE(DifferingRows(unit, file.values).empty());

    // " 1" and "1" are the same sign, so this row is not listed.
    unit[At("AZRATESIGN")] = "1";        // the same sign written another way
    // The same value the file holds, so it is not listed either.
    unit[At("NTYPE")] = "7";
    unit[At("SERIALN")] = "VT-0000";     // read-only: never sent
    unit[At("FWVERSION")] = "9.9";
    // 5000 against the sample's 4032 for PORT 2, so this row is listed.
    unit[At("PORT 2")] = "5000";
    unit[At("SSID")] = "vantor";         // texts compare byte for byte
    unit[At("MOUNTERR")] = "1,2,3";      // no page shows it, but the unit takes it
    ParamValues wanted = file.values;
    wanted[At("CHANNEL")].reset();       // a row the file does not know is left alone
    unit[At("CHANNEL")] = "11";
    // The result comes back in table order, so MOUNTERR comes before SSID and PORT 2 whatever
    // order the changes were made in.
    const std::vector<ParamAddress> rows = DifferingRows(unit, wanted);
    std::vector<std::string> keys;
    // Mapping addresses back to keys lets the expectation name rows as the file does.
    for (ParamAddress at : rows) keys.push_back(FieldAt(at).key);
    EXPECT_EQ(keys, (std::vector<std::string>{"MOUNTERR", "SSID", "PORT 2"}));
}

}  // namespace
