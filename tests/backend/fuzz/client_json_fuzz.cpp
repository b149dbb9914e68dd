// libFuzzer target: the client's JSON reading of server replies. Every reader a reply meets runs on
// the input: the pipeline's JsonValue (parse, member look-ups, Set as the reply's "error" key is
// added, writing out), the card-list records read from a parsed reply and from text, and the
// record reader of the sign-in look-up and the stored employee record. None may crash, hang,
// leak or read out of bounds, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/json_record.h"
#include "engine/log.h"
#include "game/backend/AllCardData.h"
#include "game/backend/JsonValue.h"
#include "game/backend/UserRecords.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers log what they skip; the fuzzer's own output is what matters here.
    engine::set_log_to_stderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::optional<game::JsonValue> reply = game::JsonValue::Parse(text)) {
        // The look-ups callers make, and a look-up inside a member that outlives its parent.
        game::JsonValue data_member = (*reply)["data"];
        const bool success = (*reply)["success"].AsBool();
        const std::string message = (*reply)["message"].Value();
        game::JsonValue copy = *reply;
        reply.reset();
        (void)data_member["cards"].IsObject();
        (void)data_member["global_game_setting"]["game_timer"].Value();
        copy.Set("error", game::JsonValue::String(message));
        copy.Set("token", data_member);
        (void)copy.ToString();
        game::AllCardData cards = game::ReadAllCardData(copy);
        (void)success;
        (void)cards;
    }
    (void)game::ReadAllCardData(text);
    game::UserDetail detail;
    if (engine::json::read(text, detail))
        (void)engine::json::write(detail.data);
    return 0;
}
