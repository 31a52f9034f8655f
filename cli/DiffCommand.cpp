// diff: the writable rows where a unit and a configuration file differ.

#include <CLI/CLI.hpp>

#include "cli/Cli.h"
#include "cli/Text.h"
#include "cli/UnitLink.h"
#include "config/ConfigFile.h"
#include "config/FieldTable.h"

namespace cli {

namespace {

// Reads every row, then reports each row DifferingRows returns as "label (key): unit → file", with
// raw values in the JSON. Setting differs makes RunOnUnits exit with status 1 even though the read
// succeeded.
void Diff(const Context& context, const config::ConfigFile& file, const Unit& unit, UnitReport& report) {
    const UnitRead read = ReadAllRows(unit.address, context.LinkOptions());
    if (!read.ok) return report.Fail(read.error);
    const std::vector<ParamAddress> rows = config::DifferingRows(read.values, file.values);
    Json differences = Json::array();
    for (const ParamAddress at : rows) {
        const config::FieldInfo& field = config::FieldAt(at);
        // The same index addresses both the unit's values and the file's values, so both vectors
        // are laid out by ParamIndex.
        const size_t i = static_cast<size_t>(ParamIndex(at));
        report.Line(std::string(field.label) + " (" + field.key + "): " + ShownValueWithMeaning(field, read.values[i]) +
                    " \xE2\x86\x92 " + ShownValueWithMeaning(field, file.values[i]));
        differences.push_back({{"key", field.key}, {"label", field.label}, {"unit", JsonValue(read.values[i])},
                               {"file", JsonValue(file.values[i])}});
    }
    // An empty list means equal. The JSON carries "equal" and an always-present, possibly empty
    // "differences" array.
    report.differs = !rows.empty();
    if (rows.empty()) report.Line("the unit holds the file's values");
    report.json["equal"] = rows.empty();
    report.json["differences"] = std::move(differences);
}

}  // namespace

void AddDiffCommand(CLI::App& app, Context& context) {
    auto path = std::make_shared<std::string>();
    CLI::App* diff = app.add_subcommand("diff", "list the writable values where each unit and a file differ");
    diff->add_option("file", *path, "a configuration file from backup or from the window")->type_name("FILE")->required();
    diff->footer("Example:\n  vantorctl -a 192.168.1.20 diff vantor-VT-2107-00419-20250301T210733Z.json\n"
                 "Lines read LABEL (KEY): unit \xE2\x86\x92 file. Exit status 0 when equal, 1 when they differ.");
    diff->callback([&context, path] {
        context.run = [path](Context& c) {
            // The file is parsed once, before any unit is contacted. A bad file exits with the
            // usage status, and no unit is read.
            const config::ConfigFileParse parsed = config::ReadConfigFile(*path);
            if (!parsed.ok()) return UsageError(parsed.error);
            return RunOnAddressedUnits(c, [&](const Unit& unit, UnitReport& report) { Diff(c, *parsed.file, unit, report); });
        };
    });
}

}  // namespace cli
