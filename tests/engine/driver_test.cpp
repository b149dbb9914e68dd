// The automation driver over real pipes to the real duelvane binary, on its demo scene.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#ifndef DUELVANE_BINARY
#error "the tests need the path of the duelvane binary"
#endif

namespace {

using nlohmann::json;

// One running `duelvane --headless --drive` with its standard input and output on pipes.
class Client {
  public:
    // Starts the binary as a child process. Pipe `in` carries commands to its standard input and
    // pipe `out` carries answers back, so after the fork the parent keeps in[1] and out[0] and the
    // child uses the other two ends.
    Client() {
        // mkdtemp writes the generated name over the X characters, which is why this is a writable
        // array and not a pointer to a literal. Each client gets its own data directory, so no
        // state carries over between tests.
        char tmpl[] = "/tmp/duelvane-driver-XXXXXX";
        data_ = mkdtemp(tmpl);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // Standard error is discarded, so log output there cannot mix with the answer lines on
            // standard output.
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            // The child has to drop its copy of the write end. While it held one, closing the
            // parent's end would not produce end of input, and the test that ends the game that
            // way would time out.
            close(in[1]);
            close(out[0]);
            // The demo scene by name: once the game registers its menu scene, that one starts
            // by default.
            execl(DUELVANE_BINARY, DUELVANE_BINARY, "--headless", "--drive", "--scene", "DemoScene",
                  "--data", data_.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
            // from the test process, and 127 then shows up in wait_exit as a failed start.
            _exit(127);
        }
        // The parent gives up the child's ends. With its copy of out[1] closed, read returns 0
        // once the child is gone, and read_line can return "" at once instead of waiting for its
        // timeout.
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    // The process is killed and reaped before its data directory is removed, so it cannot write
    // there during the removal. When wait_exit has already collected the child, pid_ is -1 and the
    // kill is skipped.
    ~Client() {
        close_input();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(from_);
        std::filesystem::remove_all(data_);
    }

    // Returns void because the ASSERT macros can only be used in functions without a return value.
    // The newline ends the command, so a line must not contain one itself; dump() without an
    // indent keeps a command on one line.
    void send_raw(const std::string& line) {
        std::string s = line + "\n";
        ASSERT_EQ(write(to_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    // The next answer line, or "" after `timeout` seconds.
    std::string read_line(double timeout = 20) {
        // The deadline covers the whole call, so an answer that trickles in piece by piece does
        // not extend the wait. A steady clock is not affected by changes to the system time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        while (true) {
            // The buffer is searched before polling because one read may deliver several lines.
            // Whatever follows the first newline stays in buf_ for the next call, and a partial
            // line stays there until its rest arrives.
            auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The remaining time is cut to whole milliseconds, so less than one millisecond counts
            // as expired. This also keeps a negative value from poll, which would take it as an
            // unlimited wait.
            if (left.count() <= 0)
                return "";
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return "";
            char chunk[4096];
            ssize_t n = read(from_, chunk, sizeof chunk);
            if (n <= 0)
                return "";
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    json ask(const json& cmd) {
        send_raw(cmd.dump());
        std::string line = read_line();
        // With exceptions turned off, text that does not parse, including the "" of a timeout,
        // becomes a discarded value. The object check below then reports a test failure that shows
        // the raw line.
        json j = json::parse(line, nullptr, false);
        EXPECT_TRUE(j.is_object()) << "answer: " << line;
        return j;
    }
    // May be called more than once: to_ becomes -1 after the first close, so the destructor does
    // not close a descriptor number that may have been reused since.
    void close_input() {
        if (to_ >= 0)
            close(to_);
        to_ = -1;
    }
    // Waits for the process to end; its exit status, or -1 if it did not end in time.
    int wait_exit(double timeout = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        // Polls every 10 ms with WNOHANG, because a blocking waitpid would hang the test if the
        // process did not end.
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // The child is reaped now and its process id may be given to another process, so
                // the destructor must not send a signal to it.
                pid_ = -1;
                // 128 stands for an end by signal, which keeps a crash distinct from a clean exit
                // with status 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            usleep(10000);
        }
        return -1;
    }

  private:
    std::string data_;
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string buf_;
};

// Returns a pointer into `tree`, valid only as long as that answer lives, or null when no object
// has exactly this path. The answer must have an "objects" key, since indexing a const value does
// not create one.
const json* find_path(const json& tree, const std::string& path) {
    for (const auto& o : tree["objects"])
        if (o["path"] == path)
            return &o;
    return nullptr;
}

TEST(Driver, TreeListsTheSceneWithPathsAndStates) {
    Client c;
    json tree = c.ask({{"cmd", "tree"}});
    ASSERT_EQ(tree["ok"], true);
    const json* play = find_path(tree, "Canvas/PlayButton");
    ASSERT_TRUE(play);
    EXPECT_EQ((*play)["active"], true);
    EXPECT_EQ((*play)["interactable"], true);
    // A visible object says where it is: headless, in canvas units, inside the canvas.
    const json& rect = (*play)["rect"];
    ASSERT_TRUE(rect.is_array() && rect.size() == 4) << play->dump();
    EXPECT_GE(rect[0].get<double>(), 0);
    EXPECT_GE(rect[1].get<double>(), 0);
    EXPECT_GT(rect[2].get<double>(), 0);
    EXPECT_GT(rect[3].get<double>(), 0);
    EXPECT_LE(rect[0].get<double>() + rect[2].get<double>(), 1080);
    EXPECT_LE(rect[1].get<double>() + rect[3].get<double>(), 1920);
    EXPECT_TRUE(find_path(tree, "Canvas/List/Content/Row#3"));
    const json* banner = find_path(tree, "Canvas/Banner");
    ASSERT_TRUE(banner);
    EXPECT_EQ((*banner)["active"], false);
    EXPECT_FALSE(banner->contains("rect"));
    EXPECT_EQ((*banner)["text"], "Ready");
}

TEST(Driver, PressThenTextAndErrorsLeaveTheGameRunning) {
    Client c;
    EXPECT_EQ(c.ask({{"cmd", "press"}, {"path", "Canvas/PlayButton"}})["ok"], true);
    EXPECT_EQ(c.ask({{"cmd", "text"}, {"path", "Canvas/Status"}})["text"], "Pressed 1 time");

    c.send_raw("this is not json");
    json bad = json::parse(c.read_line(), nullptr, false);
    EXPECT_EQ(bad["ok"], false);
    EXPECT_TRUE(bad["error"].is_string());
    const json errors[] = {
        {{"cmd", "fly"}},
        {{"nocmd", 1}},
        {{"cmd", "press"}},
        {{"cmd", "press"}, {"path", "Canvas/Nowhere"}},
        {{"cmd", "press"}, {"path", "Canvas/Status"}},     // not a button
        {{"cmd", "press"}, {"path", "Canvas/Banner"}},     // inactive
        {{"cmd", "text"}, {"path", "Canvas/PlayButton"}},  // no text on it
    };
    for (const json& cmd : errors) {
        json a = c.ask(cmd);
        EXPECT_EQ(a["ok"], false) << cmd.dump();
        EXPECT_TRUE(a["error"].is_string()) << cmd.dump();
    }
    // The counter goes from 1 to exactly 2, which shows that none of the rejected commands above
    // pressed the button.
    EXPECT_EQ(c.ask({{"cmd", "press"}, {"path", "Canvas/PlayButton"}})["ok"], true);
    EXPECT_EQ(c.ask({{"cmd", "text"}, {"path", "Canvas/Status"}})["text"], "Pressed 2 times");
}

TEST(Driver, UntilWaitsForTheConditionOrTimesOutInRealTime) {
    Client c;
    json ok =
        c.ask({{"cmd", "until"}, {"path", "Canvas/Banner"}, {"active", true}, {"timeout", 10}});
    EXPECT_EQ(ok["ok"], true);
    EXPECT_GE(ok["time"].get<double>(), 1.0 - 1e-6);  // the demo shows it after one second
    // Measured on the test's own clock, because the timeout of `until` is real time, while the
    // "time" field above is compared with the demo's own second.
    auto start = std::chrono::steady_clock::now();
    json late = c.ask({{"cmd", "until"},
                       {"path", "Canvas/Status"},
                       {"text_contains", "never shown"},
                       {"timeout", 0.4}});
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(late["ok"], false);
    EXPECT_EQ(late["error"], "timeout");
    EXPECT_GE(took, 0.4);
    json text = c.ask({{"cmd", "until"},
                       {"path", "Canvas/Status"},
                       {"text_contains", "Pressed 0"},
                       {"timeout", 1}});
    EXPECT_EQ(text["ok"], true);
}

TEST(Driver, DragOnARowScrollsTheListInsteadOfPressingIt) {
    Client c;
    EXPECT_EQ(c.ask({{"cmd", "drag"}, {"path", "Canvas/List/Content/Row#2"}, {"dy", 120}})["ok"],
              true);
    EXPECT_EQ(c.ask({{"cmd", "text"}, {"path", "Canvas/Status"}})["text"], "Scrolled to 120");
    // Half a second of game time at 60 frames per second is 30 frames.
    EXPECT_EQ(c.ask({{"cmd", "advance"}, {"seconds", 0.5}})["frames"], 30);
}

TEST(Driver, EndOfInputAndQuitEndTheGame) {
    {
        // Each client has its own block, so the first process is gone before the second one
        // starts.
        Client c;
        c.close_input();
        EXPECT_EQ(c.wait_exit(), 0);
    }
    {
        Client c;
        EXPECT_EQ(c.ask({{"cmd", "quit"}})["ok"], true);
        EXPECT_EQ(c.wait_exit(), 0);
    }
}

}  // namespace
