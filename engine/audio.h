// Sound playback channels: an audio source per named effect, on a device the platform supplies.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {

// Where channels play. The default device plays nothing and records every start, so headless
// runs and tests can see what was heard; the window build installs one on SDL_mixer.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // Makes a channel for the clip (a path under assets/); gives back its number.
    virtual int open_channel(const std::string& clip);
    virtual void close_channel(int channel);
    virtual void play(int channel, float volume, bool muted);
    virtual void stop(int channel);
    virtual bool is_playing(int channel) const;
    virtual void set_volume(int channel, float volume, bool muted);

    struct Play {
        std::string clip;
        float volume;
        bool muted;
    };
    // The starts the default device was asked for, in order.
    std::vector<Play> played;

  private:
    std::vector<std::string> clips_;
    std::vector<bool> playing_;
};

AudioDevice& audio_device();
// Installs d (not owned; nullptr restores the recording default).
void set_audio_device(AudioDevice* d);

// One player channel holding one clip. A muted source still plays, silently.
class AudioSource : public Behaviour {
  public:
    std::string clip;  // a path under assets/, e.g. "sounds/Win.wav"; empty: nothing to play
    float volume = 1;
    bool play_on_awake = false;

    void on_create() override;
    void on_destroy() override;

    void play();  // from the beginning; a source still playing restarts
    void stop();
    bool is_playing() const;
    bool mute() const { return mute_; }
    void set_mute(bool on);
    void set_volume(float v);

  private:
    void ensure_channel();
    int channel_ = -1;
    std::string channel_clip_;
    bool mute_ = false;
};

}  // namespace engine
