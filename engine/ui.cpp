// UI element models: bold run parsing, buttons, toggles and opacity groups.
#include "engine/ui.h"

#include <atomic>
#include <cctype>

#include "engine/engine.h"

namespace engine {
namespace {

// Ids and the byte count are shared by the whole process and atomic, so pictures can be made and
// freed on different threads without a lock. Ids are incremented before use, so the first is 1 and
// 0 stays the mark of a picture that got none.
std::atomic<std::uint64_t> g_picture_ids{0};
std::atomic<std::size_t> g_decoded_bytes{0};

// Zeroing the picture's own count makes a second call subtract nothing, so releasing the pixels
// and later freeing the picture takes them off the total once.
void uncount(const Picture& p) {
    g_decoded_bytes -= p.counted_bytes;
    p.counted_bytes = 0;
}

bool tag_at(std::string_view s, std::size_t i, std::string_view tag) {
    // Needs i <= s.size(), or the unsigned subtraction wraps round.
    if (s.size() - i < tag.size())
        return false;
    // Only the text is lowered, so tag must be given in lower case.
    for (std::size_t k = 0; k < tag.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[i + k])) != tag[k])
            return false;
    return true;
}

}  // namespace

PictureRef make_picture(int width, int height, std::vector<std::uint8_t> rgba,
                        std::shared_ptr<const std::string> encoded) {
    std::shared_ptr<Picture> p;
    if (encoded) {
        p = std::shared_ptr<Picture>(new Picture, [](Picture* q) {
            uncount(*q);
            delete q;
        });
        // The size is read here because rgba is moved from below.
        p->counted_bytes = rgba.size();
        g_decoded_bytes += rgba.size();
    } else {
        p = std::make_shared<Picture>();
    }
    p->width = width;
    p->height = height;
    p->rgba = std::move(rgba);
    p->encoded = std::move(encoded);
    p->id = ++g_picture_ids;
    return p;
}

void Picture::release_pixels() const {
    if (encoded && !encoded->empty()) {
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<std::uint8_t>().swap(rgba);
        uncount(*this);
    }
}

std::size_t decoded_picture_bytes() {
    return g_decoded_bytes;
}

PictureRef picture_from_asset(std::string path) {
    auto p = std::make_shared<Picture>();
    p->asset = std::move(path);
    p->id = ++g_picture_ids;
    return p;
}

std::vector<TextRun> parse_bold_runs(std::string_view text) {
    std::vector<TextRun> runs;
    std::string cur;
    bool bold = false;
    // Joins neighbours of equal weight: "a<b></b>c" flushes "a", then nothing, then "c" onto the
    // first run, giving one regular run "ac".
    auto flush = [&] {
        if (cur.empty())
            return;
        if (!runs.empty() && runs.back().bold == bold)
            runs.back().text += cur;
        else
            runs.push_back({cur, bold});
        cur.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<' && tag_at(text, i, "<b>")) {
            // Flushed before bold changes, since flush stamps the run with the current value.
            flush();
            bold = true;
            i += 3;
        } else if (text[i] == '<' && tag_at(text, i, "</b>")) {
            flush();
            bold = false;
            i += 4;
        } else {
            cur += text[i++];
        }
    }
    flush();
    return runs;
}

void Text::set_text(std::string t) {
    if (t == text_)
        return;
    text_ = std::move(t);
    runs_ = parse_bold_runs(text_);
}

std::string Text::plain_text() const {
    std::string out;
    for (auto& r : runs_)
        out += r.text;
    return out;
}

bool Button::is_interactable() const {
    if (!interactable)
        return false;
    // Starts at the button's own object; one blocking group is enough, and a nearer one cannot
    // override it.
    for (const Object* o = &object(); o; o = o->parent())
        if (auto* g = o->get<OpacityGroup>(); g && !g->interactable)
            return false;
    return true;
}

bool Button::press() {
    if (!is_active_and_enabled() || !is_interactable())
        return false;
    on_click.invoke();
    return true;
}

void Toggle::on_create() {
    if (Object* g = graphic.get())
        g->set_active(on_);
}

void Toggle::set_is_on(bool on, bool notify) {
    if (on == on_)
        return;
    // Stored before the listeners run, so they read the new state, and one that sets the same
    // value again returns early.
    on_ = on;
    if (Object* g = graphic.get())
        g->set_active(on_);
    if (notify)
        on_value_changed.invoke(on_);
}

bool Toggle::press() {
    if (!is_active_and_enabled() || !interactable)
        return false;
    for (const Object* o = &object(); o; o = o->parent())
        if (auto* g = o->get<OpacityGroup>(); g && !g->interactable)
            return false;
    set_is_on(!on_);
    return true;
}

// A group of 0.5 inside another of 0.5 gives 0.25; with no groups the result is 1.
float effective_alpha(const Object& o) {
    float a = 1;
    for (const Object* x = &o; x; x = x->parent())
        if (auto* g = x->get<OpacityGroup>())
            a *= g->alpha;
    return a;
}

std::vector<Button*> find_all_buttons(Engine& e, bool include_inactive) {
    return e.find_all<Button>(include_inactive);
}

}  // namespace engine
