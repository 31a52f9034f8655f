/*
 * Reads the unit's values back on a new connection, then lists the written rows whose value the
 * unit does not hold, with one line of text for each mismatch to show the user.
 */
#include "config/ReadBack.h"

#include "config/FieldTable.h"

ReadBackReport ReadBackWrittenRows(uint32_t address, std::span<const RowValue> written,
                                   const ConfigLinkOptions& options, const PassHooks& hooks) {
    ReadBackReport report;
    // An empty prompt means a failed connect gives up at once, and the report stays not connected.
    std::optional<ConfigConnection> link = OpenConfigConnection(address, ConnectionPrompt(), options);
    if (!link) return report;
    report.connected = true;
    report.pass = GetAllParams(*link, report.held, hooks);
    link->Close();
    // Compared only after a full pass, so a row that was never read does not count as a mismatch.
    if (report.pass.ok()) report.mismatches = CompareWrittenRows(written, report.held);
    return report;
}

std::vector<RowMismatch> CompareWrittenRows(std::span<const RowValue> written, const ParamValues& held) {
    std::vector<RowMismatch> mismatches;
    for (const RowValue& row : written) {
        const std::optional<std::string>& now = held[static_cast<size_t>(ParamIndex(row.at))];
        if (!config::SameValue(config::FieldAt(row.at), row.value, now)) mismatches.push_back({row.at, row.value, now});
    }
    return mismatches;
}

std::string DescribeMismatch(const RowMismatch& mismatch) {
    const config::FieldInfo& field = config::FieldAt(mismatch.at);
    return std::string(field.label) + ": sent " + config::DescribeValue(field, mismatch.sent) + ", the unit keeps " +
           config::DescribeValue(field, mismatch.held);
}
