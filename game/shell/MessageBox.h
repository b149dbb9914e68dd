// The game's one modal message panel: a text with no, one or two buttons, and its OK handlers.
#pragma once

#include <functional>
#include <string>

#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

enum class MsgType : int { NONE = 0, OKONLY = 1, OKCANCELBOTH = 2, YESNOBOTH = 3 };

class MessageBox : public engine::Behaviour {
  public:
    // The registered instance; every caller reaches the box through it.
    static MessageBox* Ins() { return _Instance; }

    engine::ObjectRef msgBox;  // the overlay, active while a message is up
    engine::ObjectRef box;     // the panel that slides into place
    engine::Ref<engine::Text> msgTxt;
    engine::Ref<engine::Button> okBtn;
    engine::Ref<engine::Button> cancelBtn;
    // Handlers of the OK button. Callers add one and remove it again when it runs.
    engine::Multicast<> OnOkClicked;
    // Handlers of the cancel button, for an asker that must forget what OK would have done.
    // Callers add one and remove it again when it runs.
    engine::Multicast<> OnCancelClicked;
    MsgType msgType = MsgType::NONE;

    void on_create() override;
    void on_destroy() override;

    // hideAfterTime and OnHideComplete are used by NONE only: the box closes itself after that
    // many seconds and then runs the callback.
    void Show(const std::string& _msg, MsgType _popupType, float hideAfterTime,
              std::function<void()> OnHideComplete);
    void setOkText(const std::string& _str);
    void setCancelText(const std::string& _str);
    void OnOk();
    void OnCancel();
    void OnClose();

    std::string OkText() const;
    std::string CancelText() const;

  private:
    static MessageBox* _Instance;
    engine::Routine AutoHide(float seconds, std::function<void()> onHideComplete);
    static engine::Text* Label(const engine::Ref<engine::Button>& button);
    // Centres the buttons shown in the panel: one full width, two side by side.
    void LayOutButtons();
    engine::CallbackId okWire_ = 0;
    engine::CallbackId cancelWire_ = 0;
};

}  // namespace game
