// vantor-sim: the stand-in Vantor unit as a program. Serves the configuration service (TCP 4070) and
// the alignment service (TCP 4060) on one address until SIGINT or SIGTERM, one log line per request.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>

#include "sim/Unit.h"

namespace {

const char kUsage[] =
    "usage: vantor-sim [options]\n"
    "  --help                   print this help and end\n"
    "  --version                print the version and end\n"
    "  --address A              address to serve on (default 127.0.0.1)\n"
    "  --state FILE             keep the applied configuration in FILE across restarts\n"
    "  --latency MS             pause before every reply (both services)\n"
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
    "  --freeze AZ ALT          hold the encoders at these counts\n";

bool Number(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    sim::UnitOptions options;
    std::string address = "127.0.0.1";
    bool freeze = false;
    long freezeAz = 0, freezeAlt = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            options.configLatency = options.alignLatency = std::chrono::milliseconds(n);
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
            options.alignSplitReplies = true;
            options.alignSplitPause = std::chrono::milliseconds(n);
        } else if (arg == "--freeze") {
            value(INT32_MIN, INT32_MAX, &freezeAz);
            value(INT32_MIN, INT32_MAX, &freezeAlt);
            freeze = true;
        } else {
            std::fprintf(stderr, "vantor-sim: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }

    std::mutex logMutex;
    options.log = [&logMutex](const std::string& line) {
        std::lock_guard lock(logMutex);
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    };

    // The service threads inherit this mask, so the signals reach only the sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sim::Unit unit(options);
    if (freeze) unit.FreezeEncoders(static_cast<int32_t>(freezeAz), static_cast<int32_t>(freezeAlt));
    if (!unit.Start(address)) {
        std::fprintf(stderr, "vantor-sim: %s\n", unit.error().c_str());
        return 1;
    }
    options.log("vantor-sim serving configuration on " + address + ":4070 and alignment on " + address + ":4060");

    int received = 0;
    sigwait(&signals, &received);
    options.log(std::string("vantor-sim stopping (") + (received == SIGINT ? "SIGINT" : "SIGTERM") + ")");
    unit.Stop();
    return 0;
}
