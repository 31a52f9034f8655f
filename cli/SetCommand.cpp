// set: new values, each checked by the field table before anything is sent; then the sets, the
// commit, and the read-back check the window's Save makes.

#include <CLI/CLI.hpp>

#include "cli/Cli.h"
#include "cli/Text.h"
#include "cli/UnitLink.h"
#include "config/FieldTable.h"

namespace cli {

namespace {

// Filled by CLI11 while it parses the command line, then read by the run lambda; it lives in a
// shared_ptr because both closures keep it.
struct SetOptions {
    std::vector<std::string> assignments;
    bool dryRun = false;
};

// KEY=VALUE pairs as rows to write; a usage message for the first that cannot be sent.
std::optional<std::vector<RowValue>> ParseAssignments(const std::vector<std::string>& assignments, std::string* error) {
    std::vector<RowValue> rows;
    for (const std::string& text : assignments) {
        // The split is at the first '=', so the value may itself hold '='. For example "A=b=c"
        // gives key A and value "b=c", and "PORTI baudrate=115200" gives the key "PORTI baudrate".
        const size_t eq = text.find('=');
        if (eq == std::string::npos) {
            *error = "\"" + text + "\" is no KEY=VALUE";
            return std::nullopt;
        }
        const std::string key = text.substr(0, eq), value = text.substr(eq + 1);
        // FindKey writes the error itself when it returns null, so this only passes the failure
        // on.
        const config::FieldInfo* field = FindKey(key, error);
        if (!field) return std::nullopt;
        // Every pair is checked before any connection is made, so one bad value in the last pair
        // still stops the whole command with nothing sent.
        if (std::optional<std::string> problem = config::CheckValue(*field, value)) {
            *error = key + "=" + Printable(value) + ": " + *problem + " Nothing was sent.";
            return std::nullopt;
        }
        // Duplicates are found by field address, not by key text, with a linear scan over the rows
        // kept so far.
        for (const RowValue& row : rows) {
            if (row.at == field->at) {
                *error = key + " is given twice";
                return std::nullopt;
            }
        }
        rows.push_back({field->at, value});
    }
    return rows;
}

// Reads only the named rows, then prints each field's current value next to the new one and
// records both under "wouldSet"; nothing is written to the unit.
void DryRun(const Context& context, const std::vector<RowValue>& rows, const Unit& unit, UnitReport& report) {
    std::vector<ParamAddress> at;
    for (const RowValue& row : rows) at.push_back(row.at);
    const UnitRead read = ReadRows(unit.address, at, context.LinkOptions());
    if (!read.ok) return report.Fail(read.error);
    Json changes = Json::array();
    for (const RowValue& row : rows) {
        const config::FieldInfo& field = config::FieldAt(row.at);
        // The read keeps values by parameter index, so each row's current value is found through
        // ParamIndex of its address.
        const std::optional<std::string>& now = read.values[static_cast<size_t>(ParamIndex(row.at))];
        report.Line(std::string("would set ") + field.key + ": " + ShownValueWithMeaning(field, now) + " \xE2\x86\x92 " +
                    ShownValueWithMeaning(field, row.value));
        changes.push_back({{"key", field.key}, {"unit", JsonValue(now)}, {"value", JsonValue(row.value)}});
    }
    report.json["wouldSet"] = std::move(changes);
}

// The "sent" object goes into the JSON before ReportWrite runs, so it appears whether or not the
// write succeeded.
void Set(const Context& context, const std::vector<RowValue>& rows, const Unit& unit, UnitReport& report) {
    const UnitWrite write = WriteRows(unit.address, rows, context.LinkOptions());
    Json sent = Json::object();
    for (const RowValue& row : rows) sent[config::FieldAt(row.at).key] = JsonValue(row.value);
    report.json["sent"] = std::move(sent);
    ReportWrite(write, rows.size(), "set", report);
}

}  // namespace

void AddSetCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<SetOptions>();
    CLI::App* set = app.add_subcommand("set", "check new values, send them, commit, and read them back");
    set->add_option("assignments", options->assignments, "new values; quote a key that holds a space")
        ->type_name("KEY=VALUE")
        ->required();
    set->add_flag("--dry-run", options->dryRun, "show what would change and send nothing");
    set->footer("Example:\n  vantorctl -a 192.168.1.20 set CHANNEL=11 \"PORTI baudrate=115200\"\n"
                "Every value is checked first; one that the unit cannot take stops the command with nothing sent.");
    // The callback runs during parsing and only stores the work in context.run; the assignments
    // are checked and sent later, when that function is called.
    set->callback([&context, options] {
        context.run = [options](Context& c) {
            std::string error;
            // The assignments are parsed once, before any unit is contacted, and the same rows are
            // used for every addressed unit.
            const std::optional<std::vector<RowValue>> rows = ParseAssignments(options->assignments, &error);
            if (!rows) return UsageError(error);
            return RunOnAddressedUnits(c, [&](const Unit& unit, UnitReport& report) {
                if (options->dryRun)
                    DryRun(c, *rows, unit, report);
                else
                    Set(c, *rows, unit, report);
            });
        };
    });
}

}  // namespace cli
