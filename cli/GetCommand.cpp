// get: the raw values of the rows named, as the unit holds them.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>

#include "cli/Cli.h"
#include "cli/Text.h"
#include "cli/UnitLink.h"
#include "config/FieldTable.h"

namespace cli {

namespace {

struct GetOptions {
    std::vector<std::string> keys;
};

// Reads only the rows named. One key prints its raw value alone, for scripts; several print
// KEY=VALUE lines. The JSON object is keyed by field key, so a key named twice prints twice but
// appears once in "values".
void Get(const Context& context, const std::vector<ParamAddress>& rows, const Unit& unit, UnitReport& report) {
    const UnitRead read = ReadRows(unit.address, rows, context.LinkOptions());
    if (!read.ok) return report.Fail(read.error);
    Json values = Json::object();
    for (const ParamAddress at : rows) {
        const config::FieldInfo& field = config::FieldAt(at);
        const std::string& value = *read.values[static_cast<size_t>(ParamIndex(at))];
        // Raw: the bytes as the unit gave them, for scripts.
        report.Line(rows.size() == 1 ? value : std::string(field.key) + "=" + value);
        values[field.key] = JsonValue(value);
    }
    report.json["values"] = std::move(values);
}

}  // namespace

// An exact match wins. Otherwise a field of the same length that matches ignoring case produces a
// hint, so "ssid" suggests "SSID". Failing both, the error points to `vantorctl show`; every
// failure returns null with *error set.
const config::FieldInfo* FindKey(const std::string& key, std::string* error) {
    if (const config::FieldInfo* field = config::FindField(key)) return field;
    for (const config::FieldInfo& field : config::Fields()) {
        const std::string known = field.key;
        if (known.size() == key.size() &&
            std::equal(known.begin(), known.end(), key.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); })) {
            *error = "unknown key \"" + key + "\"; keys are case-sensitive: did you mean \"" + known + "\"?";
            return nullptr;
        }
    }
    *error = "unknown key \"" + key + "\"; `vantorctl show` lists every key";
    return nullptr;
}

void AddGetCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<GetOptions>();
    CLI::App* get = app.add_subcommand("get", "print the raw values of the keys named");
    get->add_option("keys", options->keys, "parameter keys as on the wire, e.g. SSID or \"PORT 3\"")
        ->type_name("KEY")
        ->required();
    get->footer("Example:\n  vantorctl -a 192.168.1.20 get SSID \"PORTI baudrate\"\n"
                "One key prints its value alone; several print KEY=VALUE lines.");
    get->callback([&context, options] {
        context.run = [options](Context& c) {
            std::vector<ParamAddress> rows;
            // Every key is resolved before any unit is contacted. The first unknown key stops the
            // command with the usage status.
            for (const std::string& key : options->keys) {
                std::string error;
                const config::FieldInfo* field = FindKey(key, &error);
                if (!field) return UsageError(error);
                rows.push_back(field->at);
            }
            return RunOnAddressedUnits(c, [&c, &rows](const Unit& unit, UnitReport& report) { Get(c, rows, unit, report); });
        };
    });
}

}  // namespace cli
