// A logo button of the brand grid.
#include "game/screens/BrandLogo.h"

#include "engine/log.h"
#include "engine/picture_decode.h"
#include "game/screens/StandingsRules.h"

namespace game {

// Fills one tile and decides whether it shows a logo or the brand's title. SetData must run first,
// as the title fallback and the press both read the stored brand. A missing address shows the
// title at once; a null or placeholder picture does so later.
void BrandLogo::SetData(const BrandListData& brand) {
    data = brand;
    object().set_active(true);
    if (auto* b = button.get()) {
        engine::Ref<BrandLogo> self = this;
        b->on_click.add([self] {
            if (auto* logo = self.get())
                logo->Pressed();
        });
    }
    object().set_scale(1);
    if (auto* t = caption.get())
        t->set_text(standings::ToUpper(data.title));
    if (data.logo_url.empty())
        ShowTitle();
}

void BrandLogo::SetImage(const engine::PictureRef& picture) {
    if (!picture || engine::is_placeholder(picture)) {
        ShowTitle();
        return;
    }
    if (auto* image = logoContainer.get()) {
        image->picture = picture;
        image->object().set_active(true);
    }
}

void BrandLogo::ShowTitle() {
    if (auto* t = titleText.get()) {
        t->set_text(data.title);
        t->object().set_active(true);
    }
    // Picture and title share one place, so showing the title switches the picture off.
    if (auto* image = logoContainer.get())
        image->object().set_active(false);
}

void BrandLogo::Pressed() {
    engine::log(data.title + " Clicked");
    OnLogoClicked.invoke(data.title);
}

void BrandLogo::on_destroy() {
    if (auto* b = button.get())
        b->on_click.clear();
}

}  // namespace game
