/*
 * Starts a program with `posix_spawn`, with its stdout and stderr on two pipes that a reader
 * thread drains into two strings guarded by one mutex. While the program runs, callers can look at
 * the captured stdout and send signals. `Wait` then reaps the child, joins the reader thread and
 * hands back the exit status and both outputs. The destructor calls `Wait` with a 10-second limit
 * when the child has not been reaped, so the thread is joined before its members go away.
 */
#include "cli/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace testing_support {

// Copies the test's own environment first, then lets `env` override or add entries. Entries
// without '=' are dropped, and `std::map` orders the result by key.
Program::Program(std::string path, std::vector<std::string> args, std::map<std::string, std::string> env) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (auto& [key, value] : env) all[key] = value;
    std::vector<std::string> envText;
    for (auto& [key, value] : all) envText.push_back(key + "=" + value);
    std::vector<char*> envp, argv;
    // `envp` and `argv` point into `envText`, `path` and `args`, so those must stay alive until
    // `posix_spawn` returns. The by-value parameters give non-const `data()`.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    argv.push_back(path.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    // `O_CLOEXEC` keeps the pipe ends out of the child except where `dup2` places them on
    // descriptors 1 and 2.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Standard input is /dev/null, so a program that reads input sees end of file instead of
    // blocking.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int spawned = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << path;
        // Setting `pid_` to -1 turns `Signal` and `Wait` into no-ops for a program that never
        // started.
        pid_ = -1;
        ::close(out[0]);
        ::close(err[0]);
        return;
    }
    // The reader thread takes over the two read ends and closes them itself.
    reader_ = std::thread(&Program::Read, this, out[0], err[0]);
}

Program::~Program() {
    if (pid_ > 0) Wait(std::chrono::seconds(10));
}

// `poll` waits without a time limit and simply retries on error. An entry whose descriptor is
// negative is ignored by `poll`. A read of 0 (end of file) or an error closes that stream. The
// loop ends once both streams are closed, and only then is `ended_` set.
void Program::Read(int outFd, int errFd) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            std::lock_guard lock(mutex_);
            (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
        }
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
}

// Only stdout is searched. The text is checked before `ended_`, so output that arrived just before
// the end still counts. Otherwise it rechecks every 10 ms until `timeout`.
bool Program::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard lock(mutex_);
            if (out_.find(text) != std::string::npos) return true;
            if (ended_) return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Program::Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

std::string Program::out() {
    std::lock_guard lock(mutex_);
    return out_;
}

// Checks with `WNOHANG` every 5 ms. After `timeout` it kills the child and waits for it without a
// limit. A program ended by a signal, including that kill, reports status -1. A second call
// returns the default result, because `pid_` is then -1.
ProgramResult Program::Wait(std::chrono::milliseconds timeout) {
    ProgramResult result;
    if (pid_ <= 0) return result;
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        ADD_FAILURE() << "the program did not end in time; killed";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::lock_guard lock(mutex_);
    result.out = out_;
    result.err = err_;
    return result;
}

// Uses `Wait`'s default limit of 60 seconds.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
    Program program(path, args, env);
    return program.Wait();
}

}  // namespace testing_support
