// The guest prompt and the buttons guest mode turns off.
#include "game/backend/GuestManager.h"

#include "engine/store.h"
#include "game/model/ServerStatics.h"
#include "game/shell/UIManager.h"

namespace game {

// Shows the guest prompt while the store's guest mark is 1 and guestLogin is unset; accepting it
// sets that flag first, so later checks return early, then turns off the listed buttons and covers
// the change with a loading canvas.
GuestManager* GuestManager::ins = nullptr;

void GuestManager::on_create() {
    ins = this;
}

void GuestManager::on_destroy() {
    // A newer instance may have taken over ins in on_create, so only the current holder clears it.
    if (ins == this)
        ins = nullptr;
}

void GuestManager::CheckGuestLogin() {
    if (engine::store().get_int(ServerStatics::GUEST) != 1 || guestLogin)
        return;
    if (msgText)
        msgText->set_text(kPrompt);
    if (UIManager::ins && UIManager::ins->guestLoginCanvas)
        UIManager::ins->guestLoginCanvas->set_active(true);
}

void GuestManager::GuestLogin() {
    start_routine(GuestLoginRoutine());
}

engine::Routine GuestManager::GuestLoginRoutine() {
    guestLogin = true;
    UIManager* ui = UIManager::ins;
    if (ui && ui->loadingCanvas)
        ui->loadingCanvas->set_active(true);
    for (auto& b : nonInteratable)
        if (engine::Button* button = b.get())
            button->interactable = false;
    if (ui && ui->guestLoginCanvas)
        ui->guestLoginCanvas->set_active(false);
    co_await engine::WaitSeconds(0.5);
    // The pointer is read anew because the UIManager seen before the wait may be gone half a
    // second later.
    if (UIManager::ins && UIManager::ins->loadingCanvas)
        UIManager::ins->loadingCanvas->set_active(false);
}

}  // namespace game
