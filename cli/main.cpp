// vantorctl: the Vantor unit from the command line, on the same core as the window.

#include <CLI/CLI.hpp>

#include <clocale>
#include <cstdio>

#include "cli/Cli.h"
#include "net/Socket.h"

namespace {

// Printed by --help above the option list, with its line breaks as written.
const char kDescription[] =
    "vantorctl - show, change, back up and restore the configuration of Vantor units, watch their\n"
    "encoders and find them on a network. Every unit command runs against all the units given, at\n"
    "once.";

// Printed by --help below the option and command lists. It says how units are chosen and which
// exit statuses the commands return.
const char kFooter[] =
    "Units: -a ADDRESS (repeatable) or --addresses FILE (one address per line, # starts a comment).\n"
    "Without them, the address the DuzaziDedovu window remembers; with none of these, an error.\n"
    "\n"
    "Examples:\n"
    "  vantorctl -a 192.168.1.20 show\n"
    "  vantorctl -a 192.168.1.20 get SSID CHANNEL\n"
    "  vantorctl -a 192.168.1.20 set CHANNEL=11 \"PORTI baudrate=115200\"\n"
    "  vantorctl --addresses club.txt --jobs 16 backup -o backups/\n"
    "  vantorctl -a 192.168.1.20 diff vantor-VT-2107-00419-20250301T210733Z.json\n"
    "  vantorctl -a 192.168.1.20 restore --dry-run vantor-VT-2107-00419-20250301T210733Z.json\n"
    "  vantorctl -a 192.168.1.20 watch --steps 8192 8192\n"
    "  vantorctl stars Lyr\n"
    "  vantorctl scan 192.168.1.0/24\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  a difference (diff), or a unit's command failed\n"
    "  2  bad usage or a bad file\n"
    "\n"
    "With --json, stdout holds one JSON object per unit (per line for watch) and messages go to stderr.\n"
    "Run vantorctl COMMAND --help for a command's options.";

}  // namespace

// Parses the arguments into the shared cli::Context, then calls context.run, which parsing must
// have set, and returns its status as the exit status.
int main(int argc, char** argv) {
    // An empty locale name takes the locale from the user's environment instead of the default "C"
    // locale.
    std::setlocale(LC_ALL, "");
    // Sockets are started before any command can touch the network. If they cannot be, nothing
    // else runs and the exit is kExitFailed.
    if (!net::SocketStartup()) {
        std::fputs("vantorctl: sockets cannot be used\n", stderr);
        return cli::kExitFailed;
    }
    cli::Context context;
    CLI::App app(kDescription, "vantorctl");
    app.footer(kFooter);
    // With 1, CLI11 requires exactly one command, so giving none or two is a parse error.
    app.require_subcommand(1);
    // Global options may also follow the command: "vantorctl show -a 10.0.0.7".
    app.fallthrough();
    app.add_option("-a,--address", context.global.addresses, "a unit's IPv4 address (repeatable)")
        ->type_name("ADDRESS")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--addresses", context.global.addressesFile, "a file of unit addresses, one per line")
        ->type_name("FILE");
    // Takes fractions of a second down to 0.001. The value is 5 when --timeout is absent.
    app.add_option("--timeout", context.global.timeout, "seconds to wait for a connection and for each reply")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 3600.0))
        ->default_val(5);
    app.add_flag("--json", context.global.json, "machine-readable output on stdout, messages on stderr");
    // Bounded to 1 to 256 units at a time, and 8 when not given.
    app.add_option("-j,--jobs", context.global.jobs, "units served at once")
        ->type_name("N")
        ->check(CLI::Range(1, 256))
        ->default_val(8);

    cli::AddShowCommand(app, context);
    cli::AddGetCommand(app, context);
    cli::AddSetCommand(app, context);
    cli::AddBackupCommand(app, context);
    cli::AddDiffCommand(app, context);
    cli::AddRestoreCommand(app, context);
    cli::AddWatchCommand(app, context);
    cli::AddStarsCommand(app, context);
    cli::AddScanCommand(app, context);

    // VANTOR_VERSION is a macro that must be defined at build time. --version prints "vantorctl "
    // followed by it.
    app.set_version_flag("--version", std::string("vantorctl ") + VANTOR_VERSION, "print the version and end");

    // CLI11 reports help and version requests as exceptions. Each is handed to app.exit, which
    // prints the text and gives the status to return.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // A misspelt command is left over as an argument nobody took.
        const std::string leftover = app.get_subcommands().empty() && !app.remaining().empty() ? app.remaining().front() : "";
        if (!leftover.empty())
            cli::UsageError((leftover.front() == '-' ? "unknown option \"" : "unknown command \"") + leftover + "\"");
        else
            cli::UsageError(e.what());
        // The short usage line follows every parse error, pointing the user to --help.
        std::fputs("usage: vantorctl [OPTIONS] COMMAND [ARGUMENTS]...  (vantorctl --help tells more)\n", stderr);
        return cli::kExitUsage;
    }
    // context.run is still empty if parsing chose no command that set it.
    if (!context.run) return cli::UsageError("no command given; see vantorctl --help");
    return context.run(context);
}
