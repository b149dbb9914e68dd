// The driven client process and its line protocol.
#include "driven_client.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace testkit {

// Joins the client to two pipes, one for commands and one for answers. The child puts its ends in
// place as standard input and output and then becomes the program, while the parent keeps the
// opposite ends for Send.
DrivenClient::DrivenClient(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& errFile)
    : errFile_(errFile) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0)
            dup2(err, 2);
        // The copies made by dup2 stay open. The originals must go, above all the write end of the
        // child's own input: while the child held it, closing in_ in the parent would never give
        // the client an end of input.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            close(fd);
        std::vector<std::string> all = {program, "--headless", "--drive"};
        all.insert(all.end(), args.begin(), args.end());
        // argv only points into the strings of all, so it is filled after that vector has its
        // final size; a later insertion could move the strings. execv needs the null pointer at
        // the end.
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the output buffers copied from the test process.
        _exit(127);
    }
    close(toChild[0]);
    // With the parent's copy of this write end closed, read can report the end of output once the
    // client is gone.
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // Without this, writing to a client that has ended would kill the test process; now write
    // fails and Send returns an error answer.
    signal(SIGPIPE, SIG_IGN);
}

DrivenClient::~DrivenClient() {
    if (pid_ > 0)
        Quit();
}

nlohmann::json DrivenClient::Send(const nlohmann::json& command) {
    std::string line = command.dump() + "\n";
    // A pipe may take only part of a long line, so the rest is sent from where the last write
    // stopped.
    for (std::size_t done = 0; done < line.size();) {
        ssize_t n = write(in_, line.data() + done, line.size() - done);
        if (n <= 0)
            return {{"ok", false}, {"error", "the client's input is closed"}};
        done += static_cast<std::size_t>(n);
    }
    while (true) {
        // A read may bring half a line or more than one. Bytes after the newline stay in buffer_
        // for the next call, so answers pair with commands purely by their order.
        std::size_t eol = buffer_.find('\n');
        if (eol != std::string::npos) {
            std::string answer = buffer_.substr(0, eol);
            buffer_.erase(0, eol + 1);
            // The last argument turns exceptions off, so bad input gives a discarded value instead
            // of a throw.
            nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
            if (parsed.is_discarded())
                return {{"ok", false}, {"error", "an answer that is not JSON: " + answer}};
            return parsed;
        }
        char chunk[65536];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {{"ok", false}, {"error", "the client ended"}};
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

nlohmann::json DrivenClient::Must(const nlohmann::json& command) {
    nlohmann::json answer = Send(command);
    // An answer without "ok" counts as failed. The expectation does not end the test, so the
    // caller still receives the answer.
    EXPECT_TRUE(answer.value("ok", false)) << command.dump() << " -> " << answer.dump();
    return answer;
}

int DrivenClient::Quit() {
    if (pid_ <= 0)
        return -1;
    // The answer is ignored, since a client that has already ended must still be reaped below.
    Send({{"cmd", "quit"}});
    close(in_);
    int status = 0;
    // Polls 100 times at 50 ms, about five seconds. Clearing pid_ makes a second Quit, or the
    // destructor after it, do nothing. The value returned is the raw one from waitpid: 0 for a
    // normal exit with code 0, otherwise to be read with WEXITSTATUS and its relatives.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            close(out_);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    // Waits without a time limit, because a killed process is sure to end and has to be reaped; -1
    // tells the caller that the client did not quit by itself.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    close(out_);
    return -1;
}

}  // namespace testkit
