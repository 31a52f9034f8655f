#pragma once
// What every command of vantorctl shares: the global options, the units they address, one report per
// unit and the runner that serves many units at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/ConfigLink.h"
#include "config/FieldTable.h"

namespace CLI {
class App;
}

namespace cli {

using Json = nlohmann::ordered_json;

// Exit statuses, as --help documents them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a difference, or a unit's command failed
inline constexpr int kExitUsage = 2;   // bad usage or a bad file

struct GlobalOptions {
    std::vector<std::string> addresses;  // -a, in the order given
    std::string addressesFile;           // --addresses
    double timeout = 5.0;                // seconds, for connecting and for each reply
    bool json = false;
    int jobs = 8;
};

struct Unit {
    uint32_t address = 0;  // first octet in the top byte
    std::string text;      // dotted
};

// What one unit's command has to say: lines for stdout, messages for stderr, the JSON object of
// --json, and how it went.
struct UnitReport {
    std::vector<std::string> lines;
    std::vector<std::string> messages;
    Json json = Json::object();
    bool failed = false;   // the command did not do what was asked of this unit
    bool differs = false;  // the unit differs from what it was compared with

    void Line(std::string text) { lines.push_back(std::move(text)); }
    void Message(std::string text) { messages.push_back(std::move(text)); }
    void Fail(const std::string& why) {
        failed = true;
        messages.push_back(why);
        json["error"] = why;
    }
};

struct Context {
    GlobalOptions global;
    // The chosen command, set while parsing; returns the exit status.
    std::function<int(Context&)> run;

    ConfigLinkOptions LinkOptions() const;
};

// Prints a usage problem ("vantorctl: …") and returns kExitUsage.
int UsageError(const std::string& message);
// Prints a message on stderr.
void Note(const std::string& message);

// The units a command addresses: -a and --addresses, else the address the window remembers. Nothing,
// with *error set, when none is given or one is no address.
std::optional<std::vector<Unit>> ResolveUnits(const GlobalOptions& global, std::string* error);

using UnitJob = std::function<void(const Unit& unit, UnitReport& report)>;
// Runs `job` for every unit, at most global.jobs at a time, and prints each unit's report as a block
// in the order the units were given (lines prefixed by the address when there are several units, or
// one JSON object per line with --json). kExitOk only when every unit succeeded and none differs.
int RunOnUnits(const GlobalOptions& global, const std::vector<Unit>& units, const UnitJob& job);

// Resolves the units and runs `job` on them; kExitUsage when they cannot be resolved.
int RunOnAddressedUnits(const Context& context, const UnitJob& job);

// The field with this key, or nothing with a usage message in *error (naming the right spelling when
// only the case is wrong).
const config::FieldInfo* FindKey(const std::string& key, std::string* error);

// The commands, one file each.
void AddShowCommand(CLI::App& app, Context& context);
void AddGetCommand(CLI::App& app, Context& context);
void AddSetCommand(CLI::App& app, Context& context);
void AddBackupCommand(CLI::App& app, Context& context);
void AddDiffCommand(CLI::App& app, Context& context);
void AddRestoreCommand(CLI::App& app, Context& context);
void AddWatchCommand(CLI::App& app, Context& context);
void AddStarsCommand(CLI::App& app, Context& context);
void AddScanCommand(CLI::App& app, Context& context);

}  // namespace cli
