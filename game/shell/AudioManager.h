// The named sound effects on their own channels, and the sound and vibration switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace game {

// One named effect: its clip (a path under assets/), volume and the channel made for it.
struct Sound {
    std::string audioName;
    std::string audioClip;
    float volume = 1;
    engine::Ref<engine::AudioSource> source;
    // Plays this entry's channel.
    void PlaySound();
};

// Plays the game's named sounds ("ButtonClick", "CardDistribute", "Win", "Lose", "Invite"). One
// instance lives across scene loads; a second copy destroys itself on creation. Every start is
// also recorded in `played`, which tests read.
class AudioManager : public engine::Behaviour {
  public:
    static AudioManager* Instance;

    bool canVibrate = true;
    std::vector<Sound> sounds;
    std::vector<std::string> played;
    int vibrations = 0;

    // The game's five effects with their clips and volumes, as the scene sets them up.
    static std::vector<Sound> DefaultSounds();

    // Through the registered instance; without one nothing is played.
    static void PlaySound(std::string_view name);
    static void Vibrate();

    void Play(std::string_view name);
    engine::AudioSource* GetAudioSource(std::string_view name);
    void StopSound(std::string_view name);
    void AddSound(std::string_view name, engine::AudioSource* source);
    void StopAllSound();
    void MuteAllAudio();
    void UnMuteAllAudio();
    // The settings switches call these with themselves when they change.
    void SoundToggle(const engine::Toggle& tg);
    void VibrationToggle(const engine::Toggle& tg);

    void on_create() override;
    void on_start() override;
    void on_destroy() override;

  private:
    Sound* Find(std::string_view name);
    void CreateAudioSources();
    bool registered_ = false;
};

}  // namespace game
