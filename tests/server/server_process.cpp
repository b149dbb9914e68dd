// Spawning, waiting for the ready line, and stopping server programs for the tests.
#include "server_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs a server program as a child process. The constructor spawns it with its output sent to
// files, then reads the standard output file again and again until the ready line gives the
// address. stop() and kill() end the child and collect its exit status, and both leave pid_ at -1,
// which later calls and the destructor take to mean that nothing is left to stop. The output files
// stay in place, so stderrText() still works after a stop.
extern char** environ;

namespace testkit {

namespace {

// A file that cannot be opened yields an empty string, not an error.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

ServerProcess::ServerProcess(const std::string& program, std::vector<std::string> args,
                             const std::filesystem::path& logDir,
                             std::vector<std::string> extraEnv) {
    // Process id plus counter keep the file names apart, between test processes and between
    // several servers in one test: the first spawn in process 4242 of a program called server
    // gives server-4242-0.out.
    static std::atomic<int> counter{0};
    const std::string stem = std::filesystem::path(program).filename().string() + "-" +
                             std::to_string(::getpid()) + "-" + std::to_string(counter++);
    stdoutFile_ = logDir / (stem + ".out");
    stderrFile_ = logDir / (stem + ".err");

    // argv will point into these strings, so argStore must be complete before the first pointer is
    // taken and must live until the spawn: growing it later could move the strings and leave the
    // pointers dangling. envStore and envp follow the same rule.
    std::vector<std::string> argStore{program};
    for (auto& a : args)
        argStore.push_back(std::move(a));
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (auto& e : extraEnv)
        envStore.push_back(std::move(e));
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // A program that reads standard input gets end of file at once instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // program must be a path, as posix_spawn does not search PATH. The error number is the return
    // value, not errno.
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program);

    static const std::regex ready(R"(ready on (https?://[^\s:]+:(\d+)))");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch m;
        const std::string out = readAll(stdoutFile_);
        if (std::regex_search(out, m, ready)) {
            baseUrl_ = m[1];
            port_ = std::stoi(m[2]);
            return;
        }
        int status = 0;
        // WNOHANG returns 0 while the child runs. Once it returns the pid the child is reaped and
        // the number may be reused, so pid_ is cleared.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error(program + " exited before it was ready:\n" +
                                     readAll(stderrFile_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The destructor does not run for an object whose constructor throws, so the child has to be
    // ended here.
    kill();
    throw std::runtime_error(program + " printed no ready line in 60 s:\n" + readAll(stderrFile_));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0)
        stop();
}

std::string ServerProcess::stderrText() const {
    return readAll(stderrFile_);
}

int ServerProcess::stop() {
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Death by a signal has no exit status and is reported as -1 too.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
    return -1;
}

void ServerProcess::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto candidate = base / ("duelvane-test-" + std::to_string(rd()));
        // False means that the name already exists, so another number is drawn; other errors
        // throw.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testkit
