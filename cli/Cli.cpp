/*
 * Works out which units a command addresses and runs one job per unit on a small pool of threads.
 * ResolveUnits takes addresses from -a, then from the --addresses file, and uses the address the
 * window remembers only when neither source names any; a repeated address is kept once, at its
 * first place. RunOnUnits hands out unit indexes through an atomic counter, and each job fills
 * only its own UnitReport. A mutex-guarded cursor prints finished reports strictly in the order
 * given, and the exit status is folded from every report's failed and differs flags.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "cli/WindowSettings.h"
#include "net/Socket.h"

namespace cli {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// On a bad address this sets *error, prefixed by `where` (file and line, or nothing for -a), and
// returns false. A duplicate returns true without being added, so the unit keeps its first
// position.
bool AddAddress(const std::string& text, std::vector<Unit>& units, std::string* error, const std::string& where) {
    uint32_t address = 0;
    if (!net::ParseAddress(text, &address)) {
        *error = where + "\"" + text + "\" is no IPv4 address (such as 192.168.1.20)";
        return false;
    }
    // The same unit twice would get two conversations at once, and a restore twice.
    if (std::none_of(units.begin(), units.end(), [&](const Unit& u) { return u.address == address; }))
        units.push_back({address, net::FormatAddress(address)});
    return true;
}

void WriteOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void WriteErr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The report's stderr messages go out before its block. With --json, one object per unit holds
// address and ok followed by the report's own keys, and invalid UTF-8 is replaced rather than
// making dump throw.
void PrintReport(const GlobalOptions& global, const Unit& unit, const UnitReport& report, bool several) {
    for (const std::string& message : report.messages) WriteErr("vantorctl: " + unit.text + ": " + message + "\n");
    if (global.json) {
        Json out = Json::object();
        out["address"] = unit.text;
        out["ok"] = !report.failed;
        for (const auto& [key, value] : report.json.items()) out[key] = value;
        WriteOut(out.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
        return;
    }
    std::string block;
    for (const std::string& line : report.lines) block += (several ? unit.text + ": " : std::string()) + line + "\n";
    WriteOut(block);
}

}  // namespace

ConfigLinkOptions Context::LinkOptions() const {
    ConfigLinkOptions options;
    // The timeout is converted from seconds to rounded milliseconds: 0.0004 s rounds to 0 and is
    // raised to 1 ms, so the link never gets a zero timeout.
    const auto ms = net::Millis(static_cast<long long>(std::llround(global.timeout * 1000)));
    options.connectTimeout = options.replyTimeout = std::max(ms, net::Millis(1));
    return options;
}

int UsageError(const std::string& message) {
    WriteErr("vantorctl: " + message + "\n");
    return kExitUsage;
}

void Note(const std::string& message) { WriteErr("vantorctl: " + message + "\n"); }

std::optional<std::vector<Unit>> ResolveUnits(const GlobalOptions& global, std::string* error) {
    std::vector<Unit> units;
    for (const std::string& text : global.addresses)
        if (!AddAddress(Trimmed(text), units, error, "")) return std::nullopt;
    if (!global.addressesFile.empty()) {
        std::ifstream in(global.addressesFile);
        if (!in) {
            *error = "cannot read " + global.addressesFile;
            return std::nullopt;
        }
        std::string line;
        // Numbering counts blank and comment lines too, so an error names the real line of the
        // file.
        for (int number = 1; std::getline(in, line); ++number) {
            // Everything from '#' on is a comment, and a line that is only a comment is skipped.
            const std::string text = Trimmed(line.substr(0, line.find('#')));
            if (text.empty()) continue;
            const std::string where = global.addressesFile + ", line " + std::to_string(number) + ": ";
            if (!AddAddress(text, units, error, where)) return std::nullopt;
        }
        if (units.empty()) {
            *error = global.addressesFile + " names no address";
            return std::nullopt;
        }
    }
    if (!units.empty()) return units;
    std::string warning;
    // The remembered address is used only when neither -a nor the file named a unit. Any warning
    // from reading it is kept and put in front of the error.
    if (std::optional<uint32_t> remembered = RememberedAddress(&warning)) {
        units.push_back({*remembered, net::FormatAddress(*remembered)});
        Note("unit " + units.back().text + ", the address the window remembers");
        return units;
    }
    // Never a default address: a unit that nobody named must never be written to.
    *error = (warning.empty() ? std::string() : warning + "; ") +
             "no unit given: name one with -a ADDRESS (or --addresses FILE)";
    return std::nullopt;
}

int RunOnUnits(const GlobalOptions& global, const std::vector<Unit>& units, const UnitJob& job) {
    const size_t count = units.size();
    std::vector<UnitReport> reports(count);
    std::vector<bool> done(count, false);
    std::mutex mutex;
    size_t printed = 0;
    std::atomic<size_t> next{0};
    const bool several = count > 1;

    const auto work = [&] {
        // fetch_add hands out each index exactly once, so every reports[i] is written by a single
        // thread, with no lock needed while the job runs.
        for (size_t i; (i = next.fetch_add(1)) < count;) {
            job(units[i], reports[i]);
            // Blocks go out in the order the units were given, each as soon as those before it are out.
            std::lock_guard lock(mutex);
            done[i] = true;
            // For units 0, 1 and 2, if unit 2 finishes first nothing is printed. When 0 finishes,
            // only 0 is printed; when 1 finishes, 1 and then 2 are printed.
            while (printed < count && done[printed]) {
                PrintReport(global, units[printed], reports[printed], several);
                ++printed;
            }
        }
    };
    // There is always at least one job and never more workers than units. The calling thread is
    // one of the workers, so the loop starts at 1. With no units, no threads start and work
    // returns at once.
    const size_t workers = std::min(count, static_cast<size_t>(std::max(global.jobs, 1)));
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();

    bool ok = true;
    // Any unit that failed or differs turns the whole run into kExitFailed.
    for (const UnitReport& r : reports) ok = ok && !r.failed && !r.differs;
    return ok ? kExitOk : kExitFailed;
}

int RunOnAddressedUnits(const Context& context, const UnitJob& job) {
    std::string error;
    std::optional<std::vector<Unit>> units = ResolveUnits(context.global, &error);
    if (!units) return UsageError(error);
    return RunOnUnits(context.global, *units, job);
}

}  // namespace cli
