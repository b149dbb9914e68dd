// Headless sound effects: recorded, and passed on to a mixer when one is plugged in.
#include "game/shell/AudioManager.h"

namespace game {

AudioManager* AudioManager::Instance = nullptr;

void AudioManager::on_create() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void AudioManager::on_destroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void AudioManager::PlaySound(std::string_view name) {
    if (Instance == nullptr) {
        return;
    }
    Instance->played.emplace_back(name);
    if (Instance->output) {
        Instance->output(name);
    }
}

void AudioManager::Vibrate() {
    if (Instance == nullptr) {
        return;
    }
    ++Instance->vibrations;
    if (Instance->vibrate) {
        Instance->vibrate();
    }
}

}  // namespace game
