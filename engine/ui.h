// UI element models without rendering: image, text with bold runs, button, toggle, opacity group.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/multicast.h"
#include "engine/object.h"

namespace engine {

// A picture: a decoded RGBA bitmap (row-major, 4 bytes a pixel) or a packaged asset the renderer
// loads by path. id is unique per picture, so renderers can cache textures by it. A picture
// decoded from PNG or JPEG bytes keeps those bytes: once a renderer holds the pixels it releases
// them here, and they can always be decoded again (decode_pixels in engine/picture_decode.h).
struct Picture {
    int width = 0;
    int height = 0;
    Vec2 pivot{0.5f, 0.5f};
    mutable std::vector<std::uint8_t> rgba;
    std::shared_ptr<const std::string> encoded;  // the PNG or JPEG bytes, when decoded from them
    std::string asset;  // a path under assets/ when the pixels are not held here
    std::uint64_t id = 0;

    // Frees the decoded pixels if they can be decoded again from the encoded bytes.
    void release_pixels() const;
    // The bytes of rgba counted in decoded_picture_bytes().
    mutable std::size_t counted_bytes = 0;
};
using PictureRef = std::shared_ptr<const Picture>;

// A picture of decoded pixels. With the encoded bytes they came from, its pixels count in
// decoded_picture_bytes() until they are released or the picture is freed.
PictureRef make_picture(int width, int height, std::vector<std::uint8_t> rgba,
                        std::shared_ptr<const std::string> encoded = nullptr);
// The decoded pixels all live pictures made from encoded bytes hold.
std::size_t decoded_picture_bytes();
PictureRef picture_from_asset(std::string path);

// Something drawn with a colour. raycast_target says whether pointer input hits it.
class Graphic : public Behaviour {
  public:
    Graphic() { frame_hooks_ = false; }
    Color color = Color::white();
    bool raycast_target = true;
};

enum class FillMethod : std::uint8_t { None, Horizontal, Vertical, Radial };

class Image final : public Graphic {
  public:
    PictureRef picture;  // none: a plain rectangle of the colour
    FillMethod fill_method = FillMethod::None;
    float fill_amount = 1;    // 0 to 1, used when fill_method is not None
    float corner_radius = 0;  // in canvas units; rounded panels
    bool preserve_aspect = false;
};

struct TextRun {
    std::string text;
    bool bold = false;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Splits text at <b> and </b> (tag names in any letter case) into runs; an unclosed <b> bolds to
// the end, and a stray </b> is dropped. Other tags stay as text.
std::vector<TextRun> parse_bold_runs(std::string_view text);

enum class TextAlign : std::uint8_t {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};

class Text final : public Graphic {
  public:
    Text() { raycast_target = false; }
    const std::string& text() const { return text_; }
    void set_text(std::string t);
    // The text split into bold and regular runs (markup removed), recomputed on set_text.
    const std::vector<TextRun>& runs() const { return runs_; }
    // The text without markup.
    std::string plain_text() const;

    float font_size = 34;
    bool bold = false;  // the whole text in bold
    TextAlign align = TextAlign::Center;
    bool wrap = true;

  private:
    std::string text_;
    std::vector<TextRun> runs_;
};

// A button: press() runs every listener in order when the button is interactable and active.
class Button final : public Behaviour {
  public:
    Button() { frame_hooks_ = false; }
    Multicast<> on_click;
    bool interactable = true;
    // Interactable here and in every opacity group above.
    bool is_interactable() const;
    // Presses as a user would; false (and nothing runs) if inactive or not interactable.
    bool press();

    bool handles_click() const override { return true; }
    void on_pointer_click(const PointerEvent&) override { press(); }
};

// An on/off switch; graphic (if set) is shown only while on.
class Toggle : public Behaviour {
  public:
    Toggle() { frame_hooks_ = false; }
    Multicast<bool> on_value_changed;
    bool interactable = true;
    ObjectRef graphic;

    bool is_on() const { return on_; }
    void set_is_on(bool on, bool notify = true);
    bool press();

    bool handles_click() const override { return true; }
    void on_pointer_click(const PointerEvent&) override { press(); }
    void on_create() override;

  private:
    bool on_ = false;
};

// Fades a whole subtree (alpha multiplies down the tree) and can make it not interactable or
// let pointer input through.
class OpacityGroup final : public Behaviour {
  public:
    OpacityGroup() { frame_hooks_ = false; }
    float alpha = 1;
    bool interactable = true;
    bool blocks_raycasts = true;
};

// The product of the opacity groups from the object up to its root.
float effective_alpha(const Object& o);
// Every button of the tree, active or not, in tree order.
std::vector<Button*> find_all_buttons(Engine& e, bool include_inactive = true);

}  // namespace engine
