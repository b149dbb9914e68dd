// Cold start: from the launch hand-off to a usable menu with every card picture and logo loaded,
// against duelvane-server and operator-standin on loopback, beside the curl program fetching the
// same addresses in one process. Prints a table of medians and their ratios.
//
//   bench_cold_start [--rounds N]
//
// The client runs in this process as the game does (launch scene, sign-in, menu scene, catalogue),
// each round twice: with frames as fast as they go, which times the work itself and is the
// figure held against the peer's, and with frames paced at 60 a second as on a phone's screen,
// where each step that waits on a reply lands on a frame (a paced client cannot show anything
// before its next frame, so that figure counts frames, and no pace can beat one frame). The
// peer's figures are the transfer times curl reports for each address (-w %{time_total}),
// without its start-up: the pictures in one process, and the three sign-in round trips (look-up,
// login, card list) in another. The target is 1.5 x the pictures' time plus the round trips.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/picture_decode.h"
#include "engine/store.h"
#include "engine/web_request.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/CatalogueLoad.h"
#include "game/backend/LaunchData.h"
#include "game/model/GameSettings.h"
#include "game/model/ServerStatics.h"
#include "game/scenes/LaunchScene.h"
#include "game/shell/UIManager.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A service program on an ephemeral port, stopped with the object.
class Service {
  public:
    Service(const std::string& program, std::vector<std::string> args, const fs::path& dir) {
        const fs::path out = dir / (fs::path(program).filename().string() + ".out");
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            std::ifstream in(out);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            if (auto at = text.find("ready on "); at != std::string::npos) {
                std::istringstream rest(text.substr(at + 9));
                rest >> base_;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error(program + " did not start; see " + out.string());
    }
    ~Service() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& base() const { return base_; }

  private:
    pid_t pid_ = -1;
    std::string base_;
};

// The moments (seconds from the start) at which each step of the cold start was first seen.
struct Phases {
    double login = 0, menu = 0, cardList = 0, pictures = 0;
};

struct ClientRun {
    double seconds = 0;
    int frames = 0;
    Phases phases;
    std::vector<engine::SentRequest> sent;
};

bool MenuReady() {
    game::UIManager* ui = game::UIManager::ins;
    game::AllCardsManager* cards = game::AllCardsManager::instance;
    if (!ui || !cards || cards->allCards.empty() || !ui->mainContainer ||
        !ui->mainContainer->active_self() || !ui->loadingCanvas || ui->loadingCanvas->active_self())
        return false;
    for (const auto& c : cards->allCards)
        if (!c->CARD_LOGO.picture || !c->CARD_SPRITE.picture ||
            engine::is_placeholder(c->CARD_LOGO.picture) ||
            engine::is_placeholder(c->CARD_SPRITE.picture))
            return false;
    return true;
}

ClientRun RunClient(const std::string& api, const std::string& op, bool paced) {
    ClientRun run;
    game::GameSettings settings;
    {
        auto eng = std::make_unique<engine::Engine>();
        engine::set_store(engine::Store::in_memory());
        auto web = std::make_unique<engine::WebClient>(*eng);
        game::ServerStatics::Configure(api + "/v1/api/", op + "/api/", op);
        game::LaunchData::SetDesktop(std::string(R"({"EmployeeId":"E1001"})"), std::nullopt);
        game::AuthSession::ins().Reset();
        game::InstallCatalogueBackend();
        game::GameSettings::ins = &settings;
        game::RegisterLaunchScene();
        const auto start = Clock::now();
        if (!eng->load_scene("LaunchScene"))
            throw std::runtime_error("no launch scene");
        const auto frame = std::chrono::microseconds(16667);
        auto next = start;
        while (!(eng->scene_name() == "MenuScene" && MenuReady())) {
            if (Clock::now() - start > std::chrono::seconds(30)) {
                game::AllCardsManager* cards = game::AllCardsManager::instance;
                int missing = 0;
                for (const auto& c : cards ? cards->allCards : std::vector<game::CardPtr>{})
                    missing += !c->CARD_LOGO.picture || !c->CARD_SPRITE.picture ||
                               engine::is_placeholder(c->CARD_LOGO.picture) ||
                               engine::is_placeholder(c->CARD_SPRITE.picture);
                throw std::runtime_error(
                    "the menu never became ready (scene " + eng->scene_name() + ", " +
                    std::to_string(cards ? cards->allCards.size() : 0) + " cards, " +
                    std::to_string(missing) + " without their pictures, " +
                    std::to_string(web->in_flight()) + " transfers in flight)");
            }
            eng->run_frame(1.0 / 60);
            ++run.frames;
            const double at = std::chrono::duration<double>(Clock::now() - start).count();
            auto seen = [&](double& when, bool now) {
                if (when == 0 && now)
                    when = at;
            };
            const auto& sent = web->journal();
            auto any = [&](auto pred) { return std::any_of(sent.begin(), sent.end(), pred); };
            seen(run.phases.login, any([](const auto& r) { return r.label == "Login"; }));
            seen(run.phases.menu, eng->scene_name() == "MenuScene");
            seen(run.phases.cardList, any([](const auto& r) { return r.label == "GetAllCard"; }));
            seen(run.phases.pictures, any([](const auto& r) { return r.picture; }));
            if (paced) {
                next += frame;
                std::this_thread::sleep_until(next);
            } else {
                // The loop gives its core away between frames, as a game's loop does when it
                // presents one. A loop that never does keeps a core busy, and a thread woken on
                // that core (the network thread when a reply comes in, a decoder) waits for the
                // loop's time slice to run out: up to a few milliseconds on this kernel, which
                // timed the scheduler, not the client.
                std::this_thread::yield();
            }
        }
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.sent = web->journal();
        web.reset();
        eng.reset();
    }
    game::GameSettings::ins = nullptr;
    game::AuthSession::ins().Reset();
    game::RemoveCatalogueBackend();
    return run;
}

// One curl process over the requests; the sum of the transfer times it reports.
double RunCurl(const std::vector<engine::SentRequest>& requests) {
    std::string cmd = "curl -s";
    bool first = true;
    for (const auto& r : requests) {
        if (!first)
            cmd += " --next -s";
        first = false;
        cmd += " -o /dev/null -w '%{time_total}\\n'";
        if (r.method == "POST") {
            std::string body;
            for (const auto& [k, v] : r.fields)
                body += (body.empty() ? "" : "&") + k + "=" + engine::percent_encode(v);
            cmd += " --data-raw '" + body + "'";
        }
        cmd += " '" + r.url + "'";
    }
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        throw std::runtime_error("curl did not start");
    double total = 0;
    char line[64];
    while (std::fgets(line, sizeof line, p))
        total += std::atof(line);
    pclose(p);
    return total;
}

// The CPU time of decoding every picture once, one after another, for the table: the part of the
// client's work that the curl peer does not do.
double DecodeSeconds(const std::vector<engine::SentRequest>& pictures) {
    engine::Engine eng;
    engine::WebClient web(eng);
    std::vector<engine::WebRequest> bodies;
    for (const auto& r : pictures)
        bodies.push_back(web.get(r.url));
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (std::any_of(bodies.begin(), bodies.end(), [](const auto& b) { return !b.done(); }) &&
           Clock::now() < deadline) {
        eng.run_frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto start = Clock::now();
    for (const auto& b : bodies)
        (void)engine::decode_picture(b.response().body);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

// The rounds of one pacing: medians of the whole cold start and of the moments of its steps.
struct Series {
    std::vector<double> seconds, frames, login, menu, cardList, firstPicture;
    void add(const ClientRun& run) {
        seconds.push_back(run.seconds);
        frames.push_back(run.frames);
        login.push_back(run.phases.login);
        menu.push_back(run.phases.menu);
        cardList.push_back(run.phases.cardList);
        firstPicture.push_back(run.phases.pictures);
    }
};

int main(int argc, char** argv) {
    int rounds = 7;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    }
    engine::set_log_to_stderr(false);
    const fs::path bin = fs::path(DUELVANE_BUILD_DIR);
    const fs::path assets = fs::path(DUELVANE_SOURCE_DIR) / "assets";
    char tmpl[] = "/tmp/duelvane-coldstart.XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    int status = 0;
    setenv("DUELVANE_TOKEN_SECRET", "cold-start-bench-secret-0123456789abcdef", 0);
    try {
        Service standin(
            (bin / "tools/operator-standin/operator-standin").string(),
            {"--port", "0", "--directory", (assets / "operator/directory.json").string(), "--logos",
             (assets / "logos").string()},
            dir);
        // Every round signs in again; the server's sign-in limit is raised so that the rounds
        // measure the cold start, not its refusals.
        std::ofstream(dir / "bench.toml") << "[server]\nlogin_limit = 100000\n";
        Service server((bin / "server/duelvane-server").string(),
                       {"--config", (dir / "bench.toml").string(), "--port", "0", "--data",
                        (dir / "data").string(), "--assets", assets.string(),
                        // The client signs in with a bare employee code, as on a desktop.
                        "--allow-bare-employee-code", "--operator-api", standin.base() + "/api/",
                        "--threads", "2"},
                       dir);

        // A first run warms the server's caches and tells which addresses the client asks for.
        ClientRun warm = RunClient(server.base(), standin.base(), true);
        std::vector<engine::SentRequest> signIn, pictures;
        std::set<std::string> distinct;
        for (const auto& r : warm.sent) {
            if (r.picture) {
                if (distinct.insert(r.url).second)
                    pictures.push_back(r);
            } else if (r.label == "GetEmployeeDetail" || r.label == "Login" ||
                       r.label == "GetAllCard") {
                signIn.push_back(r);
            }
        }
        Series paced, unpaced;
        std::vector<double> curlPictures, curlSignIn, decode;
        for (int i = 0; i < rounds; ++i) {
            unpaced.add(RunClient(server.base(), standin.base(), false));
            paced.add(RunClient(server.base(), standin.base(), true));
            curlPictures.push_back(RunCurl(pictures));
            curlSignIn.push_back(RunCurl(signIn));
            decode.push_back(DecodeSeconds(pictures));
        }
        int pictureRequests = 0;
        for (const auto& r : warm.sent)
            pictureRequests += r.picture;
        const double u = Median(unpaced.seconds), pc = Median(paced.seconds);
        const double uWorst = *std::max_element(unpaced.seconds.begin(), unpaced.seconds.end());
        const double pWorst = *std::max_element(paced.seconds.begin(), paced.seconds.end());
        const double p = Median(curlPictures), s = Median(curlSignIn);
        const double target = 1.5 * p + s;
        std::printf("cold start, %d rounds (medians)\n", rounds);
        std::printf("  picture requests %d for %zu addresses\n", pictureRequests, distinct.size());
        std::printf(
            "| figure | unpaced ms | paced ms | ratio to curl pictures |\n|---|---|---|---|\n");
        std::printf("| client: hand-off to menu with every picture | %.1f | %.1f | %.2f / %.2f |\n",
                    u * 1e3, pc * 1e3, u / p, pc / p);
        std::printf("| client: the same, slowest round | %.1f | %.1f | - |\n", uWorst * 1e3,
                    pWorst * 1e3);
        std::printf("| client frames until then | %.0f | %.0f | - |\n", Median(unpaced.frames),
                    Median(paced.frames));
        auto step = [](const char* name, const std::vector<double>& a,
                       const std::vector<double>& b) {
            std::printf("| client: %s | %.1f | %.1f | - |\n", name, Median(a) * 1e3,
                        Median(b) * 1e3);
        };
        step("login sent after", unpaced.login, paced.login);
        step("card list sent after", unpaced.cardList, paced.cardList);
        step("menu scene after", unpaced.menu, paced.menu);
        step("first picture asked after", unpaced.firstPicture, paced.firstPicture);
        std::printf("| curl: the %zu picture addresses, one process | %.1f | - | 1.00 |\n",
                    pictures.size(), p * 1e3);
        std::printf("| curl: sign-in round trips (look-up, login, card list) | %.1f | - | %.2f |\n",
                    s * 1e3, s / p);
        std::printf("| target: 1.5 x pictures + round trips | %.1f | - | %.2f |\n", target * 1e3,
                    target / p);
        std::printf("| (decoding the same pictures, one thread) | %.1f | - | %.2f |\n",
                    Median(decode) * 1e3, Median(decode) / p);
        std::printf(
            "client unpaced / target = %.2f (at most 1.00 meets it); paced, the menu is "
            "whole on frame %.0f\n",
            u / target, Median(paced.frames));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cold_start: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
