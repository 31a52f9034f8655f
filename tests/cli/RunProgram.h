#pragma once
// Runs a program as a user would from a shell: its own environment, stdout and stderr captured apart,
// its exit status, and signals for the programs that run until interrupted.

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace testing_support {

struct ProgramResult {
    int status = -1;  // the exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

class Program {
public:
    // `env` entries replace or add to the test's own environment.
    Program(std::string path, std::vector<std::string> args, std::map<std::string, std::string> env = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits until stdout holds `text`; false on time-out or when the program ended first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    void Signal(int signal);
    // Waits for the end (killing the program after `timeout`) and returns what it did.
    ProgramResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    std::string out();

private:
    void Read(int outFd, int errFd);
    pid_t pid_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string out_, err_;
    bool ended_ = false;
};

// Runs the program to its end.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {});

}  // namespace testing_support
