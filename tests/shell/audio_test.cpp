// The sound list: exact look-up, first entry wins, mute and the switches, one live manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "game/shell/AudioManager.h"

namespace {

// Drives game::AudioManager inside a small engine with a recording audio device, a counting
// platform and a captured log. SetUp installs these before it creates the manager and runs one
// frame; the tests then call the manager and compare what reached the device, the log or the
// platform. The engine holds pointers to members of the fixture, so TearDown clears them before
// those members are destroyed.
constexpr double kFrame = 1.0 / 60;

struct CountingPlatform : engine::Platform {
    int vibrations = 0;
    void vibrate() override { ++vibrations; }
};

class Audio : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::set_audio_device(&device);
        engine::set_platform(&platform);
        engine::set_log_sink(
            [this](engine::LogLevel, std::string_view l) { logs.emplace_back(l); });
        engine::set_log_to_stderr(false);
        // The list is filled in the set-up callback, before the first frame makes a channel for
        // each entry. The extra "Win" has a different clip, so the clip that is played tells which
        // entry was found.
        manager =
            eng.create("AudioManager")->add_with<game::AudioManager>([](game::AudioManager& a) {
                a.sounds = game::AudioManager::DefaultSounds();
                a.sounds.push_back({"Win", "sounds/Lose.wav", 0.5f, {}});  // a second "Win" entry
            });
        eng.run_frame(kFrame);  // the channels are made on the first frame
    }
    void TearDown() override {
        engine::set_audio_device(nullptr);
        engine::set_platform(nullptr);
        engine::set_log_sink(nullptr);
        engine::set_log_to_stderr(true);
    }
    // Lists the clips in the order they were played and marks those that reached the device muted.
    std::vector<std::string> clips() const {
        std::vector<std::string> out;
        for (auto& p : device.played)
            out.push_back(p.clip + (p.muted ? " (muted)" : ""));
        return out;
    }
    engine::AudioDevice device;
    CountingPlatform platform;
    std::vector<std::string> logs;
    // Declared after device, platform and logs, so the engine is destroyed before them.
    engine::Engine eng;
    game::AudioManager* manager = nullptr;
};

TEST_F(Audio, NamesAreExactAndTheFirstEntryWins) {
    ASSERT_EQ(game::AudioManager::Instance, manager);
    game::AudioManager::PlaySound("Win");
    game::AudioManager::PlaySound("win");
    // Only the first call plays. "win" differs in case, finds nothing and leaves one log line.
    EXPECT_EQ(clips(), (std::vector<std::string>{"sounds/Win.wav"}));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "Sound with win not found!!");
    EXPECT_EQ(manager->GetAudioSource("Nope"), nullptr);
    manager->StopSound("Nope");
    // The two calls with "Nope" add two more lines to the one from "win".
    EXPECT_EQ(logs.size(), 3u);
}

TEST_F(Audio, SoundOffSilencesUntilOnAgain) {
    engine::Object* o = eng.create("SoundSwitch");
    auto* tg = o->add<engine::Toggle>();
    tg->set_is_on(true, false);
    game::AudioManager::PlaySound("ButtonClick");
    EXPECT_TRUE(manager->GetAudioSource("ButtonClick")->is_playing());
    tg->set_is_on(false, false);
    // The test hands the switch to the manager itself, after setting its state.
    manager->SoundToggle(*tg);
    EXPECT_FALSE(manager->GetAudioSource("ButtonClick")->is_playing());  // stopped, not resumed
    game::AudioManager::PlaySound("Lose");
    tg->set_is_on(true, false);
    manager->SoundToggle(*tg);
    game::AudioManager::PlaySound("Lose");
    // A sound played while the switch is off still reaches the device, but muted. ButtonClick
    // appears once, so switching the sound on again does not restart it.
    EXPECT_EQ(clips(), (std::vector<std::string>{"sounds/ButtonClick.wav",
                                                 "sounds/Lose.wav (muted)", "sounds/Lose.wav"}));
}

TEST_F(Audio, VibrationOnVibratesOnceAtOnce) {
    engine::Object* o = eng.create("VibrationSwitch");
    auto* tg = o->add<engine::Toggle>();
    tg->set_is_on(true, false);
    manager->VibrationToggle(*tg);
    EXPECT_TRUE(manager->canVibrate);
    EXPECT_EQ(platform.vibrations, 1);
    tg->set_is_on(false, false);
    manager->VibrationToggle(*tg);
    EXPECT_FALSE(manager->canVibrate);
    // Switching off does not vibrate, so the count stays at 1.
    EXPECT_EQ(platform.vibrations, 1);
}

TEST_F(Audio, AddSoundReplacesOrAppendsAndASecondManagerGoes) {
    engine::Object* o = eng.create("Extra");
    auto* src = o->add_with<engine::AudioSource>(
        [](engine::AudioSource& s) { s.clip = "sounds/Invite.wav"; });
    manager->AddSound("Ping", src);
    // Look-up returns the first match, so finding src under "Win" below shows that the existing
    // entry was replaced; an appended one would stay hidden behind it.
    manager->AddSound("Win", src);
    EXPECT_EQ(manager->GetAudioSource("Ping"), src);
    EXPECT_EQ(manager->GetAudioSource("Win"), src);
    EXPECT_TRUE(logs.empty());

    engine::Object* second = eng.create("AudioManager");
    second->add<game::AudioManager>();
    // The second manager gives way within this frame: Instance still points to the first, and the
    // newcomer's object, which the engine would list as "AudioManager#2", is gone.
    eng.run_frame(kFrame);
    EXPECT_EQ(game::AudioManager::Instance, manager);
    EXPECT_EQ(eng.find("AudioManager#2"), nullptr);
    EXPECT_TRUE(manager->object().kept_across_scenes());
}

}  // namespace
