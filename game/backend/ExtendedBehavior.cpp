// ExtendedBehavior: the delayed call on the engine's routine scheduler, and picture downloads on
// the engine's web client.
#include "game/backend/ExtendedBehavior.h"

#include <cmath>

#include "engine/log.h"
#include "engine/picture_decode.h"
#include "engine/web_request.h"

namespace game {

namespace {

// The picture of a finished download, or the placeholder with a log line naming the failure.
engine::PictureRef PictureOf(const std::string& url, const engine::WebRequest& request) {
    if (request && request.response().picture)
        return request.response().picture;
    std::string why = !request ? "no web client" : request.response().error;
    engine::log_error("Picture download failed: " + url + ": " + why);
    return engine::placeholder_picture();
}

engine::WebRequest StartDownload(const std::string& url) {
    engine::WebClient* web = engine::WebClient::current();
    if (!web)
        return {};
    return web->get_picture(url, {"LoadImage", {}});
}

std::string PlainNumber(float value) {
    return std::to_string(static_cast<long long>(std::floor(value)));
}

}  // namespace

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
    engine::WebRequest request = StartDownload(url);
    if (request)
        co_await engine::WaitUntil([&request] { return request.done(); });
    else
        co_await engine::NextFrame{};
    engine::PictureRef picture = PictureOf(url, request);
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
    std::vector<engine::PictureRef> pictures;
    const int total = static_cast<int>(imagePaths.size());
    // A batch never calls back inside the call, even when it has nothing to download.
    if (imagePaths.empty())
        co_await engine::NextFrame{};
    engine::WebRequest request;
    for (const std::string& url : imagePaths) {
        time1 = std::chrono::system_clock::now();
        request = StartDownload(url);
        if (request)
            co_await engine::WaitUntil([&request] { return request.done(); });
        else
            co_await engine::NextFrame{};
        pictures.push_back(PictureOf(url, request));
        std::size_t bytes = request ? request.response().bytes : 0;
        totalSize += static_cast<float>(bytes / 1024);
        totalTime += static_cast<float>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now() - time1)
                                            .count());
        request.cancel();
        if (progress)
            progress(static_cast<int>(pictures.size()), total);
    }
    engine::debug_log("Total Size --- " + PlainNumber(totalSize) + " kb");
    engine::debug_log("Total Time --- " + PlainNumber(totalTime) + " ms");
    if (callback)
        callback(std::move(pictures));
}

}  // namespace game
