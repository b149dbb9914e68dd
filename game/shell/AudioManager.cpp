// The sound list: look-up by exact name, one channel per entry made on the first frame, mute,
// stop, and the two settings switches.
#include "game/shell/AudioManager.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform.h"

namespace game {

// Keeps a list of named sounds and plays each through its own audio source. The first manager
// created claims Instance, and its on_start makes a child object with a source for each entry.
// Later calls find the entry by name and act on its source, skipping it when the reference is
// empty.
AudioManager* AudioManager::Instance = nullptr;

void Sound::PlaySound() {
    if (engine::AudioSource* s = source.get())
        s->play();
}

std::vector<Sound> AudioManager::DefaultSounds() {
    return {{"ButtonClick", "sounds/ButtonClick.wav", 0.6f, {}},
            {"CardDistribute", "sounds/CardDistribute.wav", 0.8f, {}},
            {"Win", "sounds/Win.wav", 0.9f, {}},
            {"Lose", "sounds/Lose.wav", 0.9f, {}},
            {"Invite", "sounds/Invite.wav", 1.0f, {}},
            // Beyond the five every list has: a round running out of time, and a match's end.
            {"TimeUp", "sounds/TimeUp.wav", 0.8f, {}},
            {"MatchEnd", "sounds/MatchEnd.wav", 0.9f, {}}};
}

void AudioManager::on_create() {
    // A duplicate leaves before registered_ is set, so its on_start makes no channels even if it
    // still runs.
    if (Instance != nullptr && Instance != this) {
        object().destroy();
        return;
    }
    Instance = this;
    registered_ = true;
    object().keep_across_scenes();
}

void AudioManager::on_start() {
    if (registered_)
        CreateAudioSources();
}

void AudioManager::on_destroy() {
    // A duplicate being destroyed must not clear the pointer to the surviving manager.
    if (Instance == this)
        Instance = nullptr;
}

void AudioManager::CreateAudioSources() {
    for (Sound& s : sounds) {
        engine::Object* child = engine().create(s.audioName, &object());
        auto* src = child->add_with<engine::AudioSource>([&](engine::AudioSource& a) {
            a.clip = s.audioClip;
            a.volume = s.volume;
            // With this off, a clip sounds only when it is asked for.
            a.play_on_awake = false;
        });
        s.source = src;
    }
}

// The first of several equal names wins. The pointer leads into the vector, so it must not be kept
// across an AddSound call, which may move the entries.
Sound* AudioManager::Find(std::string_view name) {
    for (Sound& s : sounds)
        if (s.audioName == name)
            return &s;
    return nullptr;
}

void AudioManager::PlaySound(std::string_view name) {
    if (Instance != nullptr)
        Instance->Play(name);
}

void AudioManager::Play(std::string_view name) {
    Sound* s = Find(name);
    if (!s) {
        engine::log("Sound with " + std::string(name) + " not found!!");
        return;
    }
    // Recorded even if the entry has no source to play; unknown names have already returned.
    played.emplace_back(name);
    s->PlaySound();
}

engine::AudioSource* AudioManager::GetAudioSource(std::string_view name) {
    Sound* s = Find(name);
    if (!s) {
        engine::log("Sound with " + std::string(name) + " not found!!");
        return nullptr;
    }
    return s->source.get();
}

void AudioManager::StopSound(std::string_view name) {
    Sound* s = Find(name);
    if (!s) {
        engine::log("Sound with " + std::string(name) + " not found!!");
        return;
    }
    if (engine::AudioSource* src = s->source.get(); src && src->is_playing())
        src->stop();
}

void AudioManager::AddSound(std::string_view name, engine::AudioSource* source) {
    if (Sound* s = Find(name)) {
        // A known name only changes its source and keeps its clip and volume.
        s->source = source;
        return;
    }
    // The blank clip and zero volume belong to the entry alone; they are not applied to the source
    // passed in.
    sounds.push_back({std::string(name), "", 0, source});
}

void AudioManager::StopAllSound() {
    for (Sound& s : sounds)
        if (engine::AudioSource* src = s.source.get(); src && src->is_playing())
            src->stop();
}

void AudioManager::MuteAllAudio() {
    for (Sound& s : sounds)
        if (engine::AudioSource* src = s.source.get())
            src->set_mute(true);
}

void AudioManager::UnMuteAllAudio() {
    for (Sound& s : sounds)
        if (engine::AudioSource* src = s.source.get())
            src->set_mute(false);
}

void AudioManager::SoundToggle(const engine::Toggle& tg) {
    if (tg.is_on()) {
        UnMuteAllAudio();
    } else {
        // Muting alone would leave sounds running silently, to be heard again partway through
        // after a quick switch back on.
        StopAllSound();
        MuteAllAudio();
    }
}

void AudioManager::VibrationToggle(const engine::Toggle& tg) {
    canVibrate = tg.is_on();
    // Switching on gives one vibration at once, as a sample.
    if (canVibrate)
        Vibrate();
}

void AudioManager::Vibrate() {
    // Only the count needs an instance; the platform call is made either way.
    if (Instance != nullptr)
        ++Instance->vibrations;
    engine::platform().vibrate();
}

}  // namespace game
