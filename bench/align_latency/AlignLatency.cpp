// How quickly the Align page shows what the unit answers, and what the connected page costs while
// nothing happens. Run by bench/align_latency.sh; loopback only.
//
// Latency: the stand-in unit runs in this process and notes the moment it sends each position reply;
// the page notes the moment it has finished each refresh (members updated, controls rewritten). Each
// refresh is paired with the latest reply sent before it (replies come about 60 ms apart, far more
// than the latency).
// CPU: the unit runs as a separate vantor-sim process, so /proc/self/stat counts only the program.

#include <QApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "align/CVantorAlign.h"
#include "net/Socket.h"
#include "sim/Unit.h"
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

// User plus system CPU time of a process, in seconds.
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

int MeasureLatency(const std::string& address, uint32_t address32, int seconds) {
    std::mutex mutex;
    std::vector<Clock::time_point> replies;
    sim::UnitOptions options;
    options.log = [&](const std::string& line) {
        if (line.find("<- Q ->") == std::string::npos) return;
        std::lock_guard lock(mutex);
        replies.push_back(Clock::now());  // logged just before the reply is sent
    };
    sim::Unit unit(options);
    if (!unit.Start(address)) {
        std::fprintf(stderr, "align_latency: cannot serve on %s: %s\n", address.c_str(), unit.error().c_str());
        return 1;
    }
    auto page = OpenPage(address32);
    if (!Connect(*page)) {
        std::fprintf(stderr, "align_latency: the page did not connect\n");
        return 1;
    }
    RunFor(std::chrono::seconds(seconds));
    const std::vector<Clock::time_point> shown = page->refreshes;
    page.reset();  // stops the worker and waits for it
    unit.Stop();

    std::vector<double> latencies;  // microseconds
    {
        std::lock_guard lock(mutex);
        for (Clock::time_point s : shown) {
            auto it = std::upper_bound(replies.begin(), replies.end(), s);
            if (it == replies.begin()) continue;
            latencies.push_back(std::chrono::duration<double, std::micro>(s - *std::prev(it)).count());
        }
    }
    if (std::getenv("ALIGN_LATENCY_LIST"))
        for (size_t i = 0; i < latencies.size(); ++i) std::printf("  %zu: %.0f us\n", i, latencies[i]);
    std::sort(latencies.begin(), latencies.end());
    double period = 0;
    if (replies.size() > 1)
        period = std::chrono::duration<double, std::milli>(replies.back() - replies.front()).count() /
                 static_cast<double>(replies.size() - 1);
    std::printf("reply-to-display latency over %zu refreshes (%d s, %zu position replies, one every %.1f ms):\n",
                latencies.size(), seconds, replies.size(), period);
    std::printf("  median %.0f us, p90 %.0f us, p99 %.0f us, max %.0f us\n", Percentile(latencies, 0.5),
                Percentile(latencies, 0.9), Percentile(latencies, 0.99), latencies.empty() ? 0.0 : latencies.back());
    return latencies.empty() ? 1 : 0;
}

int MeasureIdleCpu(const std::string& address, uint32_t address32, int seconds) {
    const char* simArgs[] = {VANTOR_SIM_PROGRAM, "--address", address.c_str(), nullptr};
    pid_t sim = 0;
    // Its log goes nowhere: the measurement is about this process.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&sim, VANTOR_SIM_PROGRAM, &files, nullptr, const_cast<char**>(simArgs), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        std::fprintf(stderr, "align_latency: cannot start %s\n", VANTOR_SIM_PROGRAM);
        return 1;
    }
    RunFor(std::chrono::milliseconds(300));  // lets the unit start listening

    auto page = OpenPage(address32);
    const auto measure = [&](const char* what) {
        const double cpu0 = CpuSeconds("/proc/self/stat");
        const double sim0 = CpuSeconds("/proc/" + std::to_string(sim) + "/stat");
        const Clock::time_point t0 = Clock::now();
        RunFor(std::chrono::seconds(seconds));
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = CpuSeconds("/proc/self/stat") - cpu0;
        const double simCpu = CpuSeconds("/proc/" + std::to_string(sim) + "/stat") - sim0;
        std::printf("CPU %-28s program %.2f%% of one core (%.2f s in %.1f s); vantor-sim %.2f%%\n", what,
                    100.0 * cpu / wall, cpu, wall, 100.0 * simCpu / wall);
    };
    measure("page open, not connected:");
    int result = 0;
    if (Connect(*page)) {
        RunFor(std::chrono::milliseconds(500));
        measure("connected and idle:");
    } else {
        std::fprintf(stderr, "align_latency: the page did not connect to vantor-sim\n");
        result = 1;
    }
    page.reset();
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    return result;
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
    int result = MeasureLatency(address, address32, seconds);
    result += MeasureIdleCpu(address, address32, seconds);
    if (failures) std::fprintf(stderr, "align_latency: %d connection failures\n", failures);
    return result + failures;
}
