// The vantorctl program, run as a user runs it, against stand-in units on loopback.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "cli/RunProgram.h"
#include "config/ConfigFile.h"
#include "config/FieldTable.h"
#include "sim/Unit.h"
#include "support/Loopback.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using testing_support::kVantorctlNoUnitAddress;
using testing_support::kVantorctlSecondUnitAddress;
using testing_support::kVantorctlTestAddress;
using testing_support::ProgramResult;
using Json = nlohmann::ordered_json;

namespace {

// True when `part` occurs anywhere in `text`.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Splits on '\n' and drops a last piece that has no newline after it, so "a\nb" gives only {"a"}.
// The counts used below are therefore counts of complete lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any existing content of the file.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each test gets a temporary directory with a config folder and one unit started at the test
// address. `second` is started only by tests that need it, and the destructor stops whichever
// units exist.
class VantorctlTest : public ::testing::Test {
protected:
    VantorctlTest() {
        testing_support::LoopbackAddress(kVantorctlTestAddress);
        std::filesystem::create_directories(dir.file("config"));
        StartUnit(unit, kVantorctlTestAddress);
    }
    ~VantorctlTest() override {
        if (unit) unit->Stop();
        if (second) second->Stop();
    }

    // Returns void so that `ASSERT_TRUE` can be used: a failed start ends this helper, not the
    // test that called it.
    static void StartUnit(std::unique_ptr<sim::Unit>& u, const char* address, sim::UnitOptions options = {}) {
        u = std::make_unique<sim::Unit>(options);
        ASSERT_TRUE(u->Start(address)) << u->error();
    }

    // vantorctl with the given arguments, a settings store of its own that remembers nothing, and a
    // short time-out.
    ProgramResult Run(std::vector<std::string> args) {
        // The options are put in front so they come before the subcommand; `RunOn` then puts `-a
        // ADDRESS` in front of those.
        args.insert(args.begin(), {"--timeout", "2"});
        return testing_support::RunProgram(VANTORCTL_PROGRAM, args, Environment());
    }
    ProgramResult RunOn(std::vector<std::string> args) {
        args.insert(args.begin(), {"-a", kVantorctlTestAddress});
        return Run(args);
    }
    // Points `XDG_CONFIG_HOME` at an empty config folder and `HOME` at the temporary directory, so
    // the program's stored settings start empty in each test.
    std::map<std::string, std::string> Environment() const {
        return {{"XDG_CONFIG_HOME", dir.file("config")}, {"HOME", dir.path()}};
    }

