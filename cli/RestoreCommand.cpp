// restore: a configuration file back into a unit, sending only what differs.

#include <CLI/CLI.hpp>

#include "cli/Cli.h"
#include "cli/Text.h"
#include "cli/UnitLink.h"
#include "config/ConfigFile.h"
#include "config/FieldTable.h"
#include "net/Socket.h"

namespace cli {

namespace {

struct RestoreOptions {
    std::string path;
    bool dryRun = false;
    bool otherUnit = false;
};

// Reads the whole unit first, so both the serial-number check and the comparison use what the unit
// holds now.
void Restore(const Context& context, const RestoreOptions& options, const config::ConfigFile& file, const Unit& unit,
             UnitReport& report) {
    const UnitRead read = ReadAllRows(unit.address, context.LinkOptions());
    if (!read.ok) return report.Fail(read.error);
    const std::optional<std::string>& fileSerial = file.value("SERIALN");
    // The unit's serial number is taken from its SERIALN row, by that field's index.
    const std::optional<std::string>& unitSerial = read.values[static_cast<size_t>(ParamIndex(config::Field("SERIALN").at))];
    // One unit's address and Wi-Fi settings on another can take both off the network.
    if (!options.otherUnit && fileSerial != unitSerial) {
        return report.Fail("the file holds the configuration of " +
                           (fileSerial ? "unit " + Quoted(*fileSerial) : std::string("an unnamed unit")) + " (saved from " +
                           net::FormatAddress(file.address) + "), this is unit " + Quoted(unitSerial.value_or("")) +
                           "; --other-unit restores it all the same");
    }
    // Only the rows DifferingRows returns are sent, each with the file's value. Rows that already
    // match never go out.
    const std::vector<ParamAddress> rows = config::DifferingRows(read.values, file.values);
    std::vector<RowValue> send;
    Json changes = Json::array();
    for (const ParamAddress at : rows) {
        const config::FieldInfo& field = config::FieldAt(at);
        const size_t i = static_cast<size_t>(ParamIndex(at));
        send.push_back({at, *file.values[i]});
        if (options.dryRun)
            report.Line(std::string("would send ") + field.key + ": " + ShownValueWithMeaning(field, read.values[i]) +
                        " \xE2\x86\x92 " + ShownValueWithMeaning(field, file.values[i]));
        changes.push_back({{"key", field.key}, {"unit", JsonValue(read.values[i])}, {"file", JsonValue(file.values[i])}});
    }
    // The JSON key depends on --dry-run ("wouldSend" or "sent"). It is written even when the list
    // is empty.
    report.json[options.dryRun ? "wouldSend" : "sent"] = changes;
    // When nothing differs, the unit is left untouched and the report stays successful.
    if (send.empty()) {
        report.Line("nothing to restore: the unit holds the file's values");
        return;
    }
    if (options.dryRun) return;
    // The write's outcome is passed to ReportWrite along with the number of rows that were sent.
    ReportWrite(WriteRows(unit.address, send, context.LinkOptions()), send.size(), "restored", report);
}

}  // namespace

void AddRestoreCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<RestoreOptions>();
    CLI::App* restore = app.add_subcommand("restore", "write a configuration file back to each unit");
    restore->add_option("file", options->path, "a configuration file from backup or from the window")
        ->type_name("FILE")
        ->required();
    restore->add_flag("--dry-run", options->dryRun, "show what would be sent and send nothing");
    restore->add_flag("--other-unit", options->otherUnit, "restore a file saved from a unit with another serial number");
    restore->footer("Example:\n  vantorctl -a 192.168.1.20 restore --dry-run vantor-VT-2107-00419-20250301T210733Z.json\n"
                    "The whole file is checked before anything is sent; then only the values that differ go out,\n"
                    "the commit follows, and the unit is read back to check it kept them.");
    restore->callback([&context, options] {
        context.run = [options](Context& c) {
            // The file is parsed once, before any unit is contacted, so a bad file stops
            // everything and the message says nothing was sent.
            const config::ConfigFileParse parsed = config::ReadConfigFile(options->path);
            if (!parsed.ok()) return UsageError(parsed.error + " Nothing was sent.");
            return RunOnAddressedUnits(
                c, [&](const Unit& unit, UnitReport& report) { Restore(c, *options, *parsed.file, unit, report); });
        };
    });
}

}  // namespace cli
