/*
 * Keeps a table from operation names to callables and runs them for scripts, which pass loosely
 * typed values and get back a Result holding success or a reason, plus an optional JSON value. The
 * constructor fills the table group by group. Call then finds an entry by its exact name and runs
 * it inside the scene's Guard. Bind makes entries out of member functions: it checks the argument
 * count, finds the component at that moment, converts the arguments with the Convert overload for
 * each parameter and turns the return value into JSON. Set is a separate path that writes named
 * values into the game state or the scene's time scale and answers with an error text, empty on
 * success.
 */
#include "wiring/Operations.hpp"

#include <climits>
#include <cmath>
#include <tuple>
#include <type_traits>
#include <utility>

#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "meta/AdManager.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/NotificationManager.hpp"
#include "meta/ShopManager.hpp"
#include "meta/SpiningManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/core/JsonFloat.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "platform/services/HouseAdverts.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "player/CameraMotor.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/GulpoTransition.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/SettingsManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/RunWatch.hpp"
#include "world/BackgroundPlacer.hpp"
#include "world/Destroyer.hpp"
#include "world/Spawner.hpp"

namespace gulpo {
namespace {

using Result = Operations::Result;

// The highest time scale Set accepts, itself included: 100 passes and 100.5 is refused. Set's two
// error texts spell the number out, so they have to change along with it.
constexpr float kMaxTimeScale = 100;

// A failed Result carries the reason and no value. The helpers below collect the reason in a
// string and hand it over here, so a script sees the text unchanged.
Result Fail(std::string why) {
    return {false, std::move(why), std::nullopt};
}

// Every number a script hands the engine: NaN and infinities never parse as numbers, and a value
// past what the engine holds (a position, size, angle or speed) would turn the physics into NaN.
bool Convert(const ScriptValue& v, float& out, std::string& err) {
    // Refuses by kind, so text that merely looks like a number does not count as one. The comma
    // form used in these overloads sets err first and then returns false, which leaves out
    // untouched on failure.
    if (v.kind != ScriptValue::Kind::Number) return err = "expected a number, got " + v.text, false;
    // Tested on the double before it is narrowed, because casting a double outside the float's
    // range is undefined. A value exactly at the limit passes. The message writes the limit out as
    // 1000000, so it must follow kMaxMagnitude if that changes.
    if (!std::isfinite(v.number) || std::fabs(v.number) > double(platform::kMaxMagnitude))
        return err = "the number " + v.text + " is past what the game can hold (at most 1000000 either way)",
               false;
    // Narrowing rounds to the nearest float, so 0.1 arrives as the float closest to it and not as
    // the exact double.
    out = float(v.number);
    return true;
}
// Whole numbers are recognised by value: 3.0 equals its floor and becomes 3, while 3.5 has floor 3
// and is refused. NaN differs from everything and fails the same test; infinity equals its own
// floor but fails the range test. INT_MIN and INT_MAX themselves are accepted, and the range has
// to be checked before the cast, which is undefined for values that do not fit.
bool Convert(const ScriptValue& v, int& out, std::string& err) {
    if (v.kind != ScriptValue::Kind::Number || v.number != std::floor(v.number) || v.number < INT_MIN ||
        v.number > INT_MAX)
        return err = "expected a whole number, got " + v.text, false;
    out = int(v.number);
    return true;
}
// Decides on the written text and not on the kind, so both a word and a digit work. The match is
// exact and case-sensitive: "1" is true, while "1.0" and "True" are refused.
bool Convert(const ScriptValue& v, bool& out, std::string& err) {
    if (v.text == "true" || v.text == "1") return out = true, true;
    if (v.text == "false" || v.text == "0") return out = false, true;
    return err = "expected true or false, got " + v.text, false;
}
// Cannot fail, and takes the text whatever the kind: a number written as 12 reaches a string
// parameter as "12".
bool Convert(const ScriptValue& v, std::string& out, std::string&) {
    out = v.text;
    return true;
}
// Counts bytes, not letters: a character that takes two bytes in UTF-8 has size 2 and is refused.
// The attribute keeps the build quiet when no bound method takes a char.
[[maybe_unused]] bool Convert(const ScriptValue& v, char& out, std::string& err) {
    if (v.text.size() != 1) return err = "expected one character, got " + v.text, false;
    out = v.text[0];
    return true;
}

// Turns a return value into what a script can read. A pointer is reduced to true or null, since an
// address means nothing outside the process; this holds for a const char* too, so a method
// returning one would report true and not its text. Values that are already JSON pass through, and
// types without a branch of their own must be something the JSON constructor accepts, or the
// binding does not compile.
template <class R>
nlohmann::ordered_json ToJson(R&& r) {
    using T = std::decay_t<R>;
    if constexpr (std::is_same_v<T, nlohmann::ordered_json>)
        return r;
    else if constexpr (std::is_pointer_v<T>)
        return r ? nlohmann::ordered_json(true) : nlohmann::ordered_json(nullptr);
    else if constexpr (std::is_same_v<T, float>)
        return platform::JsonFloat::Of(r);  // printed with the float's own digits
    else
        return nlohmann::ordered_json(r);
}

// Converts the arguments and makes the call. It indexes args without a bounds check, so the caller
// must already have matched the count to the number of parameters, as both Bind overloads do.
template <class Target, class Method, class... A, size_t... I>
Result InvokeWith(Target* t, Method m, const ScriptArgs& args, std::index_sequence<I...>) {
    // Holds decayed copies, so a method taking a const std::string& gets a reference to a real
    // string that lives until the call has returned.
    std::tuple<std::decay_t<A>...> values;
    std::string err;
    // The fold runs from left to right and stops at the first failure, so err describes the first
    // bad argument and the method is not called with half-converted values. With no parameters the
    // fold is true by definition and the call goes ahead.
    bool ok = (Convert(args[I], std::get<I>(values), err) && ...);
    if (!ok) return Fail(err);
    using R = decltype((t->*m)(std::get<I>(values)...));
    // R comes from a decltype, which does not evaluate the call, so the method runs once, in one
    // of the two branches. Void needs its own branch because there is no value to give to ToJson.
    if constexpr (std::is_void_v<R>) {
        (t->*m)(std::get<I>(values)...);
        return {};
    } else {
        return {true, "", ToJson((t->*m)(std::get<I>(values)...))};
    }
}

// Binds a member function of a component that is looked up at call time.
template <class Get, class C, class R, class... A>
Operations::Fn Bind(Get get, R (C::*m)(A...)) {
    // The parameter list is deduced from the member pointer, which has two consequences. Default
    // arguments are invisible, so a script must supply every parameter. And each parameter must
    // decay to float, int, bool, std::string or char, the types Convert fills; a method taking an
    // enum, a size_t or a Vec3 does not compile here and gets a handwritten entry or BindVec3.
    return [get, m](const ScriptArgs& args) -> Result {
        // The count is checked before the lookup, and the lookup comes before conversion. A call
        // with both a wrong count and a missing component therefore reports the count.
        if (args.size() != sizeof...(A))
            return Fail("expects " + std::to_string(sizeof...(A)) + " argument(s)");
        C* target = get();
        if (!target) return Fail("the component does not exist");
        return InvokeWith<C, decltype(m), A...>(target, m, args, std::index_sequence_for<A...>{});
    };
}
template <class Get, class C, class R, class... A>
Operations::Fn Bind(Get get, R (C::*m)(A...) const) {
    // A const member function has a different pointer type, which the overload above cannot
    // deduce. This one follows the same steps but calls through a const pointer.
    return [get, m](const ScriptArgs& args) -> Result {
        if (args.size() != sizeof...(A))
            return Fail("expects " + std::to_string(sizeof...(A)) + " argument(s)");
        const C* target = get();
        if (!target) return Fail("the component does not exist");
        return InvokeWith<const C, decltype(m), A...>(target, m, args, std::index_sequence_for<A...>{});
    };
}

// An operation taking one position or size, written in scripts as three numbers.
template <class Get, class C>
Operations::Fn BindVec3(Get get, void (C::*m)(platform::Vec3)) {
    // Needed because the method has one parameter while the script writes three values: arguments
    // 1, 2 and 0 become the single vector {1, 2, 0}. Unlike Bind, it converts before it looks the
    // component up, so a bad number is reported ahead of a missing component.
    return [get, m](const ScriptArgs& a) -> Result {
        if (a.size() != 3) return Fail("expects 3 argument(s)");
        float x = 0, y = 0, z = 0;
        std::string err;
        if (!Convert(a[0], x, err) || !Convert(a[1], y, err) || !Convert(a[2], z, err)) return Fail(err);
        C* target = get();
        if (!target) return Fail("the component does not exist");
        (target->*m)({x, y, z});
        return {};
    };
}

// The game manager has an Instance of its own, so this lookup works without a Reference, unlike
// the ones below.
TheGameManager* GameManager() {
    return TheGameManager::Instance.Get();
}
// The pattern for the lookups that follow: test Reference::Instance first, because reading a field
// through a null one would crash, then hand out the raw pointer. They are passed to Bind as
// functions and run at each call, so a component replaced since the table was built is found, and
// a null becomes "the component does not exist".
PlayerMotor* Motor() {
    return Reference::Instance ? Reference::Instance->PlayerMotor.Get() : nullptr;
}
// There is no direct reference to follow, so the way leads from the player to his scene, to that
// scene's main camera and to the component on the camera's object. The camera operations therefore
// need the player to be set, even though they do not act on him.
CameraMotor* CamMotor() {
    platform::Camera* c = Reference::Instance && Reference::Instance->PlayerMotor
                              ? platform::Camera::Main(Reference::Instance->PlayerMotor->scene())
                              : nullptr;
    return c ? c->gameObject().GetComponent<CameraMotor>() : nullptr;
}
CameraZoomOut* Zoom() {
    return Reference::Instance ? Reference::Instance->CameraZoomOut.Get() : nullptr;
}
AudioManager* Audio() {
    return Reference::Instance ? Reference::Instance->AudioManager.Get() : nullptr;
}
ShopManager* Shop() {
    return Reference::Instance ? Reference::Instance->ShopManager.Get() : nullptr;
}
SpiningManager* Wheel() {
    return Reference::Instance ? Reference::Instance->SpiningManager.Get() : nullptr;
}
AdManager* Ads() {
    return Reference::Instance ? Reference::Instance->AdManager.Get() : nullptr;
}
TimedReward* Timed() {
    return Reference::Instance ? Reference::Instance->TimedReward.Get() : nullptr;
}
UIManager* Ui() {
    return Reference::Instance ? Reference::Instance->UIManager.Get() : nullptr;
}
ParticleManager* Particles() {
    return Reference::Instance ? Reference::Instance->ParticleManager.Get() : nullptr;
}
AnimationPlayer* Cues() {
    return Reference::Instance ? Reference::Instance->AnimationPlayer.Get() : nullptr;
}
Spawner* Spawn() {
    return Reference::Instance ? Reference::Instance->Spawner.Get() : nullptr;
}
BackgroundPlacer* Placer() {
    return Reference::Instance ? Reference::Instance->BackgroundPlacer.Get() : nullptr;
}
Event* Events() {
    return Reference::Instance ? Reference::Instance->Event.Get() : nullptr;
}
Destroyer* Cleanup() {
    return Reference::Instance ? Reference::Instance->Destroyer.Get() : nullptr;
}

}  // namespace

// Filling the table looks up no component; the entries do that when they are called. The scene is
// held by reference and its address goes into some of the entries, so it must outlive this object.
// The groups are only for reading: a name's prefix tells the class, not the function that
// registers it, as with Event.ChangeTheBackground in AddWorld.
Operations::Operations(platform::Scene& scene) : scene_(scene) {
    AddCore();
    AddPlayer();
    AddScreens();
    AddEventsAndCues();
    AddShopAndWheel();
    AddWorld();
    AddTransitionAndServices();
    AddSettings();
}

void Operations::AddCore() {
    // Written out by hand, and answers without a value whatever Save itself gives back.
    Add("TheGameManager.Save", [](const ScriptArgs& a) -> Result {
        if (!a.empty()) return Fail("takes no arguments");
        if (!GameManager()) return Fail("the component does not exist");
        GameManager()->Save();
        return {};
    });
    Add("TheGameManager.ResetScore", Bind(GameManager, &TheGameManager::ResetScore));
    Add("TheGameManager.Restart", Bind(GameManager, &TheGameManager::Restart));
    Add("TheGameManager.UpdateScoreTriggerAfterCarMode",
        Bind(GameManager, &TheGameManager::UpdateScoreTriggerAfterCarMode));
    Add("TheGameManager.PostScoreToLeaderboard", Bind(GameManager, &TheGameManager::PostScoreToLeaderboard));
    // The leaderboard panel, like RunWatch further down, is reached through its own Instance and
    // not through Reference.
    auto lp = [] { return LeaderboardPanel::Instance.Get(); };
    Add("LeaderboardPanel.OpenPanel", Bind(lp, &LeaderboardPanel::OpenPanel));
    Add("LeaderboardPanel.ClosePanel", Bind(lp, &LeaderboardPanel::ClosePanel));
    Add("LeaderboardPanel.NewName", Bind(lp, &LeaderboardPanel::NewName));
    Add("LeaderboardPanel.Rename", Bind(lp, &LeaderboardPanel::Rename));
    Add("LeaderboardPanel.ShowTab", Bind(lp, &LeaderboardPanel::ShowTab));
    // GLEDAJ on a row (from 0, as shown), and the watched run's two controls.
    Add("LeaderboardPanel.WatchRow", [lp](const ScriptArgs& a) -> Result {
        int row = 0;
        std::string err;
        // The order of the test tells the two failures apart. With a wrong count the conversion is
        // skipped and err stays empty, which selects the count message; with one bad argument err
        // holds the conversion's reason. PlayAdd and CheckStatus use the same trick.
        if (a.size() != 1 || !Convert(a[0], row, err)) return Fail(err.empty() ? "expects 1 argument(s)" : err);
        // Has to come before the cast to size_t, which would turn -1 into a huge row number.
        if (row < 0) return Fail("a row is 0 or more");
        if (!lp()) return Fail("the component does not exist");
        lp()->WatchRow(size_t(row));
        return {};
    });
    auto watch = [] { return RunWatch::Instance.Get(); };
    Add("RunWatch.Leave", Bind(watch, &RunWatch::Leave));
    Add("RunWatch.NextSpeed", Bind(watch, &RunWatch::NextSpeed));
}

void Operations::AddPlayer() {
    Add("PlayerMotor.SetMode", Bind(Motor, &PlayerMotor::SetMode));
    Add("PlayerMotor.GetMode", Bind(Motor, &PlayerMotor::GetMode));
    Add("PlayerMotor.SetSpeed", Bind(Motor, &PlayerMotor::SetSpeed));
    Add("PlayerMotor.GetSpeed", Bind(Motor, &PlayerMotor::GetSpeed));
    Add("PlayerMotor.SetStartSpeed", Bind(Motor, &PlayerMotor::SetStartSpeed));
    Add("PlayerMotor.Reset", Bind(Motor, &PlayerMotor::Reset));
    Add("PlayerMotor.IsInTrueNormalMode", Bind(Motor, &PlayerMotor::IsInTrueNormalMode));
    Add("PlayerMotor.IsDead", Bind(Motor, &PlayerMotor::IsDead));
    Add("PlayerMotor.IsDrunk", Bind(Motor, &PlayerMotor::IsDrunk));
    Add("PlayerMotor.BackToStart", Bind(Motor, &PlayerMotor::BackToStart));
    Add("PlayerMotor.Fall", Bind(Motor, &PlayerMotor::Fall));
    Add("PlayerMotor.SetRotation", Bind(Motor, &PlayerMotor::SetRotation));
    Add("PlayerMotor.SetSprite", Bind(Motor, &PlayerMotor::SetSprite));
    Add("PlayerMotor.SetSkin", Bind(Motor, &PlayerMotor::SetSkin));
    Add("PlayerMotor.SetNormalColor", Bind(Motor, &PlayerMotor::SetNormalColor));
    Add("PlayerMotor.Grow", Bind(Motor, &PlayerMotor::Grow));
    Add("PlayerMotor.Shrink", Bind(Motor, &PlayerMotor::Shrink));
    Add("PlayerMotor.GetHpPercantage", Bind(Motor, &PlayerMotor::GetHpPercantage));
    Add("PlayerMotor.GetUltimateHpPercantage", Bind(Motor, &PlayerMotor::GetUltimateHpPercantage));
    Add("PlayerMotor.SetPosition", BindVec3(Motor, &PlayerMotor::SetPosition));
    Add("PlayerMotor.SetSize", BindVec3(Motor, &PlayerMotor::SetSize));
    // Accepts two argument counts, which a bound member pointer cannot do, since it fixes one. The
    // first argument is used as plain text, and the two numbers are converted only when three
    // arguments are given. With "x" as the second of three, the answer is "expected a number, got
    // x"; with two arguments nothing is converted, err stays empty and the count message is
    // returned.
    Add("PlayerMotor.IsToucingBorder", [](const ScriptArgs& a) -> Result {
        std::string err;
        float top = 0, bottom = 0;
        if (a.size() == 1) return {true, "", nlohmann::ordered_json(Motor()->IsToucingBorder(a[0].text))};
        if (a.size() == 3 && Convert(a[1], top, err) && Convert(a[2], bottom, err))
            return {true, "", nlohmann::ordered_json(Motor()->IsToucingBorder(a[0].text, top, bottom))};
        return Fail(err.empty() ? "expects 1 or 3 argument(s)" : err);
    });
    Add("CameraMotor.CalculateCameraBorder", Bind(CamMotor, &CameraMotor::CalculateCameraBorder));
    Add("CameraMotor.SetCameraFollowMode", Bind(CamMotor, &CameraMotor::SetCameraFollowMode));
    Add("CameraMotor.GetCameraFollowMode", Bind(CamMotor, &CameraMotor::GetCameraFollowMode));
    Add("CameraMotor.StopInHorizontalMode", Bind(CamMotor, &CameraMotor::StopInHorizontalMode));
    Add("CameraMotor.SetExtraHorizontalOffset", Bind(CamMotor, &CameraMotor::SetExtraHorizontalOffset));
    Add("CameraZoomOut.GetSize", Bind(Zoom, &CameraZoomOut::GetSize));
    Add("CameraZoomOut.Reset", Bind(Zoom, &CameraZoomOut::Reset));
}

// Flat lists of bindings, one line each, so a script's call is found by grepping its name.
void Operations::AddScreens() {
    Add("UIManager.TapToPlayBtn", Bind(Ui, &UIManager::TapToPlayBtn));
    Add("UIManager.StartPlaying", Bind(Ui, &UIManager::StartPlaying));
    Add("UIManager.HomeBtn", Bind(Ui, &UIManager::HomeBtn));
    Add("UIManager.PauseBtn", Bind(Ui, &UIManager::PauseBtn));
    Add("UIManager.ShopUIGulpoDezoriButton", Bind(Ui, &UIManager::ShopUIGulpoDezoriButton));
    Add("UIManager.PauseUISpeedmoterCheckBoxClicked", Bind(Ui, &UIManager::PauseUISpeedmoterCheckBoxClicked));
    Add("UIManager.PauseUISoundEffectCheckBoxClicked",
        Bind(Ui, &UIManager::PauseUISoundEffectCheckBoxClicked));
    // Picks the screen by name. OpeningTransition passes "none" to the same method to hide the
    // screens.
    Add("UIManager.EnableUI", Bind(Ui, &UIManager::EnableUI));
    Add("UIManager.GetUIStatus", Bind(Ui, &UIManager::GetUIStatus));
    Add("UIManager.GetUI", Bind(Ui, &UIManager::GetUI));
    Add("UIManager.EnablePauseButton", Bind(Ui, &UIManager::EnablePauseButton));
    Add("UIManager.EnableResetUIRewardedAddBtn", Bind(Ui, &UIManager::EnableResetUIRewardedAddBtn));
    Add("UIManager.SetScore", Bind(Ui, &UIManager::SetScore));
    Add("UIManager.SetHighScore", Bind(Ui, &UIManager::SetHighScore));
    Add("UIManager.SetMoney", Bind(Ui, &UIManager::SetMoney));
    Add("UIManager.SetHP", Bind(Ui, &UIManager::SetHP));
    Add("UIManager.SetUltimateBar", Bind(Ui, &UIManager::SetUltimateBar));
    Add("UIManager.SetScoreMultiplier", Bind(Ui, &UIManager::SetScoreMultiplier));
    Add("UIManager.SetGulpoExtraLife", Bind(Ui, &UIManager::SetGulpoExtraLife));
    Add("UIManager.SetFortuneWheelWinningText", Bind(Ui, &UIManager::SetFortuneWheelWinningText));
    // Checkboxes as a player clicks them: the box flips, then its handler runs.
    Add("UI.ClickSpeedometerCheckbox", [](const ScriptArgs& a) -> Result {
        if (!a.empty()) return Fail("takes no arguments");
        if (auto* box =
                GameObjects::Instance->PauseUISpeedomterCheckbox->GetComponent<platform::UICheckbox>())
            box->Click();
        return {};
    });
    Add("UI.ClickMuteCheckbox", [](const ScriptArgs& a) -> Result {
        if (!a.empty()) return Fail("takes no arguments");
        if (auto* box = GameObjects::Instance->PauseUIMuteCheckbox->GetComponent<platform::UICheckbox>())
            box->Click();
        return {};
    });
}

// The contact handlers, particles, animations and sound.
void Operations::AddEventsAndCues() {
    // These call the contact handlers directly, so a script gets a pickup's or an obstacle's
    // effect without steering the player into it.
    Add("Event.GoodFoodOnTriggerEnter", Bind(Events, &Event::GoodFoodOnTriggerEnter));
    Add("Event.BadFoodOnTriggerEnter", Bind(Events, &Event::BadFoodOnTriggerEnter));
    Add("Event.MoneyOnTriggerEnter", Bind(Events, &Event::MoneyOnTriggerEnter));
    Add("Event.SetIsPlayAlreadyDrunk", Bind(Events, &Event::SetIsPlayAlreadyDrunk));
    Add("Event.ProteinOnTriggerEnter", Bind(Events, &Event::ProteinOnTriggerEnter));
    Add("Event.Golf2OnTriggerEnter", Bind(Events, &Event::Golf2OnTriggerEnter));
    Add("Event.AudiOnTriggerEnter", Bind(Events, &Event::AudiOnTriggerEnter));
    Add("Event.TarmunOnTriggerEnter", Bind(Events, &Event::TarmunOnTriggerEnter));
    Add("Event.GulpoCurrencyOnTriggerEnter", Bind(Events, &Event::GulpoCurrencyOnTriggerEnter));
    Add("Event.PoliceTapeOnTriggerEnter", Bind(Events, &Event::PoliceTapeOnTriggerEnter));
    Add("Event.RaceCarTapeOnTriggerEnter", Bind(Events, &Event::RaceCarTapeOnTriggerEnter));
    Add("Event.MagnetOnTriggerEnter", Bind(Events, &Event::MagnetOnTriggerEnter));
    Add("Event.LadaOnTriggerEnter", Bind(Events, &Event::LadaOnTriggerEnter));
    Add("Event.PufoOnTriggerEnter", Bind(Events, &Event::PufoOnTriggerEnter));
    Add("Event.PoliceOnTriggerEnter", Bind(Events, &Event::PoliceOnTriggerEnter));
    Add("Event.GulpoHodzaOnTriggerEnter", Bind(Events, &Event::GulpoHodzaOnTriggerEnter));
    Add("Event.KamionOnTriggerEnter", Bind(Events, &Event::KamionOnTriggerEnter));
    Add("Event.LisanorOnTriggerEnter", Bind(Events, &Event::LisanorOnTriggerEnter));
    Add("Event.KoridaOnTriggerEnter", Bind(Events, &Event::KoridaOnTriggerEnter));
    Add("Event.GulpoSlowDownOnTriggerEnter", Bind(Events, &Event::GulpoSlowDownOnTriggerEnter));
    Add("Event.GulpoBMWOnTriggerEnter", Bind(Events, &Event::GulpoBMWOnTriggerEnter));
    Add("ParticleManager.SetPlayerParticle", Bind(Particles, &ParticleManager::SetPlayerParticle));
    Add("ParticleManager.DisableAllPlayerParticles",
        Bind(Particles, &ParticleManager::DisableAllPlayerParticles));
    Add("ParticleManager.SetPlayerVomitingAlkohol",
        Bind(Particles, &ParticleManager::SetPlayerVomitingAlkohol));
    Add("AnimationPlayer.PlayInfoMassageAnimation", Bind(Cues, &AnimationPlayer::PlayInfoMassageAnimation));
    Add("AnimationPlayer.PlayHPBarAnimation", Bind(Cues, &AnimationPlayer::PlayHPBarAnimation));
    Add("AnimationPlayer.PlayNewHPTextAnimation", Bind(Cues, &AnimationPlayer::PlayNewHPTextAnimation));
    Add("AnimationPlayer.PlayUltimateScoreAnimation",
        Bind(Cues, &AnimationPlayer::PlayUltimateScoreAnimation));
    Add("AudioManager.PlaySong", Bind(Audio, &AudioManager::PlaySong));
    Add("AudioManager.PlayEffect", Bind(Audio, &AudioManager::PlayEffect));
    Add("AudioManager.PlayPsovka", Bind(Audio, &AudioManager::PlayPsovka));
    Add("AudioManager.PlayMenuMusic", Bind(Audio, &AudioManager::PlayMenuMusic));
    Add("AudioManager.SetPitch", Bind(Audio, &AudioManager::SetPitch));
    Add("AudioManager.Pause", Bind(Audio, &AudioManager::Pause));
    Add("AudioManager.PauseAll", Bind(Audio, &AudioManager::PauseAll));
    Add("AudioManager.Stop", Bind(Audio, &AudioManager::Stop));
    Add("AudioManager.StopAll", Bind(Audio, &AudioManager::StopAll));
    Add("AudioManager.Mute", Bind(Audio, &AudioManager::Mute));
    Add("AudioManager.IsPlaying", Bind(Audio, &AudioManager::IsPlaying));
}

// The shop, the wheel of fortune and the timed reward.
void Operations::AddShopAndWheel() {
    // These go through the shop's own methods. Set with "money" or "extraLives" changes the game
    // state without involving the shop, so the two routes are not interchangeable in a script.
    Add("ShopManager.OpenShop", Bind(Shop, &ShopManager::OpenShop));
    Add("ShopManager.UpdateShop", Bind(Shop, &ShopManager::UpdateShop));
    Add("ShopManager.SetBoughtStatus", Bind(Shop, &ShopManager::SetBoughtStatus));
    Add("ShopManager.BuySkin", Bind(Shop, &ShopManager::BuySkin));
    Add("ShopManager.GamlingButton", Bind(Shop, &ShopManager::GamlingButton));
    Add("ShopManager.BuyGulpoExtraLife", Bind(Shop, &ShopManager::BuyGulpoExtraLife));
    Add("ShopManager.NewGulpoSkins", Bind(Shop, &ShopManager::NewGulpoSkins));
    Add("ShopManager.ScoreMultiplier", Bind(Shop, &ShopManager::ScoreMultiplier));
    Add("ShopManager.GulpoDezoriButtonClick", Bind(Shop, &ShopManager::GulpoDezoriButtonClick));
    Add("SpiningManager.StartSpinning", Bind(Wheel, &SpiningManager::StartSpinning));
    Add("SpiningManager.Close", Bind(Wheel, &SpiningManager::Close));
    Add("SpiningManager.EnableWheel", Bind(Wheel, &SpiningManager::EnableWheel));
    Add("TimedReward.Open", Bind(Timed, &TimedReward::Open));
    Add("TimedReward.CalculateSecondsLeft", Bind(Timed, &TimedReward::CalculateSecondsLeft));
    Add("TimedReward.IsReady", Bind(Timed, &TimedReward::IsReady));
}

// The spawner, the background and the clearing of the world.
void Operations::AddWorld() {
    Add("Spawner.Reset", Bind(Spawn, &Spawner::Reset));
    Add("Spawner.GetFoodRandomSprite", [](const ScriptArgs& a) -> Result {
        if (a.size() != 1) return Fail("expects 1 argument(s)");
        // The sprite itself has no JSON form, so the script receives its name, or null when no
        // sprite came back.
        platform::SpriteRef s = Spawn()->GetFoodRandomSprite(a[0].text);
        return {true, "", s ? nlohmann::ordered_json(s->name) : nlohmann::ordered_json(nullptr)};
    });
    Add("BackgroundPlacer.Reset", Bind(Placer, &BackgroundPlacer::Reset));
    Add("Event.ChangeTheBackground", Bind(Events, &Event::ChangeTheBackground));
    Add("Destroyer.DestroyAll", Bind(Cleanup, &Destroyer::DestroyAll));
    Add("Destroyer.DestroyFood", Bind(Cleanup, &Destroyer::DestroyFood));
    Add("Destroyer.DestroyBackgrounds", Bind(Cleanup, &Destroyer::DestroyBackgrounds));
    Add("Destroyer.DestroySpecialObjects", Bind(Cleanup, &Destroyer::DestroySpecialObjects));
}

void Operations::AddTransitionAndServices() {
    // The lambdas below capture this pointer by value and not the Operations object, so they
    // depend on the scene's lifetime alone.
    platform::Scene* scene = &scene_;
    auto transition = [scene]() -> GulpoTransition* {
        // Uses the name constant published by GameScene and searches at each call. Either a
        // missing object or a missing component gives null, which the entries report as a failure.
        platform::GameObject* o = scene->FindByName(GameScene::kTransitionObject);
        return o ? o->GetComponent<GulpoTransition>() : nullptr;
    };
    // Each starts one timed sequence on the transition, as the scene would.
    Add("GulpoTransition.Spawn", [transition](const ScriptArgs& a) -> Result {
        if (!a.empty()) return Fail("takes no arguments");
        GulpoTransition* t = transition();
        if (!t) return Fail("the component does not exist");
        // Spawn returns the sequence, and StartSequence is what sets it going, so a plain Bind on
        // Spawn would not do. Success means that the timed sequence has been started, not that it
        // has finished.
        t->StartSequence(t->Spawn());
        return {};
    });
    Add("GulpoTransition.ClearGulpos", [transition](const ScriptArgs& a) -> Result {
        if (!a.empty()) return Fail("takes no arguments");
        GulpoTransition* t = transition();
        if (!t) return Fail("the component does not exist");
        t->StartSequence(t->ClearGulpos());
        return {};
    });

    // Any whole number: 0 and 1 are the two advert types, others request nothing.
    Add("AdManager.PlayAdd", [](const ScriptArgs& a) -> Result {
        int type = 0;
        std::string err;
        if (a.size() != 1 || !Convert(a[0], type, err)) return Fail(err.empty() ? "expects 1 argument(s)" : err);
        AdManager* ads = Ads();
        if (!ads) return Fail("the component does not exist");
        // The cast is why this entry is handwritten: Convert has no overload for the enum, so the
        // argument is read as an int and turned into an AddType here.
        return {true, "", nlohmann::ordered_json(ads->PlayAdd(static_cast<AdManager::AddType>(type)))};
    });
    Add("AdManager.ShowVideoAdd", Bind(Ads, &AdManager::ShowVideoAdd));
    Add("AdManager.ShowRewardedVideoAdd", Bind(Ads, &AdManager::ShowRewardedVideoAdd));
    Add("AdManager.RewardPlayer", Bind(Ads, &AdManager::RewardPlayer));
    // The advert's close control, as a player presses it.
    auto house = []() -> platform::HouseAdverts* {
        AdManager* ads = Ads();
        // The close control belongs to HouseAdverts, while AdManager holds its service under a
        // more general type. With a different service, or none, the cast gives null, and the
        // Adverts operations answer that the component does not exist although AdManager itself
        // may be there.
        return ads ? dynamic_cast<platform::HouseAdverts*>(ads->Service.Get()) : nullptr;
    };
    Add("Adverts.Close", Bind(house, &platform::HouseAdverts::Close));
    Add("Adverts.IsShowing", Bind(house, &platform::HouseAdverts::IsShowing));

    // The reminder: the start-up scheduling again, and the notification service's operations.
    auto notifier = [scene]() { return GameScene::Notifier(*scene); };
    Add("NotificationManager.ScheduleReminder", Bind(notifier, &NotificationManager::ScheduleReminder));
    auto service = [scene]() -> platform::Notifications* {
        NotificationManager* n = GameScene::Notifier(*scene);
        // The manager hands out its service by reference; the address is taken so that a missing
        // manager can be passed on as null.
        return n ? &n->Service() : nullptr;
    };
    Add("Notifications.CancelAllDisplayed", Bind(service, &platform::Notifications::CancelAllDisplayed));
    Add("Notifications.CancelAll", Bind(service, &platform::Notifications::CancelAll));
    Add("Notifications.CheckStatus", [service](const ScriptArgs& a) -> Result {
        int id = 0;
        std::string err;
        if (a.size() != 1 || !Convert(a[0], id, err)) return Fail(err.empty() ? "expects 1 argument(s)" : err);
        platform::Notifications* n = service();
        if (!n) return Fail("the component does not exist");
        // The status is sent as a whole number, so a script compares it with a number and not with
        // a name.
        return {true, "", nlohmann::ordered_json(int(n->CheckStatus(id)))};
    });
}

static SettingsManager* SettingsControls() {
    return Reference::Instance ? Reference::Instance->SettingsManager.Get() : nullptr;
}

// The settings panel's controls, and its boxes as a player clicks them (the box flips, then its
// handler runs).
void Operations::AddSettings() {
    Add("SettingsManager.OpenSettings", Bind(SettingsControls, &SettingsManager::OpenSettings));
    Add("SettingsManager.CloseSettings", Bind(SettingsControls, &SettingsManager::CloseSettings));
    Add("SettingsManager.SetMusicVolume", Bind(SettingsControls, &SettingsManager::SetMusicVolume));
    Add("SettingsManager.SetEffectVolume", Bind(SettingsControls, &SettingsManager::SetEffectVolume));
    Add("SettingsManager.MusicVolumeUp", Bind(SettingsControls, &SettingsManager::MusicVolumeUp));
    Add("SettingsManager.MusicVolumeDown", Bind(SettingsControls, &SettingsManager::MusicVolumeDown));
    Add("SettingsManager.EffectVolumeUp", Bind(SettingsControls, &SettingsManager::EffectVolumeUp));
    Add("SettingsManager.EffectVolumeDown", Bind(SettingsControls, &SettingsManager::EffectVolumeDown));
    Add("SettingsManager.SetFullScreen", Bind(SettingsControls, &SettingsManager::SetFullScreen));
    Add("SettingsManager.ToggleFullScreen", Bind(SettingsControls, &SettingsManager::ToggleFullScreen));
    // Makes one click operation per checkbox. It takes a pointer to a member and not a box, so the
    // three entries share one body and the box is read from whichever SettingsManager exists when
    // the script calls.
    auto click = [](platform::Ref<platform::GameObject> SettingsManager::*box) {
        return [box](const ScriptArgs& a) -> Result {
            if (!a.empty()) return Fail("takes no arguments");
            SettingsManager* s = SettingsControls();
            if (!s) return Fail("the component does not exist");
            // Tests the reference before following it, then the component. A box that is not set,
            // or that has no UICheckbox, is passed over without a click.
            if (auto* b = (s->*box) ? (s->*box)->GetComponent<platform::UICheckbox>() : nullptr) b->Click();
            return {};
        };
    };
    Add("Settings.ClickSpeedometerCheckbox", click(&SettingsManager::SpeedometerCheckbox));
    Add("Settings.ClickMuteCheckbox", click(&SettingsManager::MuteCheckbox));
    Add("Settings.ClickFullScreenCheckbox", click(&SettingsManager::FullScreenCheckbox));
    // The odds the wheel panel and the shop show.
    Add("SpiningManager.OddsDescription", Bind(Wheel, &SpiningManager::OddsDescription));
    // GambleOdds is called on the class and not on an object, so this entry needs no lookup and
    // answers even when there is no shop.
    Add("ShopManager.GambleOdds", [](const ScriptArgs& a) -> Result {
        if (!a.empty()) return Fail("takes no arguments");
        return {true, "", nlohmann::ordered_json(ShopManager::GambleOdds())};
    });
}

Operations::Result Operations::Call(const std::string& name, const ScriptArgs& args) const {
    // Names are matched exactly, with the spelling they were registered under, such as
    // "PlayerMotor.IsToucingBorder".
    auto it = calls_.find(name);
    if (it == calls_.end()) return Fail("unknown operation " + name);
    Result r;
    // The entry runs inside Guard under its own name. The callback returns nothing, so the Result
    // comes out through the captured r.
    platform::Scene::Guard(name.c_str(), [&] { r = it->second(args); });
    return r;
}

// Returns an empty string on success and the reason otherwise. The game manager is required for
// every name, even for timeScale, which is stored in the scene.
std::string Operations::Set(const std::string& name, const ScriptValue& v) const {
    TheGameManager* gm = GameManager();
    if (!gm) return "the game state does not exist";
    std::string err;
    // The type of the variable passed in chooses the Convert overload. Money goes through an int,
    // so 2.5 gives "expected a whole number, got 2.5", while hp goes through a float and accepts
    // it. Each branch writes only after a successful conversion, so a refused value changes
    // nothing.
    auto num = [&](auto& out) { return Convert(v, out, err); };
    int i = 0;
    float f = 0;
    bool b = false;
    if (name == "money") {
        if (num(i)) gm->SetMoney(i);
    } else if (name == "hp") {
        if (num(f)) gm->SetHP(f);
    } else if (name == "power") {
        if (num(f)) gm->SetPower(f);
    } else if (name == "score") {
        if (num(i)) gm->SetScore(i);
    } else if (name == "highScore") {
        // From here on, apart from timeScale, the fields are written directly, whereas money, hp,
        // power and score go through their setters. Nothing that a setter might do alongside
        // happens for these names.
        if (num(i)) gm->HighScore = i;
    } else if (name == "extraLives") {
        if (num(i)) gm->GulpoExtraLives = i;
    } else if (name == "multiplier") {
        if (num(i)) gm->ScoreMultiplier = i;
    } else if (name == "skinData") {
        // Stored exactly as written, with no check of its kind or format; the same goes for
        // lastRewardTime.
        gm->SkinData = v.text;
    } else if (name == "lastRewardTime") {
        gm->LastRewardRecivedTime = v.text;
    } else if (name == "isPlaying") {
        if (Convert(v, b, err)) gm->IsPlaying = b;
    } else if (name == "timeScale") {
        // Checked on the double ahead of the general conversion, so 5000000 gets the timeScale
        // message and not the one about what the game can hold. Writing the test as a negated
        // range also catches NaN, for which both comparisons are false. A value that is not a
        // number skips this and is refused by the conversion below.
        if (v.kind == ScriptValue::Kind::Number && !(v.number >= 0 && v.number <= kMaxTimeScale))
            return "timeScale must be from 0 to 100";
        if (num(f)) {
            // Past 100 a frame runs so many physics steps that the run stalls.
            if (f < 0 || f > kMaxTimeScale) return "timeScale must be from 0 to 100";
            scene_.timeScale = f;
        }
    } else {
        return "unknown value " + name;
    }
    // Still empty when the value was stored, and otherwise the reason left by the failed
    // conversion.
    return err;
}

}  // namespace gulpo
