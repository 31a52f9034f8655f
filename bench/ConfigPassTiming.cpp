// Timing of the configuration passes against the stand-in unit on loopback: a get pass of all 43
// rows and a set pass of 39 rows with the commit, with the unit answering at once, with CR LF line
// ends, with long replies, and with a reply latency. Built and run by config-pass-timing.sh.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "config/ConfigLink.h"
#include "sim/Unit.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAddress = "127.0.0.51";

void MarkSavedRows() {
    for (auto [g, first, count] : {std::tuple{1, 0, 2}, {1, 4, 2}, {2, 0, 8}, {3, 0, 15}, {4, 0, 12}})
        for (int r = first; r < first + count; ++r) ParamAt(g, r)->flags |= PF_CHANGED;
}

double MedianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Run(const char* name, sim::UnitOptions options, int rounds, bool setPass) {
    sim::Unit unit(options);
    if (!unit.Start(kAddress)) {
        std::printf("%-34s cannot start the unit: %s\n", name, unit.error().c_str());
        return;
    }
    uint32_t address = 0;
    net::ParseAddress(kAddress, &address);
    std::vector<double> times;
    bool allOk = true;
    for (int i = 0; i < rounds; ++i) {
        ResetParamTable();
        if (setPass) {
            // Values the unit takes, read from the unit itself, then marked as a save would.
            auto link = OpenConfigConnection(address, nullptr);
            if (link) GetAllParams(*link);
            MarkSavedRows();
        }
        auto start = Clock::now();
        auto link = OpenConfigConnection(address, nullptr);
        PassReport report = link ? (setPass ? SendChangedParams(*link) : GetAllParams(*link)) : PassReport{};
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        allOk = allOk && link && report.ok();
    }
    std::printf("%-34s median %8.2f ms  min %8.2f ms  (%d rounds)%s\n", name, MedianMs(times),
                *std::min_element(times.begin(), times.end()), rounds, allOk ? "" : "  SOME PASSES FAILED");
}

}  // namespace

int main() {
    net::SocketStartup();
    sim::UnitOptions plain, crlf, longReplies, latency;
    crlf.configCrLf = true;
    longReplies.configLongReply = 4000;
    latency.configLatency = 2ms;
    Run("get pass, 43 rows", plain, 50, false);
    Run("get pass, CR LF line ends", crlf, 50, false);
    Run("get pass, 4000-byte replies", longReplies, 20, false);
    Run("get pass, 2 ms reply latency", latency, 10, false);
    Run("set pass, 39 rows and commit", plain, 50, true);
    return 0;
}
