// Showing and closing the message box, its button sets and the auto-hide of a button-less box.
#include "game/shell/MessageBox.h"

#include <vector>

#include "engine/engine.h"
#include "engine/tween.h"

namespace game {

// Puts up a modal message with no, one or two buttons and takes it down again. Show hides both
// buttons, fills in the text, slides the panel in and turns on the buttons its type needs, after
// which LayOutButtons sizes the visible ones. A press runs from the button's click through OnOk or
// OnCancel to the handlers added there and ends in OnClose; a box of type NONE is closed by the
// AutoHide routine instead. An instance that finds the static pointer empty on creation holds it
// until destroyed.
MessageBox* MessageBox::_Instance = nullptr;

void MessageBox::on_create() {
    if (_Instance == nullptr) {
        _Instance = this;
        object().keep_across_scenes();
    }
    // A later instance is not registered but works all the same.
    engine::Ref<MessageBox> self(this);
    if (okBtn) {
        // The handler captures a Ref and tests it first, so a click does nothing once that Ref is
        // empty.
        okWire_ = okBtn->on_click.add([self] {
            if (self) {
                self->OnOk();
            }
        });
    }
    if (cancelBtn) {
        cancelWire_ = cancelBtn->on_click.add([self] {
            if (self) {
                self->OnCancel();
            }
        });
    }
}

void MessageBox::on_destroy() {
    if (okBtn) {
        okBtn->on_click.clear();
    }
    if (cancelBtn) {
        cancelBtn->on_click.clear();
    }
    // Only the registered instance clears the pointer; destroying another one leaves the
    // registered box reachable.
    if (_Instance == this) {
        _Instance = nullptr;
    }
}

// Show sets captions through this while the buttons are still inactive, so the search has to reach
// hidden objects too.
engine::Text* MessageBox::Label(const engine::Ref<engine::Button>& button) {
    return button ? button->object().get_in_children<engine::Text>(true) : nullptr;
}

void MessageBox::setOkText(const std::string& _str) {
    if (engine::Text* t = Label(okBtn)) {
        t->set_text(_str);
    }
}

void MessageBox::setCancelText(const std::string& _str) {
    if (engine::Text* t = Label(cancelBtn)) {
        t->set_text(_str);
    }
}

std::string MessageBox::OkText() const {
    engine::Text* t = Label(okBtn);
    return t ? t->text() : "";
}

std::string MessageBox::CancelText() const {
    engine::Text* t = Label(cancelBtn);
    return t ? t->text() : "";
}

void MessageBox::Show(const std::string& _msg, MsgType _popupType, float hideAfterTime,
                      std::function<void()> OnHideComplete) {
    // The switch below only turns buttons on. Without this reset, a cancel button left from an
    // earlier two-button message would stay visible in an OKONLY box.
    for (const auto& b : {okBtn, cancelBtn}) {
        if (b) {
            b->object().set_active(false);
        }
    }
    msgType = _popupType;
    if (msgTxt) {
        msgTxt->set_text(_msg);
    }
    if (msgBox) {
        msgBox->set_active(true);
    }
    if (box) {
        // The panel slides up from below the screen into place.
        box->set_anchored_position({0, -static_cast<float>(engine().screen().height)});
        engine::tween::anchored_position(box.get(), {0, 0}, 0.2f);
    }
    // Undoes a "Yes" left by an earlier YESNOBOTH. A caller that wants its own caption must set it
    // after Show, since Show overwrites it.
    setOkText("OK");
    switch (_popupType) {
        case MsgType::NONE:
            start_routine(AutoHide(hideAfterTime, std::move(OnHideComplete)));
            break;
        case MsgType::OKONLY:
            if (okBtn) {
                okBtn->object().set_active(true);
            }
            break;
        case MsgType::OKCANCELBOTH:
        case MsgType::YESNOBOTH: {
            bool yesNo = _popupType == MsgType::YESNOBOTH;
            setOkText(yesNo ? "Yes" : "OK");
            setCancelText(yesNo ? "No" : "Cancel");
            for (const auto& b : {okBtn, cancelBtn}) {
                if (b) {
                    b->object().set_active(true);
                }
            }
            break;
        }
    }
    // Has to follow the switch, because the layout counts the buttons that are active at this
    // moment.
    LayOutButtons();
}

void MessageBox::LayOutButtons() {
    engine::Object* panel = box.get();
    if (!panel)
        return;
    std::vector<engine::Object*> shown;
    // Only buttons anchored to the panel's left edge are laid out, as the positions below are
    // measured from that edge; a button with other anchors keeps its place and width.
    for (const auto& b : {okBtn, cancelBtn})
        if (b && b->object().active_self() && b->object().rect().anchor_min.x == 0 &&
            b->object().rect().anchor_max.x == 0)
            shown.push_back(&b->object());
    if (shown.empty())
        return;
    // The buttons share the panel's width less its margins, with a gap between two; each keeps
    // its height and its place from the top.
    constexpr float kMargin = 48, kGap = 24;
    const float width = panel->rect().size_delta.x;
    const float n = static_cast<float>(shown.size());
    // On a panel 600 wide, two buttons get (600 - 96 - 24) / 2 = 240 each, centred at 168 and 432,
    // so the second ends at 552, one margin short of the edge. A single button gets 504.
    const float each = (width - 2 * kMargin - (n - 1) * kGap) / n;
    float left = kMargin;
    for (engine::Object* o : shown) {
        engine::RectTransform& r = o->rect();
        r.size_delta.x = each;
        // Placed from the panel's top-left corner, as the panel's builder places them.
        r.anchored_position.x = left + each / 2;
        left += each + kGap;
    }
}

engine::Routine MessageBox::AutoHide(float seconds, std::function<void()> onHideComplete) {
    co_await engine::WaitSeconds(seconds);
    // Closing comes before the callback, so a message the callback shows is not hidden by this
    // call.
    OnClose();
    if (onHideComplete) {
        onHideComplete();
    }
}

void MessageBox::OnOk() {
    // Handlers run while the box is still up; the box closes afterwards whether or not there were
    // any.
    if (!OnOkClicked.empty()) {
        OnOkClicked.invoke();
    }
    OnClose();
}

void MessageBox::OnCancel() {
    if (!OnCancelClicked.empty()) {
        OnCancelClicked.invoke();
    }
    OnClose();
}

// Hides the overlay and nothing more: handlers stay registered, and the text and msgType keep
// their last values.
void MessageBox::OnClose() {
    if (msgBox) {
        msgBox->set_active(false);
    }
}

}  // namespace game
