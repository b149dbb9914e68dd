// SDL_mixer channels. Each effect keeps its own channel number: letting the mixer pick a free
// channel would cut another effect short.
#include "engine/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/log.h"
#include "engine/sdl/assets.h"

namespace engine::sdl {

// Plays sound effects through SDL_mixer, where the number handed out for an opened clip is also
// its index in channels_. The constructor decides once whether there is audio; after a failure
// channels are still numbered, but playing, stopping and volume calls do nothing. Chunks are
// loaded when a clip is first opened and belong to chunks_, so several channels can share one.
SdlAudioDevice::SdlAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("No audio device (" + std::string(Mix_GetError()) + "); the game goes on silently");
        return;
    }
    opened_ = true;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (!opened_)
        return;
    // Playback stops before the chunks it reads are freed, and they are freed before the mixer
    // closes.
    Mix_HaltChannel(-1);
    for (auto& [k, c] : chunks_)
        Mix_FreeChunk(c);
    Mix_CloseAudio();
}

int SdlAudioDevice::open_channel(const std::string& clip) {
    Mix_Chunk* chunk = nullptr;
    if (opened_) {
        auto it = chunks_.find(clip);
        if (it == chunks_.end()) {
            chunk = Mix_LoadWAV(asset_path(clip).c_str());
            if (!chunk)
                log_error("Sound " + clip + " could not be loaded: " + Mix_GetError());
            // A failed load is stored as null too, so a bad clip is tried and logged once.
            it = chunks_.emplace(clip, chunk).first;
        }
        chunk = it->second;
    }
    channels_.push_back(chunk);
    int n = static_cast<int>(channels_.size());
    if (opened_)
        Mix_AllocateChannels(n);
    return n - 1;
}

void SdlAudioDevice::close_channel(int channel) {
    stop(channel);
    // The slot is emptied, not erased, so later channels keep their numbers.
    if (channel >= 0 && channel < static_cast<int>(channels_.size()))
        channels_[channel] = nullptr;
}

void SdlAudioDevice::play(int channel, float volume, bool muted) {
    if (!opened_ || channel < 0 || channel >= static_cast<int>(channels_.size()) ||
        !channels_[channel])
        return;
    set_volume(channel, volume, muted);
    Mix_PlayChannel(channel, channels_[channel], 0);
}

void SdlAudioDevice::stop(int channel) {
    if (opened_ && channel >= 0 && channel < static_cast<int>(channels_.size()))
        Mix_HaltChannel(channel);
}

bool SdlAudioDevice::is_playing(int channel) const {
    return opened_ && channel >= 0 && channel < static_cast<int>(channels_.size()) &&
           Mix_Playing(channel) != 0;
}

void SdlAudioDevice::set_volume(int channel, float volume, bool muted) {
    if (!opened_ || channel < 0 || channel >= static_cast<int>(channels_.size()))
        return;
    // Half volume gives 0.5 * 128 = 64.
    int v = muted ? 0 : static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME);
    Mix_Volume(channel, v);
}

}  // namespace engine::sdl
