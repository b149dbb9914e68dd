// Fills a server store with many signed-in users and their counters, for the load benchmark.
#include "server/store/store.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(
            stderr,
            "usage: seed-load-users DB USERS   (DB as the server's --db, e.g. sqlite:/tmp/x.db)\n");
        return 2;
    }
    const int users = std::atoi(argv[2]);
    auto store = server::openStore(argv[1], ".", 1);
    const char* brands[] = {"voltara", "corvane", "haldor", "isvik", "ometra"};
    for (int i = 1; i <= users; ++i) {
        server::User user;
        user.id = 100000 + i;
        user.empCode = "L" + std::to_string(i);
        user.playerName = "Load Player " + std::to_string(i);
        user.organizationName = "Dealership " + std::to_string(i % 40);
        user.jobRole = "Sales Consultant";
        user.dealerCode = "UNO-L" + std::to_string(i % 40);
        user.brands = {brands[i % 5], brands[(i + 2) % 5]};
        store->saveUser(user, 1'797'000'000);
        // A few matches each, group-wide: wins without a start count as played too.
        const int won = 1 + i % 6;
        const int lost = i % 4;
        for (int m = 0; m < won; ++m)
            store->recordWin(user.id, 4, 75, "2026-12", 1'797'000'000 + m);
        for (int m = 0; m < lost; ++m)
            store->recordStart(user.id, 4, 1'797'000'100 + m);
    }
    std::printf("seed-load-users: %d users\n", users);
    return 0;
}
