// watch: the encoder counts and angles of each unit, one line per change, over the alignment link the
// Align page uses.

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "align/AlignAngles.h"
#include "align/AlignLink.h"
#include "align/AlignLinkClient.h"
#include "cli/Cli.h"
#include "cli/WindowSettings.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// Set by the signal handler and polled by every watch loop. It is never reset, so one Ctrl-C ends
// every unit's watch.
std::atomic<bool> g_interrupted{false};

// Only sets the atomic flag; the watch loops do the rest of the work when they next check it.
extern "C" void OnInterrupt(int) { g_interrupted.store(true); }

struct WatchOptions {
    bool once = false;
    std::vector<int32_t> steps;  // AZ ALT, or empty for the window's
};

// The link's view of a terminal: updates wake the watcher, a failed connection gives up at once.
class WatchClient : public align::AlignLinkClient {
public:
    // Counts updates under the mutex, so several updates that arrive between two Waits wake the
    // watcher only once.
    void PostUpdate(int) override {
        std::lock_guard lock(mutex_);
        ++updates_;
        wake_.notify_all();
    }
    void SetConnectButtonText(const std::string&) override {}
    // Marks the link as failed and wakes Wait, so the watch loop ends instead of waiting on a
    // connection that will not come.
    int PromptConnectionError(std::stop_token) override {
        std::lock_guard lock(mutex_);
        failed_ = true;
        wake_.notify_all();
        return 2;  // Cancel: there is nobody to press Retry
    }
    // Waits up to `timeout` for an update; true when one came.
    bool Wait(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wakeups: only a new update or a failure ends the
        // wait before the timeout.
        const bool woke = wake_.wait_for(lock, timeout, [&] { return updates_ > seen_ || failed_; });
        // seen_ catches up with updates_, so the next Wait counts only updates that come after
        // this one.
        seen_ = updates_;
        return woke && !failed_;
    }
    bool failed() {
        std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    long updates_ = 0, seen_ = 0;
    bool failed_ = false;
};

// Prints a dash when no angle could be computed, otherwise three decimals followed by a degree
// sign, with any locale comma turned back into a point.
std::string Angle(std::optional<double> degrees) {
    if (!degrees) return "\xE2\x80\x94";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f\xC2\xB0", *degrees);
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

// Serialises the lines from the watch threads so they never interleave; the flush shows each line
// at once even when output goes to a pipe.
std::mutex g_outputMutex;

void Print(const std::string& line) {
    std::lock_guard lock(g_outputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Watches one unit until Ctrl-C (or its first position with --once); true when it went as asked.
bool Watch(const Context& context, const WatchOptions& options, const AlignSettings& settings, const Unit& unit,
           bool several) {
    // The client is declared before the link, so it is destroyed after it.
    WatchClient client;
    align::AlignLink link(client);
    if (!link.Start(unit.address)) {
        Note(unit.text + ": the alignment link could not start");
        return false;
    }
    // The moduli and the altitude offset depend only on the settings, so they are computed once
    // and used for every line.
    const int32_t azModulus = align::StepsModulus(settings.azSteps);
    const int32_t altModulus = align::StepsModulus(settings.altSteps);
    const int32_t altOffset = align::AltitudeOffset(altModulus, settings.altReference);
    // For --once the time allowed without news is the connect timeout plus the reply timeout, for
    // example 5 s + 5 s = 10 s.
    const auto patience = context.LinkOptions().connectTimeout + context.LinkOptions().replyTimeout;
    Clock::time_point lastNews = Clock::now();
    std::optional<std::pair<int32_t, int32_t>> shown;
    bool ok = true;
    while (!g_interrupted.load()) {
        // The 100 ms wait means Ctrl-C is noticed within about a tenth of a second even when no
        // update comes.
        const bool updated = client.Wait(std::chrono::milliseconds(100));
        if (client.failed()) {
            // Once a position has been shown, the connection must have worked, so a failure then
            // is reported as a lost connection.
            Note(unit.text + (shown ? ": lost the connection to the alignment service"
                                    : ": could not connect to the alignment service (port 4060)"));
            ok = false;
            break;
        }
        if (!updated) {
            // A unit that never answers would leave --once waiting for ever.
            if (options.once && Clock::now() - lastNews > patience) {
                Note(unit.text + ": no position from the alignment service");
                ok = false;
                break;
            }
            continue;
        }
        lastNews = Clock::now();
        const align::AlignResults results = link.TakeResults();
        const std::pair<int32_t, int32_t> counts{results.azCount, results.altCount};
        // An update that leaves both counts unchanged prints nothing, which keeps to one line per
        // change.
        if (shown == counts) continue;
        shown = counts;
        const auto az = align::AzimuthAngle(counts.first, settings.azSteps, azModulus);
        const auto alt = align::AltitudeAngle(counts.second, settings.altSteps, altModulus, altOffset);
        std::string line;
        if (context.global.json) {
            line = Json{{"address", unit.text}, {"azCount", counts.first}, {"altCount", counts.second},
                        {"azDegrees", az ? Json(*az) : Json(nullptr)}, {"altDegrees", alt ? Json(*alt) : Json(nullptr)}}
                       .dump();
        } else {
            char text[96];
            std::snprintf(text, sizeof text, "az %11d  alt %11d  ", counts.first, counts.second);
            line = (several ? unit.text + ": " : std::string()) + text + "az " + Angle(az) + "  alt " + Angle(alt);
        }
        Print(line + "\n");
        // With --once the loop ends after the first printed line, and ok stays true.
        if (options.once) break;
    }
    // Ends the worker and closes the connection before the program goes.
    link.StopAndWait();
    return ok;
}

int RunWatch(const Context& context, const WatchOptions& options) {
    std::string error;
    const std::optional<std::vector<Unit>> units = ResolveUnits(context.global, &error);
    if (!units) return UsageError(error);
    AlignSettings settings = StoredAlignSettings();
    // --steps takes exactly two values, and they override both axes together.
    if (options.steps.size() == 2) {
        settings.azSteps = options.steps[0];
        settings.altSteps = options.steps[1];
    }
    // The handler is installed for SIGINT and SIGTERM before any thread starts, so a signal during
    // startup also ends the loops.
    struct sigaction action{};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    // Every unit is watched at once, whatever --jobs says: a watch does not end by itself.
    std::atomic<bool> ok{true};
    // Each unit gets its own thread with its own link; if any watch fails, the whole command exits
    // with kExitFailed.
    std::vector<std::thread> threads;
    for (const Unit& unit : *units)
        threads.emplace_back([&, unit] {
            // The unit prefix is added only when several units are watched, so their lines can be
            // told apart.
            if (!Watch(context, options, settings, unit, units->size() > 1)) ok.store(false);
        });
    for (std::thread& t : threads) t.join();
    return ok.load() ? kExitOk : kExitFailed;
}

}  // namespace

void AddWatchCommand(CLI::App& app, Context& context) {
    // Shared between the option bindings and the run lambda, which outlives this function.
    auto options = std::make_shared<WatchOptions>();
    CLI::App* watch = app.add_subcommand("watch", "show the encoder counts and angles, one line per change");
    watch->add_flag("--once", options->once, "print the first position and end");
    watch->add_option("--steps", options->steps, "encoder steps of the two axes (default: the Align page's)")
        ->type_name("AZ ALT")
        ->expected(2);
    watch->footer("Example:\n  vantorctl -a 192.168.1.20 watch --steps 8192 8192\n"
                  "Angles are computed as the Align page shows them after an Initial Align with these steps and\n"
                  "its stored altitude reference. Ctrl-C ends the watch and closes the connection.");
    watch->callback([&context, options] { context.run = [options](Context& c) { return RunWatch(c, *options); }; });
}

}  // namespace cli
