// libFuzzer target for the URL-encoded form parser: any body either parses or is refused, never
// crashes; a parsed form written out again with percent encoding parses to the same fields, and
// encoding then decoding any bytes gives them back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/http/form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (auto decoded = server::percentDecode(server::percentEncode(body), false);
        !decoded || *decoded != body)
        std::abort();
    const auto form = server::Form::parse(body);
    if (!form)
        return 0;
    std::string again;
    for (const auto& [name, value] : form->fields()) {
        if (!again.empty())
            again += '&';
        again += server::percentEncode(name) + '=' + server::percentEncode(value);
    }
    const auto reparsed = server::Form::parse(again);
    if (!reparsed || reparsed->fields() != form->fields()) {
        // An empty body and a lone "=" may both mean no fields; anything else must round-trip.
        if (!(reparsed && reparsed->fields().empty() && again.empty()))
            std::abort();
    }
    return 0;
}
