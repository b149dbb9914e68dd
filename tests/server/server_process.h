// Test helper: runs a real server program on an ephemeral loopback port and stops it again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testkit {

class ServerProcess {
  public:
    // Starts program with args (add "--port 0" yourself), waits for its ready line on standard
    // output ("... ready on http://127.0.0.1:PORT") and records the address. Standard output and
    // error go to files in logDir. Throws std::runtime_error when the program exits or stays
    // silent.
    ServerProcess(const std::string& program, std::vector<std::string> args,
                  const std::filesystem::path& logDir, std::vector<std::string> extraEnv = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    [[nodiscard]] const std::string& baseUrl() const {
        return baseUrl_;
    }  // "http://127.0.0.1:PORT"
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] std::string stderrText() const;

    // SIGTERM and wait; returns the exit status (-1 when it had to be killed).
    int stop();
    // SIGKILL, as a crash would end it.
    void kill();

  private:
    pid_t pid_ = -1;
    std::string baseUrl_;
    int port_ = 0;
    std::filesystem::path stdoutFile_, stderrFile_;
};

// A fresh temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace testkit
