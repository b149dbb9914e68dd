// The recording default audio device and the audio source behaviour.
#include "engine/audio.h"

namespace engine {
namespace {

// Sources share one current device: the installed one, or the recording default when none is
// installed. An AudioSource opens its channel lazily when it is played, keeps the number and
// passes it back for stop, volume and close. The default device makes no sound, so a channel it
// has started counts as playing until it is stopped or closed.
AudioDevice g_default_audio;
AudioDevice* g_audio = nullptr;

}  // namespace

int AudioDevice::open_channel(const std::string& clip) {
    clips_.push_back(clip);
    // Both vectors grow together and closing removes nothing, so a channel number stays its index
    // in each: the first clip gets 0, the next 1.
    playing_.push_back(false);
    return static_cast<int>(clips_.size()) - 1;
}

void AudioDevice::close_channel(int channel) {
    stop(channel);
}

void AudioDevice::play(int channel, float volume, bool muted) {
    if (channel < 0 || channel >= static_cast<int>(clips_.size()))
        return;
    played.push_back({clips_[channel], volume, muted});
    playing_[channel] = true;
}

void AudioDevice::stop(int channel) {
    if (channel >= 0 && channel < static_cast<int>(playing_.size()))
        playing_[channel] = false;
}

bool AudioDevice::is_playing(int channel) const {
    return channel >= 0 && channel < static_cast<int>(playing_.size()) && playing_[channel];
}

void AudioDevice::set_volume(int, float, bool) {}

AudioDevice& audio_device() {
    return g_audio ? *g_audio : g_default_audio;
}

void set_audio_device(AudioDevice* d) {
    g_audio = d;
}

void AudioSource::ensure_channel() {
    if (clip.empty())
        return;
    // Reuses the channel while the clip is the same; a changed clip closes the old channel before
    // opening another.
    if (channel_ >= 0 && channel_clip_ == clip)
        return;
    if (channel_ >= 0)
        audio_device().close_channel(channel_);
    channel_ = audio_device().open_channel(clip);
    channel_clip_ = clip;
}

void AudioSource::on_create() {
    if (play_on_awake)
        play();
}

void AudioSource::on_destroy() {
    if (channel_ >= 0)
        audio_device().close_channel(channel_);
    channel_ = -1;
}

void AudioSource::play() {
    ensure_channel();
    if (channel_ >= 0)
        audio_device().play(channel_, volume, mute_);
}

void AudioSource::stop() {
    if (channel_ >= 0)
        audio_device().stop(channel_);
}

bool AudioSource::is_playing() const {
    return channel_ >= 0 && audio_device().is_playing(channel_);
}

void AudioSource::set_mute(bool on) {
    mute_ = on;
    // Without a channel only the field changes, and the next play passes it on.
    if (channel_ >= 0)
        audio_device().set_volume(channel_, volume, mute_);
}

void AudioSource::set_volume(float v) {
    volume = v;
    if (channel_ >= 0)
        audio_device().set_volume(channel_, volume, mute_);
}

}  // namespace engine
