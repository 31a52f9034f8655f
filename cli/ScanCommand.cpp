// scan: find units by connecting to port 4070 on every host of the networks given, many at once, and
// asking those that accept for their serial number and firmware version.

#include <CLI/CLI.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "cli/Cli.h"
#include "cli/Text.h"
#include "config/ConfigLink.h"
#include "net/Socket.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// More addresses than this in one scan is a mistake, not a search for a telescope.
constexpr uint64_t kMaxHosts = 65536;

// connectTimeout is in seconds and bounds only each host's accept. The questions that follow use
// the global timeout, capped in Scan.
struct ScanOptions {
    std::vector<std::string> networks;
    double connectTimeout = 1.0;
};

// The hosts of "a.b.c.d/n" (or of a lone address): without the network and broadcast addresses,
// except in the /31 and /32 networks that have none.
bool AddHosts(const std::string& cidr, std::vector<uint32_t>& hosts, std::string* error) {
    const size_t slash = cidr.find('/');
    uint32_t base = 0;
    int prefix = 32;
    if (!net::ParseAddress(cidr.substr(0, slash), &base)) {
        *error = "\"" + cidr + "\" is no network such as 192.168.1.0/24";
        return false;
    }
    if (slash != std::string::npos) {
        const std::string bits = cidr.substr(slash + 1);
        // Checking for at most two digits before calling stoi means it cannot throw or overflow.
        // Forms such as "", "/ 8" or "/033" are rejected.
        if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(bits) > 32) {
            *error = "\"" + cidr + "\": the prefix length after / must be 0 to 32";
            return false;
        }
        prefix = std::stoi(bits);
    }
    const uint64_t size = uint64_t{1} << (32 - prefix);
    // The count includes hosts already collected from earlier networks, so the bound covers the
    // whole scan. Overlapping networks count twice here, because duplicates are removed later.
    if (size + hosts.size() > kMaxHosts) {
        *error = "\"" + cidr + "\" holds too many addresses; scan at most " + std::to_string(kMaxHosts) +
                 " at once (a /16)";
        return false;
    }
    const uint32_t network = prefix == 0 ? 0 : base & ~static_cast<uint32_t>(size - 1);
    // Networks of more than two addresses drop their first (network) and last (broadcast) entries;
    // /31 and /32 keep all of theirs.
    const uint64_t first = size > 2 ? 1 : 0, last = size > 2 ? size - 2 : size - 1;
    for (uint64_t i = first; i <= last; ++i) hosts.push_back(network + static_cast<uint32_t>(i));
    return true;
}

// The hosts that accept a connection on port 4070, by non-blocking connects many at a time.
std::vector<uint32_t> OpenHosts(const std::vector<uint32_t>& hosts, net::Millis timeout) {
    // At most 512 connects are in flight, or the soft descriptor limit minus 64 when that is
    // lower, but never fewer than 1. A soft limit of 256 gives 192.
    rlimit files{};
    size_t limit = 512;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        limit = std::clamp<size_t>(files.rlim_cur > 64 ? files.rlim_cur - 64 : 1, 1, limit);

    struct Probe {
        uint32_t address;
        int fd;
        Clock::time_point deadline;
    };
    std::vector<Probe> probes;
    std::vector<uint32_t> open;
    size_t next = 0;
    while (next < hosts.size() || !probes.empty()) {
        while (next < hosts.size() && probes.size() < limit) {
            const uint32_t address = hosts[next++];
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
            if (fd < 0) {
                // If a socket cannot be made while nothing is in flight, waiting would free no
                // descriptor, so the host is skipped as closed. Otherwise the same host is retried
                // once some probes have finished.
                if (probes.empty()) continue;  // no socket at all for this host: it cannot be probed
                --next;                        // out of descriptors for now: finish some first
                break;
            }
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(CONFIG_PORT);
            to.sin_addr.s_addr = htonl(address);
            // A connect that succeeds at once counts as open without any polling.
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
                open.push_back(address);
                ::close(fd);
            } else if (errno == EINPROGRESS) {
                probes.push_back({address, fd, Clock::now() + timeout});
            } else {
                ::close(fd);
            }
        }
        // Reached when every socket in this round failed or connected at once; the outer loop
        // moves on to the next hosts.
        if (probes.empty()) continue;
        std::vector<pollfd> fds;
        Clock::time_point soonest = probes.front().deadline;
        for (const Probe& p : probes) {
            fds.push_back({p.fd, POLLOUT, 0});
            soonest = std::min(soonest, p.deadline);
        }
        // Waits until the earliest deadline plus 1 ms, so truncation to milliseconds does not wake
        // the loop just before that deadline. Deadlines already past give a 1 ms wait.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0) + 1));
        const Clock::time_point now = Clock::now();
        std::vector<Probe> still;
        for (size_t i = 0; i < probes.size(); ++i) {
            const Probe& p = probes[i];
            // Any event ends the probe, whether the socket became writable, failed or hung up.
            // Only an SO_ERROR of zero means the host accepted.
            if (fds[i].revents != 0) {
                int error = 0;
                socklen_t length = sizeof error;
                if (::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                    open.push_back(p.address);
                ::close(p.fd);
            } else if (now >= p.deadline) {
                ::close(p.fd);
            } else {
                still.push_back(p);
            }
        }
        probes = std::move(still);
    }
    // Connects complete in any order, so the result is sorted into address order.
    std::sort(open.begin(), open.end());
    return open;
}