    // Keeps only the requests that start with "set ", exactly as sent, including the trailing
    // "\r".
    std::vector<std::string> Sets() const {
        std::vector<std::string> sets;
        for (const std::string& r : unit->ConfigRequests())
            if (r.rfind("set ", 0) == 0) sets.push_back(r);
        return sets;
    }
    // A failed backup is recorded with `EXPECT` so the test goes on; the path is returned either
    // way.
    std::string Backup(const std::string& name) {
        const ProgramResult r = RunOn({"backup", "-o", dir.file(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        return dir.file(name);
    }

    testing_support::TempDir dir;
    std::unique_ptr<sim::Unit> unit, second;
};

TEST_F(VantorctlTest, HelpDocumentsExitStatusesAndAnExamplePerCommand) {
    const ProgramResult r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    // The help shows scan with a /24 of a home network as its example (the test only reads the text).
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(vantorctl scan [0-9]+(\.[0-9]+){3}/24\b)")));
    // The help must list the exit statuses 0, 1 and 2 and every global option.
    for (const char* part : {"0  success", "1  a difference", "2  bad usage or a bad file",
                             "-a,--address", "--addresses", "--timeout", "--json", "-j,--jobs"})
        EXPECT_TRUE(Has(r.out, part)) << part;
    // Each command needs both an example line in the main help and an "Example:" section in its
    // own `--help`.
    for (const char* command : {"show", "get", "set", "backup", "diff", "restore", "watch", "stars", "scan"}) {
        EXPECT_TRUE(std::regex_search(r.out, std::regex(std::string("\n  vantorctl .*\\b") + command + "\\b")))
            << "an example of " << command;
        const ProgramResult sub = Run({command, "--help"});
        EXPECT_EQ(sub.status, 0) << command;
        EXPECT_TRUE(Has(sub.out, "Example:\n  vantorctl")) << command;
    }
}

// Every one of these is refused before anything reaches the unit.
TEST_F(VantorctlTest, BadUsageExitsWithTwoAndSendsNothing) {
    WriteText(dir.file("addresses.txt"), "# the club\n127.0.0.30\n\n127.0.0.300  # typo\n");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "A subcommand is required"},
        {{"show"}, "no unit given: name one with -a ADDRESS"},
        {{"-a", "127.0.0.300", "show"}, "\"127.0.0.300\" is no IPv4 address"},
        {{"-a", "vantor.local", "show"}, "is no IPv4 address"},
        {{"--addresses", dir.file("none.txt"), "show"}, "cannot read"},
        {{"--addresses", dir.file("addresses.txt"), "show"}, "addresses.txt, line 4: \"127.0.0.300\""},
        {{"-a", kVantorctlTestAddress, "get"}, "keys is required"},
        {{"-a", kVantorctlTestAddress, "get", "ssid"}, "did you mean \"SSID\""},
        {{"-a", kVantorctlTestAddress, "get", "PORT 9"}, "unknown key \"PORT 9\""},
        {{"-a", kVantorctlTestAddress, "set", "CHANNEL=15"}, "CHANNEL takes a whole number from 0 to 14"},
        {{"-a", kVantorctlTestAddress, "set", "CHANNEL"}, "\"CHANNEL\" is no KEY=VALUE"},
        {{"-a", kVantorctlTestAddress, "set", "SERIALN=VT-1"}, "SERIALN is read-only"},
        {{"-a", kVantorctlTestAddress, "set", "DHCP=3"}, "DHCP takes one of 0 (DHCP Disabled)"},
        {{"-a", kVantorctlTestAddress, "set", "USB baudrate=1200"}, "USB baudrate takes one of 9600"},
        {{"-a", kVantorctlTestAddress, "set", "SSID=" + std::string(33, 's')}, "at most 32 bytes"},
        {{"-a", kVantorctlTestAddress, "set", "IPADDRESS=10.0.0"}, "dotted IPv4 address"},
        {{"-a", kVantorctlTestAddress, "set", "CHANNEL=1", "CHANNEL=2"}, "CHANNEL is given twice"},
        {{"-a", kVantorctlTestAddress, "set", "CHANNEL=3", "PORT 1=99"}, "PORT 1 takes a whole number"},
        {{"-a", kVantorctlTestAddress, "diff", dir.file("none.json")}, "cannot read"},
        {{"-a", kVantorctlTestAddress, "--jobs", "0", "show"}, "jobs"},
        {{"scan"}, "networks is required"},
        // Too large to scan, and loopback all the same should the refusal ever fail.
        {{"scan", "127.0.0.0/8"}, "too many addresses"},
        {{"scan", "127.0.0.0/33"}, "prefix length"},
        {{"scan", "127.0.0/24"}, "is no network"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"-a", kVantorctlTestAddress, "frobnicate", "SSID"}, "unknown command \"frobnicate\""},
    };
    // Each case is a separate run of the program. `shown` joins the arguments only for failure
    // messages.
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        const ProgramResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << shown << r.err;
        EXPECT_TRUE(Has(r.err, c.message)) << shown << "\n" << r.err;
    }
    // This covers the cases that name the test address too; all of them are refused before any
    // connection is made.
    EXPECT_TRUE(unit->ConfigRequests().empty()) << "nothing reached the unit";
}

