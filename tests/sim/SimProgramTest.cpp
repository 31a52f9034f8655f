// The vantor-sim program itself: started on this test's loopback address, read with a get pass,
// ended with SIGTERM.

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "config/ConfigLink.h"
#include "support/Loopback.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// Starts the simulator program as a forked child with stdout and stderr in a log file, then checks
// it only from outside the process. The first test connects with retries, runs a get pass over the
// shared parameter table, checks two values, then sends SIGTERM and expects exit status 0 and log
// lines naming the requests. ResetParamTable runs before and after the pass, so the table is left
// empty for later tests. The second test expects exit status 2 for each rejected command line.
const char* const kAddress = testing_support::kVantorSimProgramTestAddress;

// The caller supplies argv[0], so every call puts VANTOR_SIM_PROGRAM first in `args`. If exec
// fails, the child exits with 127, and that shows up as the child's exit status.
pid_t Launch(const std::vector<std::string>& args, const std::string& logPath) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // execv takes char*, hence the const_cast. The strings live in `args`, which outlives
        // execv in the child.
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VANTOR_SIM_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(VantorSimProgram, ServesAGetPassAndEndsOnSigterm) {
    ASSERT_TRUE(net::SocketStartup());
    testing_support::TempDir dir;
    const std::string log = dir.file("sim.log");
    pid_t pid = Launch({VANTOR_SIM_PROGRAM, "--address", kAddress, "--state", dir.file("state")}, log);
    ASSERT_GT(pid, 0);

    uint32_t address = 0;
    ASSERT_TRUE(net::ParseAddress(kAddress, &address));
    // The program needs a moment to listen: retry for a while, as a user would.
    int attempts = 0;
    // The callback sleeps 50 ms and asks for another try until its 100th call, which gives the
    // program about 5 s to start listening. After that it returns 2 instead of kPromptRetry.
    auto link = OpenConfigConnection(address, [&] {
        std::this_thread::sleep_for(50ms);
        return ++attempts < 100 ? kPromptRetry : 2;
    }, ConfigLinkOptions{2s, 2s});
    ASSERT_TRUE(link) << ReadFile(log);
    ResetParamTable();
    PassReport report = GetAllParams(*link);
    // Closes the connection before the values are checked and the program is stopped.
    link.reset();
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(ParamAt(2, 0)->value, "Vantor");
    EXPECT_EQ(ParamAt(1, 4)->value, " 1");
    ResetParamTable();

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    auto start = std::chrono::steady_clock::now();
    // waitpid with WNOHANG returns 0 while the child still runs; the loop polls every 10 ms for up
    // to 5 s.
    while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() - start < 5s)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(WIFEXITED(status)) << "still running or killed";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string output = ReadFile(log);
    // The program logs each request it answered as "get KEY -> value"; the PORT line also carries
    // its index argument.
    EXPECT_NE(output.find("get SSID -> Vantor"), std::string::npos) << output;
    EXPECT_NE(output.find("get PORT 5 -> 4035"), std::string::npos) << output;
}

TEST(VantorSimProgram, RefusesBadOptions) {
    testing_support::TempDir dir;
    // One option has a value that cannot be parsed and the other is unknown; both must end the
    // program with status 2. `args` is a copy, so inserting the program path leaves the list
    // untouched.
    for (std::vector<std::string> args : {std::vector<std::string>{"--latency", "soon"}, {"--bogus"}}) {
        args.insert(args.begin(), VANTOR_SIM_PROGRAM);
        pid_t pid = Launch(args, dir.file("log"));
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << args[1];
    }
}

}  // namespace
