// vantor-sim: the stand-in Vantor unit as a program. Serves the configuration service (TCP 4070) and
// the alignment service (TCP 4060) on one address until SIGINT or SIGTERM, one log line per request
// (a flood of requests is logged at a steady rate, with a count of the lines left out).

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>

#include "sim/LogLimiter.h"
#include "sim/Unit.h"

namespace {

// Printed for --help and again after the error for an unknown option; every option it lists is
// matched by the loop in main, with the same numeric ranges.
const char kUsage[] =
    "usage: vantor-sim [options]\n"
    "  --help                   print this help and end\n"
    "  --version                print the version and end\n"
    "  --address A              address to serve on (default 127.0.0.1)\n"
    "  --state FILE             keep the applied configuration in FILE across restarts\n"
    "  --latency MS             pause before every reply (both services)\n"
    "  --max-connections N      clients at once over both services (default 256); more are\n"
    "                           accepted and closed at once\n"
    "configuration service faults:\n"
    "  --close-after N          answer N requests per connection, then close instead of answering\n"
    "  --silent-after N         answer N requests per connection, then answer nothing\n"
    "  --crlf                   end replies with CR LF\n"
    "  --long-reply N           every get reply is N characters long\n"
    "  --garbage                every get reply is garbage\n"
    "alignment service:\n"
    "  --align-latency MS       pause before every alignment reply\n"
    "  --align-silent-after N   answer N requests per connection, then nothing\n"
    "  --align-drop-after N     answer N requests per connection, then close it\n"
    "  --align-split-reply MS   send every reply in two parts, MS apart\n"
    "  --align-ignore LETTERS   never answer requests that start with one of LETTERS (e.g. A)\n"
    "  --freeze AZ ALT          hold the encoders at these counts\n"
    "log:\n"
    "  --log-times              start every log line with the monotonic clock in microseconds\n"
    "                           (a reply's line is written just before the reply is sent)\n";

// Takes the whole text as a base-10 long: "12x" fails because end stops at 'x', "" fails because
// end stays at text, and a value out of range or past a long (ERANGE) fails; *out is written only
// on success.
bool Number(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    // strtol sets errno only when it fails, so a leftover value from an earlier call must be
    // cleared first.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

// Every client holds a descriptor: make room for as many as the unit takes, as far as allowed.
void MakeRoomForDescriptors(int connections) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    // Room for the clients plus 64 more for the process's other descriptors: 256 connections want
    // a soft limit of 320.
    const rlim_t wanted = static_cast<rlim_t>(connections) + 64;
    // Only ever raises the soft limit, and leaves an unlimited one alone.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        // Raised to the wanted count when the hard limit allows it, otherwise to the hard limit;
        // if setrlimit fails the old limit simply stays.
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted ? wanted : limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

// Parses the options into UnitOptions, then serves on this thread with Listen and Run until SIGINT
// or SIGTERM; exit status 2 for bad arguments, 1 when serving cannot start, 0 otherwise.
int main(int argc, char** argv) {
    sim::UnitOptions options;
    std::string address = "127.0.0.1";
    bool freeze = false;
    bool logTimes = false;
    long freezeAz = 0, freezeAlt = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Reads the argument after the option as a number within [low, high] and steps i past it,
        // or ends the program with status 2; --freeze calls it twice to take two arguments.
        auto value = [&](long low, long high, long* out) {
            if (i + 1 >= argc || !Number(argv[i + 1], low, high, out)) {
                std::fprintf(stderr, "vantor-sim: %s needs a number from %ld to %ld\n", arg.c_str(), low, high);
                std::exit(2);
            }
            ++i;
        };
        long n = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("vantor-sim %s\n", VANTOR_VERSION);
            return 0;
        } else if (arg == "--address" && i + 1 < argc) {
            address = argv[++i];
        } else if (arg == "--state" && i + 1 < argc) {
            options.stateFile = argv[++i];
        } else if (arg == "--latency") {
            value(0, 600000, &n);
            // One pause for both services; --align-latency given later overrides the alignment
            // one.
            options.configLatency = options.alignLatency = std::chrono::milliseconds(n);
        } else if (arg == "--max-connections") {
            value(1, 1000000, &n);
            options.maxConnections = static_cast<int>(n);
        } else if (arg == "--close-after") {
            value(0, 1000000, &n);
            options.configCloseAfter = static_cast<int>(n);
        } else if (arg == "--silent-after") {
            value(0, 1000000, &n);
            options.configSilentAfter = static_cast<int>(n);
        } else if (arg == "--crlf") {
            options.configCrLf = true;
        } else if (arg == "--long-reply") {
            value(1, 1 << 20, &n);
            options.configLongReply = static_cast<int>(n);
        } else if (arg == "--garbage") {
            options.configGarbage = true;
        } else if (arg == "--align-latency") {
            value(0, 600000, &n);
            options.alignLatency = std::chrono::milliseconds(n);
        } else if (arg == "--align-silent-after") {
            value(0, 1000000, &n);
            options.alignSilentAfter = static_cast<int>(n);
        } else if (arg == "--align-drop-after") {
            value(0, 1000000, &n);
            options.alignDropAfter = static_cast<int>(n);
        } else if (arg == "--align-split-reply") {
            value(0, 600000, &n);
            // A pause of 0 still turns splitting on; only the gap between the two parts is 0.
            options.alignSplitReplies = true;
            options.alignSplitPause = std::chrono::milliseconds(n);
        } else if (arg == "--align-ignore" && i + 1 < argc) {
            options.alignIgnore = argv[++i];
        } else if (arg == "--log-times") {
            logTimes = true;
        } else if (arg == "--freeze") {
            // The int32 range makes the casts at the FreezeEncoders call exact.
            value(INT32_MIN, INT32_MAX, &freezeAz);
            value(INT32_MIN, INT32_MAX, &freezeAlt);
            freeze = true;
        } else {
            std::fprintf(stderr, "vantor-sim: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }

    // Nothing reads the program's request record: keep none.
    options.requestRecord = 0;
    // Shared by the request log and the program's own start and stop lines, so lines from the
    // unit's threads and this thread never interleave.
    std::mutex logMutex;
    // One line of the log, the caller holding logMutex.
    auto emit = [logTimes](const std::string& line) {
        if (logTimes) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
            std::fprintf(stdout, "%lld ", static_cast<long long>(micros));
        }
        std::fprintf(stdout, "%s\n", line.c_str());
        // Flushed per line so a reader on a pipe sees each request as it is served.
        std::fflush(stdout);
    };
    auto write = [&logMutex, &emit](const std::string& line) {
        std::lock_guard lock(logMutex);
        emit(line);
    };
    // Consulted only under logMutex, in the request log; the program's own lines bypass it.
    sim::LogLimiter limiter(1000, 100);
    options.log = [&logMutex, &limiter, &emit](const std::string& line) {
        std::lock_guard lock(logMutex);
        uint64_t leftOut = 0;
        // A refused line is dropped; an allowed one first reports, through leftOut, how many were
        // dropped before it, so that note precedes the line.
        if (!limiter.Allow(sim::LogLimiter::Clock::now(), &leftOut)) return;
        if (leftOut > 0) emit(std::string("(").append(std::to_string(leftOut)).append(" log lines left out)"));
        emit(line);
    };
    // A write to a client that has gone then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Done before the unit is built, so the listeners and every accepted client count against the
    // raised limit.
    MakeRoomForDescriptors(options.maxConnections);

    // The unit serves from this thread: it needs no other, so a process limit that allows no new
    // thread does not keep it from serving.
    sim::Unit unit(options);
    // Frozen before Listen, so even the first alignment reply shows these counts.
    if (freeze) unit.FreezeEncoders(static_cast<int32_t>(freezeAz), static_cast<int32_t>(freezeAlt));
    if (!unit.Listen(address)) {
        std::fprintf(stderr, "vantor-sim: %s\n", unit.error().c_str());
        return 1;
    }
    write("vantor-sim serving configuration on " + address + ":4070 and alignment on " + address + ":4060");

    // Blocks here until one of the signals or Stop(); the signal received decides the stopping
    // line below.
    const int received = unit.Run({SIGINT, SIGTERM});
    // Messages built by appending: GCC 12 misreads a chain of + when optimising (-Wrestrict).
    if (uint64_t leftOut = limiter.TakeLeftOut(); leftOut > 0)
        write(std::string("(").append(std::to_string(leftOut)).append(" log lines left out)"));
    // Any lines the limiter still held back are reported above before this final line.
    write(std::string("vantor-sim stopping (").append(received == SIGINT ? "SIGINT" : "SIGTERM").append(")"));
    // Called after Run has returned, to end remaining connections and wait for the loop.
    unit.Stop();
    return 0;
}
