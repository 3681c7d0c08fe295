/*
 * Applies what each encounter does to the player, the money and the objects around him. A timed
 * mode notes his speed, and where needed his scale, before changing them, then starts the sequence
 * that later puts them back. Slow-downs can overlap the modes, so slowDebt carries the speed they
 * hold back, and each mode hands its end a base speed with that debt added. The other encounters
 * change HP, money or food on the spot, and the money rain runs on as its own sequence.
 */
#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "events/EventContext.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/services/Vibration.hpp"
#include "platform/ui/UIText.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/MagnetAttractor.hpp"
#include "presentation/UIManager.hpp"
#include "presentation/WeaponShooter.hpp"
#include "state/Resources.hpp"
#include "world/Destroyer.hpp"
#include "world/Spawner.hpp"

// The encounters: the tapes, the timed modes they begin (protein, the vehicles and characters, the
// power mode a full bar begins) and those that act at once (police, thief, money rain, magnet,
// hodza, slow-down). Each timed mode's end is in EventTimedEnds.

namespace gulpo {

using namespace event_context;

void Event::PoliceTapeOnTriggerEnter() {
    Managers().AnimationPlayer->PlayNewHighScoreAnimation();
    GameState().SetHP(float(GameState().MaxHP));
    Managers().AudioManager->PlayEffect("slotmachinewin");
}

void Event::RaceCarTapeOnTriggerEnter() {
    Managers().AudioManager->PlayEffect("slotmachinewin");
    Managers().AnimationPlayer->PlayInfoMassageAnimation("Bravoo!!!");
}

// Does nothing unless he is in true normal mode. The old speed has to be read before it is
// doubled, because the end sets a speed rather than halving the current one. With an ordinary
// speed of 20 and a slow-down holding back 15, s0 is 5, he flies at 10 and the base is 20. If the
// slow-down ends first, it gives back 15 times 2 and he flies at 40; protein's end then sets 20.
void Event::ProteinOnTriggerEnter() {
    Reference& ref = Managers();
    PlayerMotor& player = *ref.PlayerMotor;
    if (!player.IsInTrueNormalMode()) return;
    ref.ParticleManager->SetPlayerParticle("normal");
    float s0 = player.GetSpeed();
    // Its end comes back to the speed he would have without a slow-down still running.
    proteinSpeedBefore = s0 + slowDebt;
    player.SetSprite("protein");
    // The protein size follows the camera: at a camera size of 2 he is scaled to 3.
    float z = ref.CameraZoomOut->GetSize();
    SetScale(player.gameObject(), {1.5f * z, 1.5f * z, 1});
    player.SetSpeed(2 * s0);
    player.SetMode("normal");
    player.ProteinMode = true;
    ref.Destroyer->DestroySpecialObjects();
    ref.AudioManager->PlaySong("masamasa");
    ref.AnimationPlayer->PlayPlayerWhiteAnimation();
    ref.AudioManager->PlayEffect("levelup");
    StartSequence(player.EnableSaveMode());
    StartSequence(ResetProteinEffect(proteinSpeedBefore, 10));
}

// Makes no mode check itself, so each caller has to ask IsInTrueNormalMode first. The scale taken
// here is what ResetSpecialEffect puts back, so starting from an already enlarged player would
// leave him enlarged. The speed is left as it is; the end sets it to the base less the slow-downs
// still running.
void Event::SpecialMode(const char* key, float factor, bool PlayerMotor::*flag, bool flash, Blast blast) {
    Reference& ref = Managers();
    PlayerMotor& player = *ref.PlayerMotor;
    ref.ParticleManager->SetPlayerParticle("normal");
    float s0 = player.GetSpeed();
    platform::Vec3 c0 = player.transform().localScale();
    platform::Vec3 p = player.transform().position();
    player.SetRotation(0);
    player.SetPosition({p.x, 0, p.z});
    player.SetMode("car");
    player.SetSprite(key);
    SetScale(player.gameObject(), c0 * factor);
    // Modes without a flag pass null and are known by the mode "car" alone, which is also what the
    // score bonus looks at.
    if (flag) player.*flag = true;
    ref.AudioManager->PlaySong(key);
    if (flash) ref.AnimationPlayer->PlayPlayerWhiteAnimation();
    if (blast == Blast::Audi) PlayerAt(&ParticleManager::SpawnAudiExposion, player.gameObject());
    if (blast == Blast::VW) PlayerAt(&ParticleManager::SpawnVWExposion, player.gameObject());
    ref.Destroyer->DestroySpecialObjects();
    if (flag == &PlayerMotor::PufoMode) RepalceAllSpritesWithPufoSprites();
    StartSequence(ResetSpecialEffect(s0 + slowDebt, c0));
}

void Event::Golf2OnTriggerEnter() {
    if (Managers().PlayerMotor->IsInTrueNormalMode())
        SpecialMode("golf2", 6, &PlayerMotor::Golf2Mode, false, Blast::VW);
}
void Event::AudiOnTriggerEnter() {
    if (Managers().PlayerMotor->IsInTrueNormalMode())
        SpecialMode("audi", 6, &PlayerMotor::AudiMode, true, Blast::Audi);
}
void Event::LadaOnTriggerEnter() {
    if (Managers().PlayerMotor->IsInTrueNormalMode()) SpecialMode("lada", 6, nullptr, true, Blast::None);
}
void Event::PufoOnTriggerEnter() {
    PlayerMotor& player = *Managers().PlayerMotor;
    if (!player.IsInTrueNormalMode()) return;
    Managers().Destroyer->DestroySpecialObjects();
    player.PufoMode = true;
    SpecialMode("pufo", 5, &PlayerMotor::PufoMode, true, Blast::None);
}
void Event::KoridaOnTriggerEnter() {
    if (Managers().PlayerMotor->IsInTrueNormalMode()) SpecialMode("korida", 2.5f, nullptr, true, Blast::None);
}
void Event::LisanorOnTriggerEnter() {
    if (Managers().PlayerMotor->IsInTrueNormalMode()) SpecialMode("lisanor", 2, nullptr, true, Blast::None);
}
void Event::KamionOnTriggerEnter() {
    if (Managers().PlayerMotor->IsInTrueNormalMode()) SpecialMode("kamion", 3, nullptr, true, Blast::None);
}
void Event::GulpoBMWOnTriggerEnter() {
    if (Managers().PlayerMotor->IsInTrueNormalMode()) SpecialMode("gulpobmw", 1, nullptr, true, Blast::None);
}

// Changes the look and size of the food already in the scene and leaves its tags alone, so
// ResetSpecialEffect can still find the bad food by tag and remove it when the mode ends.
void Event::RepalceAllSpritesWithPufoSprites() {
    Managers().Destroyer->DestroySpecialObjects();
    const auto& looks = Resources::Instance->PufoSprites;
    // Without this return the random index below would be drawn from an empty list.
    if (looks.empty()) return;
    for (const char* tag : {"GoodFood", "BadFood"})
        for (platform::GameObject* food : scene().FindAllWithTag(tag)) {
            if (auto* look = food->GetComponent<platform::SpriteRenderer>())
                look->sprite = looks[size_t(scene().random().Index(int(looks.size())))];
            SetScale(*food, {1, 1, 1});
        }
}

// Started by UpdateUltimateBar, which empties the bar right afterwards. It multiplies whatever
// speed he has: during protein an ordinary 20 is already 40 and becomes 80, the factor of 4 that
// ModeSpeedFactor gives for both modes together.
void Event::UltimateEffect() {
    Reference& ref = Managers();
    PlayerMotor& player = *ref.PlayerMotor;
    float s0 = player.GetSpeed();
    platform::Vec3 c0 = player.transform().localScale();
    player.SetSprite("ultimate");
    player.SetSpeed(2 * s0);
    player.UltimateMode = true;
    SetScale(player.gameObject(), {3 * c0.x, 3 * c0.y, 1});
    ref.AudioManager->PlaySong("ultimate");
    // A slow-down may have left the pitch lowered; the power song starts at normal pitch.
    ref.AudioManager->SetPitch("all", 1);
    PlayerAt(&ParticleManager::SpawnUltimateExposion, player.gameObject());
    ref.ParticleManager->SetPlayerParticle("ultimate");
    // The gun lasts as long as the mode: ResetUltimateEffect removes it again.
    player.gameObject().AddComponent<WeaponShooter>();
    // Begun during protein: when both are over he is back at his ordinary size and speed, not at
    // protein's.
    if (player.ProteinMode)
        StartSequence(ResetUltimateEffect(10, {1, 1, 1}, proteinSpeedBefore));
    else
        StartSequence(ResetUltimateEffect(10, c0, s0 + slowDebt));
}

void Event::PoliceOnTriggerEnter() {
    Reference& ref = Managers();
    if (!Player->GetComponent<PlayerMotor>()->IsInTrueNormalMode()) return;
    TheGameManager& gm = GameState();
    int m = gm.Money();
    // Range includes both ends. With 501 or more the fine is 10 to 500, so some money is left;
    // with 300 it is 1 to 300, so it can take everything but not more.
    int fine = m >= 501 ? scene().random().Range(10, 500) : m > 0 ? scene().random().Range(1, m) : 1;
    gm.SetMoney(int64_t(m) - fine);
    ref.AnimationPlayer->PlayKaznaAnimation();
    if (auto* t = GameObjects::Instance->KaznaText->GetComponent<platform::UIText>())
        t->text = "-" + std::to_string(fine) + "KM";
    platform::Vibration::Vibrate(100);
    ref.UIManager->SetMoney();
    gm.Save();
}

void Event::TarmunOnTriggerEnter() {
    Reference& ref = Managers();
    if (!ref.PlayerMotor->IsInTrueNormalMode()) return;
    PlayerAt(&ParticleManager::SpawnTarmunExposion, *Player);
    TheGameManager& gm = GameState();
    int m = gm.Money();
    // From 101 up the loss is 20 to 100, which leaves at least 1. Below that it is a third,
    // rounded down: 100 loses 33 and 2 loses nothing.
    int loss = m >= 101 ? scene().random().Range(20, 100) : m / 3;
    gm.SetMoney(int64_t(m) - loss);
    ref.UIManager->SetMoney();
    ref.AnimationPlayer->PlayTarmunTextAnimation(std::to_string(loss));
    ref.AnimationPlayer->PlayGameUIMoneyTextAnimation();
}

void Event::GulpoCurrencyOnTriggerEnter() {
    Reference& ref = Managers();
    ref.Destroyer->DestroyFood();
    ref.Destroyer->DestroySpecialObjects();
    PlayerAt(&ParticleManager::SpawnMoneyExposion, *Player);
    // Set before the rain starts, because SpawnMoneyRain compares its coin count with this after
    // each coin. At 0.1 seconds a coin, 20 coins take about 2 seconds and 69 about 7, within the
    // 10 seconds before the game music returns.
    maxMoneyRainSpawnCount = float(scene().random().Range(20, 69));
    ref.AudioManager->PlaySong("money");
    StartSequence(ResetGulpoCurrencyOnTriggerEnter());
    StartSequence(SpawnMoneyRain());
}

// Acts once, on the good food within reach at this moment; food spawned later is not switched on
// by this call.
void Event::MagnetOnTriggerEnter() {
    platform::Vec3 p = Player->transform().position();
    for (platform::Collider2D* c : platform::Physics::Of(scene()).OverlapCircle({p.x, p.y}, 2000))
        if (c->gameObject().CompareTag("GoodFood"))
            if (auto* magnet = c->gameObject().GetComponent<MagnetAttractor>()) magnet->canAttract = true;
}

void Event::GulpoHodzaOnTriggerEnter() {
    Reference& ref = Managers();
    TheGameManager& gm = GameState();
    gm.SetHP(float(gm.MaxHP));
    ref.UIManager->SetHP();
    for (platform::GameObject* bad : scene().FindAllWithTag("BadFood")) {
        // The place is copied before the object is destroyed, since the particles and the
        // replacement both use it.
        platform::Vec3 at = bad->transform().position();
        ref.ParticleManager->SpawnBadFoodParticle(at.x, at.y, at.z);
        scene().Destroy(*bad);
        platform::GameObject& good = scene().Instantiate(*Resources::Instance->GoodFoodPrefab, at, 0);
        if (auto* look = good.GetComponent<platform::SpriteRenderer>()) {
            platform::SpriteRef s = ref.Spawner->GetFoodRandomSprite("goodfood");
            // If the spawner has no sprite to give, the replacement shows the platform's
            // missing-sprite image instead of nothing.
            look->sprite = s ? s : platform::Sprite::Missing();
        }
    }
    ref.AnimationPlayer->PlayInfoMassageAnimation("Hodza vas je izlecijo od alkohola!");
}

// Cuts the speed to a quarter for 10 seconds. Slow-downs may stack: from 20 the first leaves 5 and
// takes 15, a second leaves 1.25 and takes 3.75, so slowDebt is 18.75. Each end returns its own
// share, and the last one clears the debt and restores the pitch.
void Event::GulpoSlowDownOnTriggerEnter() {
    Reference& ref = Managers();
    PlayerMotor& player = *ref.PlayerMotor;
    if (!player.IsInTrueNormalMode()) return;
    float s0 = player.GetSpeed();
    PlayerAt(&ParticleManager::SpawnUltimateExposion, *Player);
    player.SetSpeed(0.25f * s0);
    ref.AudioManager->SetPitch("all", scene().random().Range(0.25f, 1.0f));
    // What it takes is given back at its end, whatever mode began or ended meanwhile.
    const float taken = s0 - player.GetSpeed();
    slowDebt += taken;
    ++slowDowns;
    StartSequence(ResetGulpoSlowDownEffect(taken));
}

}  // namespace gulpo
