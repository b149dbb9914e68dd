// The SDL_mixer audio device: every channel a fixed mixer channel number, clips loaded once.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio.h"

struct Mix_Chunk;

namespace engine::sdl {

// Without an audio device the mixer cannot open; the game then goes on silently and this device
// keeps answering as if nothing were playing.
class SdlAudioDevice : public AudioDevice {
  public:
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    bool opened() const { return opened_; }

    int open_channel(const std::string& clip) override;
    void close_channel(int channel) override;
    void play(int channel, float volume, bool muted) override;
    void stop(int channel) override;
    bool is_playing(int channel) const override;
    void set_volume(int channel, float volume, bool muted) override;

  private:
    bool opened_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<Mix_Chunk*> channels_;
};

}  // namespace engine::sdl
