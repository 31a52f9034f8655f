// backup: each unit's whole configuration into a file of its own.

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include "cli/Cli.h"
#include "cli/UnitLink.h"
#include "config/ConfigFile.h"
#include "config/FieldTable.h"

namespace cli {

namespace {

struct BackupOptions {
    std::string output;
    bool force = false;
};

bool IsFolder(const std::string& path) {
    struct stat info{};
    return !path.empty() && (path.back() == '/' || (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)));
}

// The serial number as part of a file name: the unit chooses it, so nothing in it may name a folder.
std::string NamePart(const std::optional<std::string>& serial) {
    std::string name;
    for (char c : serial.value_or("")) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        name += plain ? c : '_';
        if (name.size() == 64) break;
    }
    return name.empty() ? "unknown" : name;
}

// vantor-SERIAL-20250301T210733Z.json
std::string DefaultName(const config::ConfigFile& file) {
    std::string stamp;
    for (char c : file.saved)
        if (c != '-' && c != ':') stamp += c;
    return "vantor-" + NamePart(file.value("SERIALN")) + "-" + stamp;
}

void Backup(const Context& context, const BackupOptions& options, const Unit& unit, UnitReport& report) {
    const UnitRead read = ReadAllRows(unit.address, context.LinkOptions());
    if (!read.ok) return report.Fail(read.error);
    config::ConfigFile file;
    file.address = unit.address;
    file.saved = config::UtcTimestamp();
    file.values = read.values;
    const std::string text = config::FormatConfigFile(file);

    std::string path, error;
    config::FileWrite written = config::FileWrite::Failed;
    if (!options.output.empty() && !IsFolder(options.output)) {
        path = options.output;
        written = config::WriteFileAtomically(path, text, options.force, &error);
        if (written == config::FileWrite::Exists) return report.Fail(path + " exists; --force replaces it");
    } else {
        // Units with the same serial number saved in the same second still get a file each, and a
        // default name never replaces a file.
        std::string folder = options.output;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        const std::string base = folder + DefaultName(file);
        for (int n = 1; n <= 1000; ++n) {
            path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".json";
            written = config::WriteFileAtomically(path, text, false, &error);
            if (written != config::FileWrite::Exists) break;
        }
    }
    if (written != config::FileWrite::Written) return report.Fail(error);
    report.Line("saved " + path);
    report.json["file"] = path;
    // The file keeps what the unit holds, even a value no reader would send back to it; say so now
    // rather than at the restore.
    const config::ConfigFileParse check = config::ParseConfigFile(text);
    if (!check.ok()) report.Fail("saved " + path + ", but it cannot be restored: the unit holds a value out of bounds: " + check.error);
}

}  // namespace

void AddBackupCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<BackupOptions>();
    CLI::App* backup = app.add_subcommand("backup", "save each unit's configuration to a JSON file");
    backup->add_option("-o,--output", options->output,
                       "the file to write, or a folder for one file per unit (default: the current folder)")
        ->type_name("FILE|FOLDER");
    backup->add_flag("--force", options->force, "replace an existing FILE");
    backup->footer("Example:\n  vantorctl -a 192.168.1.20 backup -o before-the-party.json\n"
                   "Files are named vantor-SERIAL-TIME.json by default; an existing file is never replaced\n"
                   "without --force.");
    backup->callback([&context, options] {
        context.run = [options](Context& c) {
            std::string error;
            const std::optional<std::vector<Unit>> units = ResolveUnits(c.global, &error);
            if (!units) return UsageError(error);
            if (!options->output.empty() && !IsFolder(options->output)) {
                if (units->size() > 1) return UsageError("with several units, -o must name a folder (one file per unit)");
                struct stat info{};
                if (!options->force && ::stat(options->output.c_str(), &info) == 0)
                    return UsageError(options->output + " exists; --force replaces it");
            }
            return RunOnUnits(c.global, *units, [&](const Unit& unit, UnitReport& report) { Backup(c, *options, unit, report); });
        };
    });
}

}  // namespace cli