struct Found {
    uint32_t address = 0;
    bool answered = false;
    std::optional<std::string> serial, firmware;
};

// Sends a get request for the key and reads one line as the answer. The result is empty when the
// key cannot be formatted, the send fails or no line arrives.
std::optional<std::string> Ask(ConfigConnection& link, const char* key) {
    const std::optional<std::string> request = FormatGetRequest(key);
    if (!request || !link.Send(*request)) return std::nullopt;
    return link.ReadLine();
}

// The firmware is asked for only after the serial number came back. A unit counts as answered only
// when both did.
void Identify(Found& unit, const ConfigLinkOptions& options) {
    std::optional<ConfigConnection> link = OpenConfigConnection(unit.address, ConnectionPrompt(), options);
    if (!link) return;
    unit.serial = Ask(*link, "SERIALN");
    if (unit.serial) unit.firmware = Ask(*link, "FWVERSION");
    unit.answered = unit.serial && unit.firmware;
}

int Scan(const Context& context, const ScanOptions& options) {
    std::vector<uint32_t> hosts;
    for (const std::string& network : options.networks) {
        std::string error;
        if (!AddHosts(network, hosts, &error)) return UsageError(error);
    }
    std::sort(hosts.begin(), hosts.end());
    // Sorting and removing duplicates means overlapping networks probe each address once, and the
    // summary counts distinct addresses.
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());

    const Clock::time_point start = Clock::now();
    const auto connectTimeout = net::Millis(std::max<long long>(1, std::llround(options.connectTimeout * 1000)));
    const std::vector<uint32_t> open = OpenHosts(hosts, connectTimeout);

    // A unit answers in milliseconds; whoever else listens on the port need not hold the scan up.
    ConfigLinkOptions link = context.LinkOptions();
    // Both timeouts are capped at 2 s, so a listener that never replies holds its worker for at
    // most that long per step.
    link.connectTimeout = std::min(link.connectTimeout, net::Millis(2000));
    link.replyTimeout = std::min(link.replyTimeout, net::Millis(2000));
    std::vector<Found> found(open.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // Each index is claimed once, so found[i] is written only by the thread that claimed it.
        for (size_t i; (i = next.fetch_add(1)) < found.size();) {
            found[i].address = open[i];
            Identify(found[i], link);
        }
    };
    std::vector<std::thread> threads;
    // Uses at least 32 workers, or --jobs when larger, but never more than the open hosts. With
    // none open, no thread starts.
    const size_t workers = std::min(found.size(), static_cast<size_t>(std::max(context.global.jobs, 32)));
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    int answered = 0;
    for (const Found& unit : found) {
        const std::string address = net::FormatAddress(unit.address);
        // A host that accepted but did not answer like a unit is noted on stderr and left out of
        // the count. Output stays in address order because open is sorted.
        if (!unit.answered) {
            Note(address + ": port 4070 is open but nothing answered like a unit");
            continue;
        }
        ++answered;
        std::string line;
        if (context.global.json) {
            line = Json{{"address", address}, {"serialNumber", JsonValue(unit.serial)},
                        {"firmwareVersion", JsonValue(unit.firmware)}}
                       .dump();
        } else {
            line = address + "  " + Quoted(*unit.serial) + "  " + Quoted(*unit.firmware);
        }
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    char summary[160];
    // The summary goes to stderr with the count, the distinct addresses scanned and the elapsed
    // time, which covers both the probing and the questions.
    std::snprintf(summary, sizeof summary, "%d %s answered; %zu addresses scanned in %.2f s", answered,
                  answered == 1 ? "unit" : "units", hosts.size(), seconds);
    Note(summary);
    // Succeeds even when no unit answered. Only a bad network argument returns another status.
    return kExitOk;
}

}  // namespace

void AddScanCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<ScanOptions>();
    CLI::App* scan = app.add_subcommand("scan", "find units on the networks given (port 4070 on every host)");
    scan->add_option("networks", options->networks, "networks to search, such as 192.168.1.0/24 (no default)")
        ->type_name("CIDR")
        ->required();
    scan->add_option("--connect-timeout", options->connectTimeout, "seconds to wait for each host to accept")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 60.0))
        ->default_val(1.0);
    scan->footer("Example:\n  vantorctl scan 192.168.1.0/24\n"
                 "Prints ADDRESS \"SERIAL\" \"FIRMWARE\" for each unit that answered, in address order.");
    scan->callback([&context, options] { context.run = [options](Context& c) { return Scan(c, *options); }; });
}

}  // namespace cli
