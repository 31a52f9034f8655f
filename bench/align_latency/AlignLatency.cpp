// How quickly the Align page shows what the unit answers, and what the page costs while nothing
// happens. Run by bench/align_latency.sh; loopback only.
//
// The unit is a separate vantor-sim process, so the CPU time of this process is the program's. vantor-sim
// writes a log line stamped with the monotonic clock just before it sends each reply (--log-times);
// the page notes the moment it has finished each refresh (members updated, controls rewritten). Each
// refresh is paired with the latest position reply sent before it (replies come about 50 ms apart,
// far more than the latency).
//
// Phases, each `seconds` long: the page open and not connected; connected to a unit whose encoders
// stand still (idle); connected to a unit whose encoders move (every refresh repaints the counts).

#include <QApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "align/CVantorAlign.h"
#include "net/Socket.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class TimedPage : public CVantorAlign {
public:
    std::vector<Clock::time_point> refreshes;

protected:
    ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override {
        const ui::LRESULT r = CVantorAlign::WindowProc(message, wParam, lParam);
        if (message == WM_ALIGN_UPDATE) refreshes.push_back(Clock::now());
        return r;
    }
};

void RunFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// User plus system CPU time of this process (all its threads), in seconds, to the microsecond.
double OwnCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// User plus system CPU time of another process, in seconds (to the clock tick).
double CpuSeconds(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {  // the field after the name is field 3
        if (i == 14) utime = std::atol(f.c_str());
        if (i == 15) {
            stime = std::atol(f.c_str());
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// vantor-sim on `address`, its log in a file read once it has ended.
class SimProcess {
public:
    SimProcess(const std::string& address, const std::string& logPath, bool frozen) : logPath_(logPath) {
        std::vector<const char*> args = {VANTOR_SIM_PROGRAM, "--address", address.c_str(), "--log-times"};
        if (frozen) args.insert(args.end(), {"--freeze", "1234", "-567"});
        args.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        char** argv = const_cast<char**>(args.data());
        if (posix_spawn(&pid_, VANTOR_SIM_PROGRAM, &files, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&files);
        if (pid_) RunFor(std::chrono::milliseconds(300));  // lets it start listening
    }
    ~SimProcess() { Stop(); }
    bool running() const { return pid_ != 0; }
    double CpuSeconds() const { return pid_ ? ::CpuSeconds("/proc/" + std::to_string(pid_) + "/stat") : 0; }
    void Stop() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    // When each position reply was sent, from the log (call after Stop).
    std::vector<Clock::time_point> PositionReplies() const {
        std::vector<Clock::time_point> replies;
        std::ifstream log(logPath_);
        std::string line;
        while (std::getline(log, line)) {
            if (line.find("<- Q ->") == std::string::npos) continue;
            replies.push_back(Clock::time_point(std::chrono::microseconds(std::atoll(line.c_str()))));
        }
        return replies;
    }

private:
    std::string logPath_;
    pid_t pid_ = 0;
};

std::unique_ptr<TimedPage> OpenPage(uint32_t address) {
    auto page = std::make_unique<TimedPage>();
    page->m_address = address;
    page->Create(137, nullptr);
    page->show();
    return page;
}

bool Connect(TimedPage& page) {
    page.SendNotify(ui::BN_CLICKED, CVantorAlign::IDC_CONNECT);
    for (int i = 0; i < 300 && page.refreshes.empty(); ++i) RunFor(std::chrono::milliseconds(10));
    return !page.refreshes.empty();
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5));
    return sorted[i];
}

// The program's and the unit's CPU use over `seconds` of running the event loop.
void MeasureCpu(const char* what, const SimProcess& sim, int seconds) {
    const double cpu0 = OwnCpuSeconds();
    const double sim0 = sim.CpuSeconds();
    const Clock::time_point t0 = Clock::now();
    RunFor(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = OwnCpuSeconds() - cpu0;
    const double simCpu = sim.CpuSeconds() - sim0;
    std::printf("CPU %-30s program %.2f%% of one core (%.3f s in %.1f s); vantor-sim %.2f%%\n", what,
                100.0 * cpu / wall, cpu, wall, 100.0 * simCpu / wall);
}

// Pairs each refresh with the latest position reply sent before it; microseconds.
std::vector<double> Latencies(const std::vector<Clock::time_point>& shown,
                              const std::vector<Clock::time_point>& replies) {
    std::vector<double> latencies;
    for (Clock::time_point s : shown) {
        auto it = std::upper_bound(replies.begin(), replies.end(), s);
        if (it == replies.begin()) continue;
        latencies.push_back(std::chrono::duration<double, std::micro>(s - *std::prev(it)).count());
    }
    return latencies;
}

// One connected phase: CPU while connected, and the refresh times of the phase.
bool ConnectedPhase(const char* what, const std::string& address, uint32_t address32, bool frozen,
                    int seconds, const std::string& logPath, std::vector<double>* latencies,
                    size_t* replyCount, double* replyPeriod) {
    SimProcess sim(address, logPath, frozen);
    if (!sim.running()) {
        std::fprintf(stderr, "align_latency: cannot start %s\n", VANTOR_SIM_PROGRAM);
        return false;
    }
    auto page = OpenPage(address32);
    if (!Connect(*page)) {
        std::fprintf(stderr, "align_latency: the page did not connect to vantor-sim\n");
        return false;
    }
    RunFor(std::chrono::milliseconds(500));
    page->refreshes.clear();
    MeasureCpu(what, sim, seconds);
    const std::vector<Clock::time_point> shown = page->refreshes;
    page.reset();  // stops the worker and waits for it
    sim.Stop();
    const std::vector<Clock::time_point> replies = sim.PositionReplies();
    const std::vector<double> l = Latencies(shown, replies);
    latencies->insert(latencies->end(), l.begin(), l.end());
    *replyCount += replies.size();
    if (replies.size() > 1)
        *replyPeriod = std::chrono::duration<double, std::milli>(replies.back() - replies.front()).count() /
                       static_cast<double>(replies.size() - 1);
    return true;
}

int Measure(const std::string& address, uint32_t address32, int seconds, const std::string& logDir) {
    {
        SimProcess sim(address, logDir + "/idle.log", true);
        if (!sim.running()) {
            std::fprintf(stderr, "align_latency: cannot start %s\n", VANTOR_SIM_PROGRAM);
            return 1;
        }
        auto page = OpenPage(address32);
        MeasureCpu("page open, not connected:", sim, seconds);
    }
    const struct {
        const char* what;
        bool frozen;
        const char* log;
        const char* latencyOf;
    } phases[] = {{"connected, nothing moving:", true, "/frozen.log", "nothing moving"},
                  {"connected, encoders moving:", false, "/moving.log", "encoders moving"}};
    std::vector<double> latencies[3];  // microseconds: each phase, then both
    size_t replies[2] = {};
    double period = 0;
    for (int i = 0; i < 2; ++i)
        if (!ConnectedPhase(phases[i].what, address, address32, phases[i].frozen, seconds, logDir + phases[i].log,
                            &latencies[i], &replies[i], &period))
            return 1;
    latencies[2] = latencies[0];
    latencies[2].insert(latencies[2].end(), latencies[1].begin(), latencies[1].end());

    if (std::getenv("ALIGN_LATENCY_LIST"))
        for (size_t i = 0; i < latencies[2].size(); ++i) std::printf("  %zu: %.0f us\n", i, latencies[2][i]);
    std::printf("reply-to-display latency (a position reply every %.1f ms; while nothing moves the page is\n"
                "refreshed only every few replies):\n", period);
    for (int i = 0; i < 3; ++i) {
        std::vector<double>& l = latencies[i];
        std::sort(l.begin(), l.end());
        std::printf("  %-16s %4zu refreshes: median %.0f us, p90 %.0f us, p99 %.0f us, max %.0f us\n",
                    i < 2 ? phases[i].latencyOf : "both", l.size(), Percentile(l, 0.5), Percentile(l, 0.9),
                    Percentile(l, 0.99), l.empty() ? 0.0 : l.back());
    }
    return latencies[0].empty() || latencies[1].empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string address = argc > 1 ? argv[1] : "127.0.0.51";
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    uint32_t address32 = 0;
    if (!net::ParseAddress(address, &address32) || (address32 >> 24) != 127) {
        std::fprintf(stderr, "align_latency: loopback addresses only (127.x.x.x)\n");
        return 2;
    }

    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ui::WinApp winApp(QStringLiteral("DuzaziDedovu"));
    winApp.SetRegistryKey(QStringLiteral("Local AppWizard-Generated Applications"));
    // A failed connection must not wait for a user: count it and give up.
    int failures = 0;
    ui::SetMessageBoxProvider([&failures](const ui::MessageBoxRequest&) {
        ++failures;
        return ui::IDCANCEL;
    });
    // The unit's log is written between its time stamp and its reply, so it goes to memory where a
    // write never waits for a disk.
    QTemporaryDir shmLogs(QStringLiteral("/dev/shm/align_latency-XXXXXX"));
    QTemporaryDir diskLogs;
    const QTemporaryDir& logs = shmLogs.isValid() ? shmLogs : diskLogs;
    int result = Measure(address, address32, seconds, logs.path().toStdString());
    if (failures) std::fprintf(stderr, "align_latency: %d connection failures\n", failures);
    return result + failures;
}
