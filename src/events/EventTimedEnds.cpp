#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "events/EventContext.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/MoneyMotor.hpp"
#include "presentation/WeaponShooter.hpp"
#include "state/Resources.hpp"

// The timed ends of the modes and the money rain. Each one remembers the round it began in: once
// EndTimedEffects has closed that round (the run is over) it wakes and changes nothing.

namespace gulpo {

using namespace event_context;

// The modes' ends get the speed he had before the mode without any slow-down (base) and take
// off what the slow-downs still running hold back.
float Event::ModeSpeedFactor() const {
    const PlayerMotor& player = *Managers().PlayerMotor;
    return (player.ProteinMode ? 2.0f : 1.0f) * (player.UltimateMode ? 2.0f : 1.0f);
}

platform::Sequence Event::ResetProteinEffect(float base, float time) {
    const int round = effectRound;
    co_await platform::WaitSeconds{time};
    if (round != effectRound) co_return;
    Reference& ref = Managers();
    PlayerMotor& player = *ref.PlayerMotor;
    const float s0 = base - slowDebt;
    if (player.UltimateMode) {
        // The power mode runs on, at its own size and speed over his ordinary ones; its end
        // brings him back.
        player.ProteinMode = false;
        player.SetSize({3, 3, 1});
        player.SetSpeed(2 * s0);
        co_return;
    }
    player.SetSize({1, 1, 1});
    player.SetSprite("normal");
    player.ProteinMode = false;
    player.SetSpeed(s0);
    // The mode's song ends with it, so the music does not play over it.
    ref.AudioManager->Stop("special");
    ref.AudioManager->Pause("normal", false);
    StartSequence(player.EnableSaveMode());
}

platform::Sequence Event::ResetSpecialEffect(float base, platform::Vec3 c0) {
    const int round = effectRound;
    co_await platform::WaitSeconds{carTime};
    if (round != effectRound) co_return;
    Reference& ref = Managers();
    PlayerMotor& player = *ref.PlayerMotor;
    const float s0 = base - slowDebt;
    if (player.PufoMode)
        for (platform::GameObject* bad : scene().FindAllWithTag("BadFood")) scene().Destroy(*bad);
    player.SetSprite("normal");
    player.SetSpeed(s0);
    player.SetMode("normal");
    SetScale(player.gameObject(), c0);
    player.Golf2Mode = false;
    player.AudiMode = false;
    player.PufoMode = false;
    ref.AudioManager->Stop("special");
    ref.AudioManager->Pause("normal", false);
    GameState().UpdateScoreTriggerAfterCarMode();
    StartSequence(player.EnableSaveMode());
}

platform::Sequence Event::ResetUltimateEffect(float time, platform::Vec3 c0, float base) {
    const int round = effectRound;
    co_await platform::WaitSeconds{time};
    if (round != effectRound) co_return;
    Reference& ref = Managers();
    PlayerMotor& player = *ref.PlayerMotor;
    const float s0 = base - slowDebt;
    player.SetSprite("normal");
    player.SetSpeed(s0);
    player.UltimateMode = false;
    SetScale(player.gameObject(), c0);
    ref.ParticleManager->SetPlayerParticle("normal");
    ref.AudioManager->PlaySong("game");
    if (auto* shooter = player.gameObject().GetComponent<WeaponShooter>())
        player.gameObject().RemoveComponent(*shooter);
    GameState().SetPower(0);
    StartSequence(player.EnableSaveMode());
}

platform::Sequence Event::ResetGulpoSlowDownEffect(float taken) {
    const int round = effectRound;
    co_await platform::WaitSeconds{10};
    if (round != effectRound) co_return;
    PlayerMotor& player = *Player->GetComponent<PlayerMotor>();
    // Given back at the scale of the mode he is in (protein and the power mode double the speed).
    player.SetSpeed(player.GetSpeed() + taken * ModeSpeedFactor());
    slowDebt = --slowDowns > 0 ? slowDebt - taken : 0;
    if (slowDowns == 0) Managers().AudioManager->SetPitch("all", 1);
    platform::Log::Info("OVO SE RESTARTUJE");
}

platform::Sequence Event::ResetGulpoCurrencyOnTriggerEnter() {
    const int round = effectRound;
    co_await platform::WaitSeconds{10};
    if (round != effectRound) co_return;
    Managers().AudioManager->PlaySong("game");
}

platform::Sequence Event::SpawnMoneyRain() {
    const int round = effectRound;
    PlayerMotor& player = *Managers().PlayerMotor;
    float x = Player->transform().position().x + 20;
    float y = scene().random().Range(1, 2) == 1 ? player.MaxY + 5 : player.MinY - 5;
    const Resources& r = *Resources::Instance;
    platform::GameObject& coin = scene().Instantiate(*r.MoneyPrefab, {x, y, 0}, 0);
    if (auto* motor = coin.GetComponent<MoneyMotor>()) motor->enabled = true;
    if (auto* look = coin.GetComponent<platform::SpriteRenderer>(); look && !r.MoneySprites.empty())
        look->sprite = r.MoneySprites[size_t(scene().random().Index(int(r.MoneySprites.size())))];
    moneyRainSpawnCount += 1;
    co_await platform::WaitSeconds{0.1f};
    if (round != effectRound) co_return;
    if (moneyRainSpawnCount < maxMoneyRainSpawnCount)
        StartSequence(SpawnMoneyRain());
    else
        moneyRainSpawnCount = 0;
}

}  // namespace gulpo
