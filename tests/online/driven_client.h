// Test helper: a duelvane client process under the automation driver, one JSON command and one
// JSON answer a line over pipes, so that a test can drive several real clients at once.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testkit {

class DrivenClient {
  public:
    // Starts program --headless --drive with args; standard error goes to errFile.
    DrivenClient(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& errFile);
    ~DrivenClient();
    DrivenClient(const DrivenClient&) = delete;
    DrivenClient& operator=(const DrivenClient&) = delete;

    // Sends one command and waits for its answer; an answer that does not parse, or the end of
    // the client's output, comes back as {"ok":false,"error":...}.
    nlohmann::json Send(const nlohmann::json& command);
    // Send, and fail the test (with the answer) unless it answers ok.
    nlohmann::json Must(const nlohmann::json& command);

    // Ends the client: quit, then waits (kills it after a few seconds). Gives its exit status.
    int Quit();
    const std::filesystem::path& errFile() const { return errFile_; }

  private:
    pid_t pid_ = -1;
    int in_ = -1;   // the client's standard input
    int out_ = -1;  // the client's standard output
    std::string buffer_;
    std::filesystem::path errFile_;
};

}  // namespace testkit