TEST_F(VantorctlTest, ShowGroupsTheRowsAsThePagesAndSaysWhatCodesMean) {
    // An SSID holding an escape sequence, a routing value that maps to a named port, and a DHCP
    // code with no meaning in the list.
    ASSERT_TRUE(unit->SetValue("SSID", "Sternwarte \x1b[2J"));
    ASSERT_TRUE(unit->SetValue("PORTCONNECT 3", "4"));
    ASSERT_TRUE(unit->SetValue("DHCP", "3"));
    const ProgramResult r = RunOn({"show"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // 43 rows plus the 4 page headings.
    ASSERT_EQ(lines.size(), 43u + 4u) << r.out;
    const struct {
        size_t line;
        const char* text;
    } expected[] = {
        {0, "Info / DSC Parameters"},
        {1, "  SERIALN         Serial number               \"VT-2107-00419\""},
        {7, "  AZRATESIGN      RA/AZ drive sign            \" 1\" \xE2\x80\x94 1"},
        {9, "WiFi Settings"},
        {10, "  SSID            SSID                        \"Sternwarte \\x1B[2J\""},
        {14, "  DHCP            DHCP                        3 \xE2\x80\x94 not in the list"},
        {16, "  NTYPE           Network type                7 \xE2\x80\x94 Access Point"},
        {18, "Port Settings"},
        {19, "  PORTI baudrate  Port I baudrate             9600"},
        {34, "Port Routing"},
        {41, "  PORTCONNECT 3   Port 3 connect to           4 \xE2\x80\x94 Port I"},
        {46, "  PORT 5          Port 5 TCP port             4035"},
    };
    for (const auto& e : expected) EXPECT_EQ(lines[e.line], e.text) << e.line;

    const ProgramResult json = RunOn({"--json", "show"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json doc = Json::parse(json.out);
    EXPECT_EQ(doc["address"], kVantorctlTestAddress);
    EXPECT_EQ(doc["ok"], true);
    ASSERT_EQ(doc["rows"].size(), 43u);
    EXPECT_EQ(doc["rows"][14]["key"], "NTYPE");
    EXPECT_EQ(doc["rows"][14]["meaning"], "Access Point");
    // JSON rows hold the raw bytes, where the text output shows them escaped.
    EXPECT_EQ(doc["rows"][8]["value"], "Sternwarte \x1b[2J") << "JSON carries the bytes; its escaping keeps them harmless";
}

TEST_F(VantorctlTest, GetPrintsRawValues) {
    const struct {
        std::vector<std::string> keys;
        std::string out;
    } cases[] = {
        {{"SSID"}, "Vantor\n"},
        {{"AZRATESIGN"}, " 1\n"},
        {{"PORTI baudrate", "PORT 3", "MOUNTERR"}, "PORTI baudrate=9600\nPORT 3=4033\nMOUNTERR=0.00,0.00,0.00\n"},
    };
    // One key prints the bare value; several keys print KEY=VALUE lines in the order asked. The
    // leading space of " 1" is kept.
    for (const auto& c : cases) {
        std::vector<std::string> args{"get"};
        args.insert(args.end(), c.keys.begin(), c.keys.end());
        const ProgramResult r = RunOn(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // Clears the earlier requests so that only the JSON run's requests are compared.
    unit->ClearRequests();
    const ProgramResult json = RunOn({"--json", "get", "NTYPE", "FWVERSION"});
    EXPECT_EQ(Json::parse(json.out)["values"], (Json{{"NTYPE", "7"}, {"FWVERSION", "2.13.4"}}));
    // Each get request ends in "\r".
    EXPECT_EQ(unit->ConfigRequests(), (std::vector<std::string>{"get NTYPE\r", "get FWVERSION\r"}))
        << "only the rows asked for";
}

TEST_F(VantorctlTest, SetSendsCommitsAndChecksWhatTheUnitKept) {
    // The password value contains " = ", so each argument is split at its first '=' only.
    ProgramResult r = RunOn({"set", "CHANNEL=11", "PORTI baudrate=115200", "PASSWORD=M42 = nebula"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "set 3 values; the unit keeps them all\n");
    EXPECT_EQ(unit->Value("CHANNEL"), "11");
    EXPECT_EQ(unit->Value("PORTI baudrate"), "115200");
    EXPECT_EQ(unit->Value("PASSWORD"), "M42 = nebula") << "a value may hold '='";
    // The sets go out in the order given, followed by one "set CONFIGURE" commit.
    EXPECT_EQ(Sets(), (std::vector<std::string>{"set CHANNEL 11\r", "set PORTI baudrate 115200\r",
                                                "set PASSWORD M42 = nebula\r", "set CONFIGURE\r"}));

    // The field table takes any TCP port from 128; this unit keeps only 1024 and up.
    unit->ClearRequests();
    // 500 passes the field table's check, which allows ports from 128 up, but this unit keeps
    // 4033. The run exits with 1 and lists what was not kept. CHANNEL=3 stays set: nothing is
    // undone.
    r = RunOn({"set", "PORT 3=500", "CHANNEL=3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "not kept: Port 3 TCP port: sent 500, the unit keeps 4033\n");
    EXPECT_TRUE(Has(r.err, "127.0.0.30: the unit did not keep every value sent")) << r.err;
    EXPECT_EQ(unit->Value("CHANNEL"), "3") << "the values it took stay taken";

    unit->ClearRequests();
    r = RunOn({"set", "--dry-run", "NTYPE=4", "CHANNEL=3"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The dry run reads the current values and shows old → new with their meanings, including
    // values that would not change, such as CHANNEL 3 → 3.
    EXPECT_EQ(r.out, "would set NTYPE: 7 \xE2\x80\x94 Access Point \xE2\x86\x92 4 \xE2\x80\x94 Ad-hoc\n"
                     "would set CHANNEL: 3 \xE2\x86\x92 3\n");
    EXPECT_TRUE(Sets().empty()) << "a dry run sends no set";
}

TEST_F(VantorctlTest, BackupChangeDiffRestoreDiff) {
    const std::string file = Backup("unit.json");
    const config::ConfigFileParse saved = config::ReadConfigFile(file);
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(saved.file->value("SERIALN"), "VT-2107-00419");
    EXPECT_EQ(saved.file->address, testing_support::LoopbackAddress(kVantorctlTestAddress));

    ASSERT_TRUE(unit->SetValue("CHANNEL", "11"));
    ASSERT_TRUE(unit->SetValue("SSID", "Other"));
    ASSERT_TRUE(unit->SetValue("PORT 2", "5000"));
    ASSERT_TRUE(unit->SetValue("AZRATESIGN", "1"));  // the same sign, written another way: no difference
    ProgramResult r = RunOn({"diff", file});
    EXPECT_EQ(r.status, 1) << r.err;
    // Each line shows unit → file, and differences make the exit status 1. " 1" and "1" do not
    // count as different. The order is not the order in which the values were changed.
    EXPECT_EQ(r.out, "SSID (SSID): \"Other\" \xE2\x86\x92 \"Vantor\"\n"
                     "Wi-Fi channel (CHANNEL): 11 \xE2\x86\x92 6\n"
                     "Port 2 TCP port (PORT 2): 5000 \xE2\x86\x92 4032\n");

    unit->ClearRequests();
    r = RunOn({"restore", "--dry-run", file});
    EXPECT_EQ(r.status, 0) << r.err;
    // The dry run prints one line for each of the three differing values and sends no set.
    EXPECT_EQ(Lines(r.out).size(), 3u) << r.out;
    EXPECT_TRUE(Sets().empty());

    r = RunOn({"restore", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "restored 3 values; the unit keeps them all\n");
    // Only the three differing values are sent, then the commit.
    EXPECT_EQ(Sets(), (std::vector<std::string>{"set SSID Vantor\r", "set CHANNEL 6\r", "set PORT 2 4032\r",
                                                "set CONFIGURE\r"}))
        << "only what differs";

    r = RunOn({"diff", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "the unit holds the file's values\n");
    r = RunOn({"--json", "diff", file});
    EXPECT_EQ(Json::parse(r.out)["equal"], true);

    unit->ClearRequests();
    r = RunOn({"restore", file});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "nothing to restore: the unit holds the file's values\n");
    // With nothing to restore there is no commit either.
    EXPECT_TRUE(Sets().empty()) << "not even a commit";
}

TEST_F(VantorctlTest, BackupNeverReplacesAFileUnlessForced) {
    const std::string file = Backup("unit.json");
    const std::string before = Contents(file);
    ASSERT_TRUE(unit->SetValue("CHANNEL", "11"));
    ProgramResult r = RunOn({"backup", "-o", file});
    // An existing file gives exit status 2 and keeps its bytes.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "exists; --force replaces it")) << r.err;
    EXPECT_EQ(Contents(file), before);
    r = RunOn({"backup", "--force", "-o", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(config::ReadConfigFile(file).file->value("CHANNEL"), "11");

    // Default names come from the serial number and the time; two in the same second both stay.
    const std::string folder = dir.file("many");
    std::filesystem::create_directory(folder);
    // Two backups into one folder. Within the same second the second file gets "-2". Because '-'
    // sorts before '.', names[0] may be the one with "-2", so the regex allows it.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(RunOn({"backup", "-o", folder}).status, 0);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(vantor-VT-2107-00419-\d{8}T\d{6}Z(-2)?\.json)"))) << names[0];
    // The unit names the file: a serial number can hold no path.
    ASSERT_TRUE(unit->SetValue("SERIALN", "../../etc/x y"));
    r = RunOn({"backup", "-o", folder});
    EXPECT_TRUE(Has(r.out, folder + "/vantor-.._.._etc_x_y-")) << r.out;
}

TEST_F(VantorctlTest, RestoreRefusesAnotherUnitsFileUnlessAsked) {
    const std::string file = Backup("unit.json");
    Json doc = Json::parse(Contents(file));
    // Both places that hold the serial number are changed, and CHANNEL is changed to have
    // something to restore.
    doc["values"]["SERIALN"] = doc["serialNumber"] = "VT-9999-00001";
    doc["values"]["CHANNEL"] = "1";
    WriteText(file, doc.dump(2));

    unit->ClearRequests();
    ProgramResult r = RunOn({"restore", file});
    EXPECT_EQ(r.status, 1);
    // The refusal exits with 1, names both serial numbers and the address the file was saved from,
    // and sends nothing.
    EXPECT_TRUE(Has(r.err, "unit \"VT-9999-00001\" (saved from 127.0.0.30), this is unit \"VT-2107-00419\"")) << r.err;
    EXPECT_TRUE(Has(r.err, "--other-unit")) << r.err;
    EXPECT_TRUE(Sets().empty());

    r = RunOn({"restore", "--other-unit", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(unit->Value("CHANNEL"), "1");
    // Even with `--other-unit` the read-only SERIALN is not written, so the unit keeps its own
    // serial.
    EXPECT_EQ(unit->Value("SERIALN"), "VT-2107-00419");
}

// A file that is not right in any one place is refused whole, before the unit is even asked.
TEST_F(VantorctlTest, CorruptFilesAreRefusedWithNothingSent) {
    // `edited` copies the good backup and applies one change, so each case is broken in exactly
    // one place.
    const Json good = Json::parse(Contents(Backup("unit.json")));
    const auto edited = [&](const std::function<void(Json&)>& change) {
        Json doc = good;
        change(doc);
        return doc.dump(2);
    };
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"bad JSON", good.dump(2).substr(0, 200), "not valid JSON"},
        {"unknown key", edited([](Json& d) { d["values"]["CHANEL"] = "6"; }), "unknown key \"CHANEL\""},
        {"wrong version", edited([](Json& d) { d["version"] = 7; }), "\"version\" is 7"},
        {"out of range", edited([](Json& d) { d["values"]["TRANSPOWER"] = "40"; }), "\"TRANSPOWER\": TRANSPOWER takes"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".json");
        WriteText(path, c.text);
        unit->ClearRequests();
        // restore and diff both check the file the same way: exit status 2, and a message that
        // starts with the file's path.
        for (const char* command : {"restore", "diff"}) {
            const ProgramResult r = RunOn({command, path});
            EXPECT_EQ(r.status, 2) << c.name << " " << command;
            EXPECT_TRUE(Has(r.err, path + ": " + c.message)) << c.name << ": " << r.err;
        }
        // The check happens before any connection, so the unit receives no request at all.
        EXPECT_TRUE(unit->ConfigRequests().empty()) << c.name;
    }
}

TEST_F(VantorctlTest, TextsThatAreNotUtf8SurviveBackupAndRestore) {
    const std::string ssid("Caf\xe9 \x80\x9d", 7), password("\xff\xfe pass", 7);
    ASSERT_TRUE(unit->SetValue("SSID", ssid));
    ASSERT_TRUE(unit->SetValue("PASSWORD", password));
    const std::string file = Backup("unit.json");
    // Text that is not UTF-8 is saved as an object holding the hex of its bytes; here that is the
    // 7 bytes of `ssid`.
    EXPECT_EQ(Json::parse(Contents(file))["values"]["SSID"], (Json{{"hex", "436166e920809d"}}));

    ASSERT_TRUE(unit->SetValue("SSID", "Vantor"));
    // The empty password differs from the saved one, so restore has to write the non-UTF-8 bytes
    // back.
    ASSERT_TRUE(unit->SetValue("PASSWORD", ""));
    const ProgramResult r = RunOn({"restore", file});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(unit->Value("SSID"), ssid);
    EXPECT_EQ(unit->Value("PASSWORD"), password);
    EXPECT_EQ(RunOn({"get", "SSID"}).out, ssid + "\n") << "get prints the bytes as they are";
}

TEST_F(VantorctlTest, ManyUnitsAtOnceWithOneDown) {
    StartUnit(second, kVantorctlSecondUnitAddress);
    ASSERT_TRUE(second->SetValue("SERIALN", "VT-0002"));
    const std::string folder = dir.file("club");
    std::filesystem::create_directory(folder);
    // The list holds the first address twice, a comment, an address where nothing listens followed
    // by trailing spaces, and the second unit.
    WriteText(dir.file("club.txt"), std::string(kVantorctlTestAddress) + "\n# down tonight\n" + kVantorctlNoUnitAddress +
                                        "  \n" + kVantorctlSecondUnitAddress + "\n" + kVantorctlTestAddress + "\n");
    ProgramResult r = Run({"--addresses", dir.file("club.txt"), "--jobs", "3", "backup", "-o", folder});
    EXPECT_EQ(r.status, 1) << "one unit failed";
    const std::vector<std::string> lines = Lines(r.out);
    // One "saved" line per unit that answered, in list order; the duplicate address is saved only
    // once and the failure goes to stderr.
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_TRUE(lines[0].starts_with("127.0.0.30: saved " + folder + "/vantor-VT-2107-00419-")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("127.0.0.33: saved " + folder + "/vantor-VT-0002-")) << lines[1];
    EXPECT_TRUE(Has(r.err, "127.0.0.34: could not connect to the configuration service")) << r.err;
    // Two files: the duplicate address did not produce a second one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << "one file per unit that answered";

    // -o naming one file cannot take several units.
    r = Run({"-a", kVantorctlTestAddress, "-a", kVantorctlSecondUnitAddress, "backup", "-o", dir.file("one.json")});
    // One output file cannot take two units, which is bad usage and gives exit status 2.
    EXPECT_EQ(r.status, 2);

    r = Run({"--json", "-a", kVantorctlTestAddress, "-a", kVantorctlNoUnitAddress, "-a", kVantorctlSecondUnitAddress,
             "get", "SERIALN"});
    EXPECT_EQ(r.status, 1);
    // JSON gives one line per address in the order given; the unit that is down has "ok" false and
    // an "error".
    const std::vector<std::string> json = Lines(r.out);
    ASSERT_EQ(json.size(), 3u) << r.out;
    EXPECT_EQ(Json::parse(json[0])["values"]["SERIALN"], "VT-2107-00419");
    EXPECT_EQ(Json::parse(json[1])["ok"], false);
    EXPECT_TRUE(Json::parse(json[1]).contains("error"));
    EXPECT_EQ(Json::parse(json[2])["address"], kVantorctlSecondUnitAddress);

    r = Run({"-a", kVantorctlTestAddress, "-a", kVantorctlSecondUnitAddress, "set", "CHANNEL=2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(unit->Value("CHANNEL"), "2");
    EXPECT_EQ(second->Value("CHANNEL"), "2");
}

TEST_F(VantorctlTest, WatchShowsCountsAndAngles) {
    // Fixed encoder counts. With 10000 steps, az 2500 gives 2500/10000 × 360 = 90°, and alt 1000
    // gives 36° plus the 90° reference, which is 126°.
    unit->FreezeEncoders(2500, 1000);
    ProgramResult r = RunOn({"watch", "--once", "--steps", "10000", "10000"});
    EXPECT_EQ(r.status, 0) << r.err;
    // With the 90° reference the Align page stores by default, the altitude count 0 reads +90°.
    EXPECT_EQ(r.out, "az        2500  alt        1000  az 90.000\xC2\xB0  alt 126.000\xC2\xB0\n");

    // −10000 steps gives −90° for az 2500, shown as 270°. Zero steps gives no altitude angle, so
    // the value is null.
    r = RunOn({"--json", "watch", "--once", "--steps", "-10000", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json line = Json::parse(r.out);
    EXPECT_EQ(line["azCount"], 2500);
    EXPECT_DOUBLE_EQ(line["azDegrees"].get<double>(), 270.0);
    EXPECT_TRUE(line["altDegrees"].is_null()) << "no angle for steps 0";

    // Without a unit the alignment connection fails with exit status 1.
    r = Run({"-a", kVantorctlNoUnitAddress, "watch", "--once"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "could not connect to the alignment service")) << r.err;
}

TEST_F(VantorctlTest, WatchEndsCleanlyOnCtrlC) {
    unit->FreezeEncoders(100, 200);
    // `watch` runs until interrupted, so it is started with `Program` rather than `RunProgram`.
    testing_support::Program watch(VANTORCTL_PROGRAM, {"-a", kVantorctlTestAddress, "watch"}, Environment());
    ASSERT_TRUE(watch.WaitForOutput("alt", 10s)) << watch.out();
    unit->FreezeEncoders(101, 200);
    // The changed count must produce a new line; the wide space comes from the field width.
    ASSERT_TRUE(watch.WaitForOutput("az         101", 10s)) << "one line per change";
    watch.Signal(SIGINT);
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult r = watch.Wait(10s);
    EXPECT_EQ(r.status, 0) << r.err;
    // After SIGINT the program must end with status 0 within 2 seconds. It printed exactly two
    // lines, one per encoder state, with no repeats while the counts stayed the same.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
}

TEST_F(VantorctlTest, WatchEndsWhenTheUnitGoesAway) {
    unit->FreezeEncoders(100, 200);
    testing_support::Program watch(VANTORCTL_PROGRAM, {"-a", kVantorctlTestAddress, "watch"}, Environment());
    ASSERT_TRUE(watch.WaitForOutput("alt", 10s)) << watch.out();
    unit->Stop();
    // Stopping the unit must end `watch` with status 1 and a lost-connection message, within the
    // 20-second limit.
    const ProgramResult r = watch.Wait(20s);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "127.0.0.30: lost the connection to the alignment service")) << r.err;
}

TEST_F(VantorctlTest, StarsListTheCatalogue) {
    // "lyr" matches the one entry "Vega,Lyr", so case does not matter in the search.
    ProgramResult r = Run({"stars", "lyr"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
    EXPECT_TRUE(std::regex_match(Lines(r.out)[0], std::regex(R"(\d\d  Vega,Lyr .*  RA 279\.\d{6}  Dec 38\.\d{6})")))
        << r.out;
    r = Run({"--json", "stars"});
    // The JSON list has 91 entries, numbered from 0.
    EXPECT_EQ(Lines(r.out).size(), 91u);
    EXPECT_EQ(Json::parse(Lines(r.out)[0])["number"], 0);
    r = Run({"stars", "Nothing like it"});
    // No match is not an error: exit status 0, empty stdout, and a note on stderr.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(Has(r.err, "no star matches"));
}

}  // namespace
