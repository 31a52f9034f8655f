// show: every row of a unit, grouped as the window's pages group them, with what coded values mean.

#include <CLI/CLI.hpp>

#include "cli/Cli.h"
#include "cli/Text.h"
#include "cli/UnitLink.h"
#include "config/FieldTable.h"

namespace cli {

namespace {

// Pads with spaces up to width and never cuts, so a key longer than 16 or a label longer than 28
// characters pushes the next column right.
std::string Padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Reads every row in one pass, then walks the sections in order and, within each, the field table
// in its own order, so the output follows the table's layout.
void Show(const Context& context, const Unit& unit, UnitReport& report) {
    const UnitRead read = ReadAllRows(unit.address, context.LinkOptions());
    // A failed read adds no lines, only the failure.
    if (!read.ok) return report.Fail(read.error);
    Json rows = Json::array();
    for (int section = 0; section < static_cast<int>(config::kSections.size()); ++section) {
        report.Line(config::kSections[static_cast<size_t>(section)]);
        for (const config::FieldInfo& field : config::Fields()) {
            if (field.section != section) continue;
            const std::optional<std::string>& value = read.values[static_cast<size_t>(ParamIndex(field.at))];
            report.Line("  " + Padded(field.key, 16) + Padded(field.label, 28) + ShownValueWithMeaning(field, value));
            Json row = {{"key", field.key}, {"label", field.label},
                        {"section", config::kSections[static_cast<size_t>(section)]}, {"value", JsonValue(value)}};
            // A meaning is added only for fields with a value and a list of entries; an empty
            // meaning becomes null so JSON readers can tell a value outside the list.
            if (value && !field.entries.empty()) {
                const std::string meaning = config::Meaning(field, *value);
                row["meaning"] = meaning.empty() ? Json(nullptr) : Json(meaning);
            }
            // The writable flag comes straight from the field table for each row.
            row["writable"] = field.writable;
            rows.push_back(std::move(row));
        }
    }
    report.json["rows"] = std::move(rows);
}

}  // namespace

void AddShowCommand(CLI::App& app, Context& context) {
    CLI::App* show = app.add_subcommand("show", "show all 43 values of each unit, grouped as the window's pages");
    show->footer("Example:\n  vantorctl -a 192.168.1.20 show");
    show->callback([&context] {
        context.run = [](Context& c) {
            return RunOnAddressedUnits(c, [&c](const Unit& unit, UnitReport& report) { Show(c, unit, report); });
        };
    });
}

}  // namespace cli
