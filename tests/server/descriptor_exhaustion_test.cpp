// The listener out of descriptors: it sheds an idle connection and waits instead of spinning.
#include "http_client.h"
#include "raw_socket.h"
#include "server/http/http_server.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// CPU seconds this process has used so far, every thread together.
double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int highestOpenDescriptor() {
    int highest = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            highest = std::max(highest, std::atoi(entry->d_name));
    }
    ::closedir(dir);
    return highest;
}

server::HttpResponse ping(const server::HttpRequest&) {
    return server::HttpResponse::json(200, "{}");
}

TEST(ListenerLimits, OutOfDescriptorsTheListenerShedsAndWaitsInsteadOfSpinning) {
    server::HttpServerOptions options;
    options.threads = 2;
    server::HttpServer listener(options);
    listener.router().add({"GET"}, "/ping", ping, server::Work::Inline);

    // The peers queue in the listen backlog before the listener runs; then the process is left
    // room for only a few more descriptors, so accepting them runs out.
    std::vector<int> peers;
    for (int i = 0; i < 40; ++i)
        peers.push_back(testkit::connectIdle(listener.port()));
    ASSERT_NE(peers.back(), -1);
    // Descriptors take the lowest free number, so the holes below the highest are filled first.
    std::vector<int> fillers;
    const int highest = highestOpenDescriptor();
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) {
        fillers.push_back(fd);
        if (fd >= highest)
            break;
    }
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(highestOpenDescriptor() + 9);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    listener.start();

    // Each peer is taken in turn, the longest idle shed to make room, until the backlog is empty.
    EXPECT_TRUE(testkit::closedByServer(peers.front(), std::chrono::seconds(20)))
        << "the first idle peer was shed to make room for the queued ones";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = ownCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double used = ownCpuSeconds() - before;
    EXPECT_LT(used, 0.3) << "CPU seconds in one second at the descriptor limit: the listener spins";

    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(testkit::get(listener.baseUrl() + "/ping").status, 200);
    testkit::closeAll(peers);
    testkit::closeAll(fillers);
}

}  // namespace
