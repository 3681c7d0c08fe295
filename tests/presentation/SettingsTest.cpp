/*
 * Follows each setting along its whole way: from a box or volume button into the game manager's
 * Settings, into the store, out to the audio channels, the speedometer and the full-screen switch,
 * and back again at the next start. A restart is played by ending one game and starting another on
 * the same folder. The remaining tests pin down the volume rules, meaning rounding, limits and the
 * loudness curve, and what happens to stored values that are not valid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

#include "TestGame.hpp"
#include "cues/AudioManager.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/SettingsManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/AudioWiring.hpp"
#include "wiring/GameScene.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::SettingsManager;
using gulpo::TheGameManager;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// Looked up on every call instead of being kept, since a test may start a second game, whose panel
// is another object.
SettingsManager& Panel() {
    return *Reference::Instance->SettingsManager;
}
platform::UICheckbox& Box(const platform::Ref<platform::GameObject>& o) {
    return o->Require<platform::UICheckbox>();
}
// The button must exist: the result of the search is used without a check for null.
bool Click(const char* name, platform::Scene& scene) {
    return scene.FindByName(name)->Require<platform::UIButton>().Click();
}

// Each Start makes a new game on the same folder, so a later one finds what an earlier one stored.
// A test that starts twice lets the first game end before the second begins.
class SettingsTest : public ::testing::Test {
  protected:
    // A game on the shared folder, with the window's full-screen switch recorded.
    std::unique_ptr<TestGame> Start(bool withSound = false) {
        auto g = std::make_unique<TestGame>(dir.str(), gulpo::test::TestSeed(), withSound);
        fullScreenCalls.clear();
        // Connected before the first frame, because the stored state is reported to the switch
        // during it. The list was cleared just before, so it holds the calls of this start alone.
        gulpo::GameScene::ConnectFullScreen(*g->scene, [this](bool on) { fullScreenCalls.push_back(on); });
        g->Frames(1);
        return g;
    }
    TempDir dir;
    std::vector<bool> fullScreenCalls;
};

TEST_F(SettingsTest, FirstStartHasTheDefaultsAndShowsThemEverywhere) {
    auto g = Start(true);
    const gulpo::Settings& s = TheGameManager::Instance->Settings;
    EXPECT_EQ(s.MusicVolume, 100);
    EXPECT_EQ(s.EffectVolume, 100);
    EXPECT_TRUE(s.ShowSpeedometer);
    EXPECT_FALSE(s.MuteEffects);
    EXPECT_FALSE(s.FullScreen);
    // The fallback of -1 tells a stored 100 from a key that was never written.
    EXPECT_EQ(g->prefs.GetInt("MusicVolume", -1), 100) << "the first start stores them";
    EXPECT_TRUE(Box(GameObjects::Instance->PauseUISpeedomterCheckbox).isOn);
    EXPECT_FALSE(Box(GameObjects::Instance->PauseUIMuteCheckbox).isOn);
    // Exactly one call: the start reports the state even when it is the default.
    EXPECT_EQ(fullScreenCalls, std::vector<bool>{false});
    EXPECT_TRUE(Panel().FullScreenRow->activeSelf()) << "a window to fill: the box is offered";
    // At 100 % the gain is 1, so the channel plays at its plain base volume.
    EXPECT_FLOAT_EQ(Reference::Instance->AudioManager->State("normal").volume, gulpo::AudioWiring::kMusicVolume);
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST_F(SettingsTest, EveryChangeIsSavedAtOnceAndAppliedAtTheNextStart) {
    {
        // The block ends this game before the file is opened below, so what is read there has
        // already been saved by the clicks.
        auto g = Start();
        Click("MenuSettingsButton", *g->scene);
        EXPECT_TRUE(Panel().IsOpen());
        // Three steps of ten take the music from 100 to 70; the single step after it takes the
        // effects to 90.
        for (int i = 0; i < 3; ++i) Click("SettingsMusicVolumeDown", *g->scene);
        Click("SettingsEffectVolumeDown", *g->scene);
        Box(Panel().FullScreenCheckbox).Click();
        EXPECT_TRUE(Box(Panel().GhostsCheckbox).isOn) << "ghosts fly until turned off";
        Box(Panel().GhostsCheckbox).Click();
        Click("SettingsCloseButton", *g->scene);
        EXPECT_FALSE(Panel().IsOpen());
        // The pause panel's own boxes persist too, and keep their handlers' work and log line.
        Reference::Instance->UIManager->StartPlaying();
        Reference::Instance->UIManager->PauseBtn();
        Box(GameObjects::Instance->PauseUISpeedomterCheckbox).Click();
        Box(GameObjects::Instance->PauseUIMuteCheckbox).Click();
        EXPECT_FALSE(GameObjects::Instance->GameUISpeedometer->activeSelf());
        EXPECT_TRUE(platform::Log::Contains("PAUSE : True"));
        // The false comes from the start, the true from the click on the box.
        EXPECT_EQ(fullScreenCalls, (std::vector<bool>{false, true}));
        // No further save: what is stored now is what the next start gets.
    }
    // Reads the file through a store of its own, apart from any game's memory, and closes it
    // before the next game opens the same file. Switches are kept as 0 and 1.
    platform::PrefsStore raw;
    raw.Open(dir.str(), gulpo::GameFacts::kSaveFile);
    EXPECT_EQ(raw.GetInt("MusicVolume"), 70);
    EXPECT_EQ(raw.GetInt("EffectVolume"), 90);
    EXPECT_EQ(raw.GetInt("ShowSpeedometer"), 0);
    EXPECT_EQ(raw.GetInt("MuteEffects"), 1);
    EXPECT_EQ(raw.GetInt("FullScreen"), 1);
    EXPECT_EQ(raw.GetInt("Ghosts"), 0);
    raw.Close();

    auto g = Start(true);
    GameObjects& o = *GameObjects::Instance;
    EXPECT_FALSE(Box(o.PauseUISpeedomterCheckbox).isOn);
    EXPECT_TRUE(Box(o.PauseUIMuteCheckbox).isOn);
    EXPECT_FALSE(o.GameUISpeedometer->activeSelf());
    EXPECT_EQ(fullScreenCalls, std::vector<bool>{true});
    gulpo::AudioManager& audio = *Reference::Instance->AudioManager;
    EXPECT_TRUE(audio.State("effect").mute);
    // The player's gain multiplies each channel's base volume. 70 % is -9 dB, a factor of about
    // 0.355, which the normal and special channels share; the effects have their own.
    const float music = gulpo::Settings::VolumeGain(70), effects = gulpo::Settings::VolumeGain(90);
    EXPECT_FLOAT_EQ(audio.State("normal").volume, music * gulpo::AudioWiring::kMusicVolume);
    EXPECT_FLOAT_EQ(audio.State("special").volume, music * gulpo::AudioWiring::kSpecialVolume);
    EXPECT_FLOAT_EQ(audio.State("effect").volume, effects * gulpo::AudioWiring::kEffectVolume);
    // The panel opened again shows the same.
    Panel().OpenSettings();
    EXPECT_FALSE(Box(Panel().SpeedometerCheckbox).isOn);
    EXPECT_TRUE(Box(Panel().MuteCheckbox).isOn);
    EXPECT_TRUE(Box(Panel().FullScreenCheckbox).isOn);
    EXPECT_FALSE(Box(Panel().GhostsCheckbox).isOn);
    EXPECT_FALSE(TheGameManager::Instance->Settings.Ghosts);
    EXPECT_EQ(Panel().MusicVolumeText->Require<platform::UIText>().text, "70%");
}

// Both panels show the same two settings. A click in one must move the other's box, run the pause
// panel's handler with its log line, and save, although the pause panel is never opened here.
TEST_F(SettingsTest, ThePanelsBoxesWorkThePausePanelsHandlers) {
    auto g = Start(true);
    Panel().OpenSettings();
    Box(Panel().MuteCheckbox).Click();
    EXPECT_TRUE(Box(GameObjects::Instance->PauseUIMuteCheckbox).isOn);
    EXPECT_TRUE(Reference::Instance->AudioManager->State("effect").mute);
    EXPECT_TRUE(platform::Log::Contains("PAUSE : True"));
    Box(Panel().SpeedometerCheckbox).Click();
    EXPECT_FALSE(Box(GameObjects::Instance->PauseUISpeedomterCheckbox).isOn);
    EXPECT_FALSE(GameObjects::Instance->GameUISpeedometer->activeSelf());
    EXPECT_EQ(g->prefs.GetInt("ShowSpeedometer", -1), 0);
    EXPECT_EQ(g->prefs.GetInt("MuteEffects", -1), 1);
}

TEST_F(SettingsTest, VolumesGoInStepsOfTenBetweenNoneAndFull) {
    auto g = Start(true);
    // Rounds to the nearest ten with halves going up, so 35 gives 40 and 34 gives 30, then holds
    // the result between 0 and 100. The last case leaves both volumes at 100, which the step up
    // below relies on.
    struct Case {
        int asked, stored;
    } cases[] = {{37, 40}, {35, 40}, {34, 30}, {120, 100}, {-5, 0}, {0, 0}, {100, 100}};
    for (const Case& c : cases) {
        Panel().SetMusicVolume(c.asked);
        Panel().SetEffectVolume(c.asked);
        EXPECT_EQ(TheGameManager::Instance->Settings.MusicVolume, c.stored) << c.asked;
        EXPECT_EQ(g->prefs.GetInt("EffectVolume"), c.stored) << c.asked;
        EXPECT_FLOAT_EQ(Reference::Instance->AudioManager->State("effect").volume,
                        gulpo::Settings::VolumeGain(c.stored) * gulpo::AudioWiring::kEffectVolume);
    }
    Panel().MusicVolumeUp();
    EXPECT_EQ(TheGameManager::Instance->Settings.MusicVolume, 100) << "full stays full";
    Panel().SetMusicVolume(0);
    Panel().MusicVolumeDown();
    EXPECT_EQ(TheGameManager::Instance->Settings.MusicVolume, 0);
    // A muted wheel spin still unmutes to the player's volume, not to full.
    gulpo::AudioManager& audio = *Reference::Instance->AudioManager;
    Panel().SetMusicVolume(50);
    audio.Mute("normal", true);
    audio.Mute("normal", false);
    // At 50 % the gain is -15 dB, about 0.178. A mute that put back the base volume on its way out
    // would be heard here as a jump to full.
    EXPECT_FLOAT_EQ(audio.State("normal").volume,
                    gulpo::Settings::VolumeGain(50) * gulpo::AudioWiring::kMusicVolume);
}

// Every step of the panel is the same loudness step: 3 dB, from unity at 100 % to -27 dB at
// 10 %, and 0 % is silence (not just quiet).
TEST(VolumeCurve, EveryStepIsAnEqualLoudnessStep) {
    using gulpo::Settings;
    struct Case {
        int percent;
        float db;
    } cases[] = {{100, 0}, {90, -3}, {70, -9}, {50, -15}, {30, -21}, {10, -27}};
    // 20 * log10 turns an amplitude factor into decibels. The table leaves out 0 %, whose gain of
    // zero has no finite logarithm; it is compared directly below.
    for (const Case& c : cases)
        EXPECT_NEAR(20 * std::log10(Settings::VolumeGain(c.percent)), c.db, 1e-4) << c.percent;
    EXPECT_EQ(Settings::VolumeGain(100), 1.0f);
    EXPECT_EQ(Settings::VolumeGain(0), 0.0f);
    // Starts one step above zero, as the gain at 0 % would be the divisor, and stops one step
    // short of the maximum, so that p plus a step never passes it.
    for (int p = Settings::kVolumeStep; p < Settings::kMaxVolume; p += Settings::kVolumeStep) {
        const float ratio = Settings::VolumeGain(p + Settings::kVolumeStep) / Settings::VolumeGain(p);
        EXPECT_NEAR(20 * std::log10(ratio), Settings::kVolumeStepDb, 1e-4) << p;
    }
    // Out of range is clamped, as the stored volumes are.
    EXPECT_EQ(Settings::VolumeGain(-10), 0.0f);
    EXPECT_EQ(Settings::VolumeGain(150), 1.0f);
}

// A bad stored setting keeps its default with one line; nothing else of the store changes.
TEST_F(SettingsTest, BadStoredSettingsFallBackToTheirDefaultsAlone) {
    // Covers the ways a value can be bad: off the steps of ten like 55, out of range like 110 or
    // -10, neither 0 nor 1 for a switch, or text where a number belongs. SetMusicVolume rounds an
    // odd number, but a stored one is refused.
    struct Case {
        const char* key;
        std::variant<int, std::string> stored;
    } cases[] = {{"MusicVolume", 55},          {"MusicVolume", 110}, {"EffectVolume", -10},
                 {"EffectVolume", "glasno"},   {"ShowSpeedometer", 2}, {"MuteEffects", "da"},
                 {"FullScreen", -1}, {"Ghosts", 3}};
    for (const Case& c : cases) {
        TempDir here;
        // The bad value stands last, so for MusicVolume and MuteEffects, which are listed twice,
        // it replaces the good one above it.
        gulpo::test::StoreBeforeStart(here.str(), {{"HasPlayedBeforeNewUpdate", 1},
                                                   {"HighScore", 4321},
                                                   {"Money", 999},
                                                   {"MusicVolume", 30},
                                                   {"MuteEffects", 1},
                                                   {c.key, c.stored}});
        TestGame g(here.str());
        g.ExpectErrors();  // each bad value is named in an error line
        // Taken before the first frame, when the settings have not been read yet, to show
        // afterwards that the bad value is left in the store and not overwritten by the default.
        auto before = g.prefs.values();
        g.Frames(2);
        const gulpo::Settings& st = TheGameManager::Instance->Settings;
        const gulpo::Settings defaults;
        std::string key = c.key;
        // The good neighbours are stored with values unlike their defaults, 30 instead of 100 and
        // muted instead of not, so a fallback of all settings at once would show.
        EXPECT_EQ(st.MusicVolume, key == "MusicVolume" ? defaults.MusicVolume : 30) << key;
        EXPECT_EQ(st.EffectVolume, defaults.EffectVolume) << key;
        EXPECT_EQ(st.ShowSpeedometer, defaults.ShowSpeedometer) << key;
        EXPECT_EQ(st.MuteEffects, key == "MuteEffects" ? defaults.MuteEffects : true) << key;
        EXPECT_EQ(st.FullScreen, defaults.FullScreen) << key;
        EXPECT_EQ(st.Ghosts, defaults.Ghosts) << key;
        auto errors = platform::Log::Errors();
        // Has to stop the test when it fails, since the next line reads the first element.
        ASSERT_EQ(errors.size(), 1u) << key;
        EXPECT_NE(errors[0].find(key), std::string::npos) << errors[0];
        EXPECT_EQ(TheGameManager::Instance->HighScore, 4321) << key;
        EXPECT_EQ(TheGameManager::Instance->Money(), 999) << key;
        EXPECT_EQ(g.prefs.values(), before) << key << ": the start changes nothing in the store";
        // This game is built without Start, so no full-screen switch was connected and the row
        // stays hidden.
        EXPECT_FALSE(Panel().FullScreenRow->activeSelf()) << "no window, no full-screen box";
    }
}

}  // namespace
