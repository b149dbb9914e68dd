// ExtendedBehavior: the delayed call on the engine's routine scheduler, and picture downloads on
// the engine's web client.
#include "game/backend/ExtendedBehavior.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/log.h"
#include "engine/picture_decode.h"
#include "engine/web_request.h"

namespace game {

namespace {

// One picture download, shared by everyone who asked for its address while it ran.
struct Download {
    std::string url;
    engine::WebRequest request;  // none for a picture that was still in use (or no web client)
    engine::PictureRef kept;     // that picture
    bool counted = false;        // its bytes were added to a batch's totals already

    bool Done() const { return !request || request.done(); }
    std::size_t Bytes() const { return request ? request.response().bytes : 0; }
};

// The client's picture downloads by address: those under way, and the pictures still in use.
// Weak references only, so the table keeps neither a download nobody waits for nor a picture
// nobody shows. An entry counts for the web client it was made with only.
struct DownloadTable {
    std::uint64_t client = 0;
    std::unordered_map<std::string, std::weak_ptr<Download>> running;
    std::unordered_map<std::string, std::weak_ptr<const engine::Picture>> pictures;
};

DownloadTable& Table() {
    static DownloadTable table;
    return table;
}

std::shared_ptr<Download> Fetch(const std::string& url) {
    DownloadTable& table = Table();
    engine::WebClient* web = engine::WebClient::current();
    const std::uint64_t client = web ? web->serial() : 0;
    if (table.client != client) {
        table = DownloadTable{};
        table.client = client;
    }
    auto download = std::make_shared<Download>();
    download->url = url;
    if (auto it = table.pictures.find(url); it != table.pictures.end()) {
        if ((download->kept = it->second.lock()))
            return download;
        table.pictures.erase(it);
    }
    if (auto it = table.running.find(url); it != table.running.end()) {
        if (auto shared = it->second.lock())
            return shared;
        table.running.erase(it);
    }
    if (!web)
        return download;
    download->request = web->get_picture(url, {"LoadImage", {}});
    table.running[url] = download;
    // A long session asks for many addresses; the table sheds its dead entries as it grows.
    if (table.running.size() > 256)
        std::erase_if(table.running, [](const auto& e) { return e.second.expired(); });
    if (table.pictures.size() > 1024)
        std::erase_if(table.pictures, [](const auto& e) { return e.second.expired(); });
    return download;
}

// The picture of a finished download, or the placeholder with a log line naming the failure.
engine::PictureRef PictureOf(Download& d) {
    if (d.kept)
        return d.kept;
    if (d.request && d.request.response().picture) {
        engine::PictureRef picture = d.request.response().picture;
        DownloadTable& table = Table();
        table.pictures[d.url] = picture;
        table.running.erase(d.url);
        return picture;
    }
    std::string why = !d.request ? "no web client" : d.request.response().error;
    engine::log_error("Picture download failed: " + d.url + ": " + why);
    return engine::placeholder_picture();
}

std::string PlainNumber(float value) {
    return std::to_string(static_cast<long long>(std::floor(value)));
}

}  // namespace

std::shared_ptr<void> ExtendedBehavior::PrefetchImages(const std::vector<std::string>& imagePaths) {
    auto held = std::make_shared<std::vector<std::shared_ptr<Download>>>();
    held->reserve(imagePaths.size());
    for (const std::string& url : imagePaths)
        held->push_back(Fetch(url));
    return held;
}

void ExtendedBehavior::Wait(float seconds, std::function<void()> action) {
    // The engine's delayed call is exactly this: a timed wait owned by this behaviour that never
    // completes inside the call and is dropped with the object's routines.
    call_after(seconds, [action = std::move(action)] {
        if (action)
            action();
    });
}

void ExtendedBehavior::LoadImage(std::string url,
                                 std::function<void(engine::PictureRef)> callback) {
    start_routine(LoadImageRoutine(std::move(url), std::move(callback)));
}

engine::Routine ExtendedBehavior::LoadImageRoutine(
    std::string url, std::function<void(engine::PictureRef)> callback) {
    std::shared_ptr<Download> download = Fetch(url);
    if (download->Done())
        co_await engine::NextFrame{};
    else
        co_await engine::WaitUntil([&download] { return download->Done(); });
    engine::PictureRef picture = PictureOf(*download);
    if (callback)
        callback(std::move(picture));
}

void ExtendedBehavior::LoadAllImage(std::vector<std::string> imagePaths,
                                    std::function<void(std::vector<engine::PictureRef>)> callback,
                                    std::function<void(int, int)> progress) {
    start_routine(
        LoadAllImageRoutine(std::move(imagePaths), std::move(callback), std::move(progress)));
}

engine::Routine ExtendedBehavior::LoadAllImageRoutine(
    std::vector<std::string> imagePaths,
    std::function<void(std::vector<engine::PictureRef>)> callback,
    std::function<void(int, int)> progress) {
    const int total = static_cast<int>(imagePaths.size());
    time1 = std::chrono::system_clock::now();
    // Every download of the batch is under way at once; an address that repeats shares one.
    std::vector<std::shared_ptr<Download>> downloads;
    downloads.reserve(imagePaths.size());
    for (const std::string& url : imagePaths)
        downloads.push_back(Fetch(url));
    auto in = [&downloads] {
        return static_cast<int>(std::count_if(downloads.begin(), downloads.end(),
                                              [](const auto& d) { return d->Done(); }));
    };
    // A batch never calls back inside the call, even when it has nothing to download.
    co_await engine::NextFrame{};
    for (int told = -1;;) {
        const int done = in();
        if (progress && done != told && done < total)
            progress(done, total);
        told = done;
        if (done == total)
            break;
        co_await engine::NextFrame{};
    }
    std::vector<engine::PictureRef> pictures;
    pictures.reserve(downloads.size());
    for (const auto& d : downloads) {
        pictures.push_back(PictureOf(*d));
        if (!d->counted) {
            d->counted = true;
            totalSize += static_cast<float>(d->Bytes() / 1024);
        }
    }
    if (progress && total > 0)
        progress(total, total);
    totalTime += static_cast<float>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now() - time1)
                                        .count());
    engine::debug_log("Total Size --- " + PlainNumber(totalSize) + " kb");
    engine::debug_log("Total Time --- " + PlainNumber(totalTime) + " ms");
    if (callback)
        callback(std::move(pictures));
}

}  // namespace game
