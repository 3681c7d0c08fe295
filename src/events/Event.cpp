#include "events/Event.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/Resources.hpp"
#include "core/TheGameManager.hpp"
#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "platform/render/Animator.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "platform/services/Vibration.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ExtraScoreMotor.hpp"
#include "presentation/MagnetAttractor.hpp"
#include "presentation/MoneyMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "presentation/WeaponShooter.hpp"
#include "world/Destroyer.hpp"
#include "world/Spawner.hpp"

namespace gulpo {
namespace {

Reference& Ref() {
    return *Reference::Instance;
}
TheGameManager& Gm() {
    return *TheGameManager::Instance;
}

void SetFace(const platform::SpriteRef& face) {
    GameObjects::Instance->GameUIGulpoOnHpBar->Require<platform::UIImage>().sprite = face;
}

}  // namespace

void Event::Start() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    ChangeTheBackground();
}

void Event::Update() {
    UpdateHpBar();
    UpdateBlurEffect();
    UpdateUltimateBar();
    AlertWhenSurpasingNewHighscore();
}

void Event::UpdateHpBar() {
    PlayerMotor& player = *Ref().PlayerMotor;
    if (player.IsDrunk() && !player.IsToucingBorder("both"))
        GameObjects::Instance->HPBar->Require<platform::Animator>().Play("HpBarLowHp");
}

void Event::UpdateBlurEffect() {
    PlayerMotor& player = *Ref().PlayerMotor;
    platform::GameObject& blur = *GameObjects::Instance->GameUIBlurImage;
    if (player.IsDrunk() && player.IsInTrueNormalMode()) {
        Ref().AnimationPlayer->PlayGameUIBlurImageAnimation();
        blur.SetActive(true);
    } else {
        blur.SetActive(false);
    }
}

void Event::UpdateUltimateBar() {
    PlayerMotor& player = *Ref().PlayerMotor;
    TheGameManager& gm = Gm();
    if (player.UltimateMode) player.gameObject().Require<platform::Animator>().Play("PlayerUltimateBar");
    platform::GameObject* frame = GameObjects::Instance->UltimateBar->transform().parent();
    if (!frame) throw platform::NullReference("NullReferenceException: the power bar has no parent");
    if (gm.Power() == 0 || player.UltimateMode || gm.HP() < float(gm.MaxHP)) {
        frame->SetActive(false);
        return;
    }
    if (gm.Power() > 0) {
        frame->SetActive(true);
        if (gm.Power() >= float(gm.MaxPower) && player.GetMode() == "normal") {
            UltimateEffect();
            gm.SetPower(0);
            Ref().UIManager->SetUltimateBar();
        }
    }
}

void Event::AlertWhenSurpasingNewHighscore() {
    TheGameManager& gm = Gm();
    platform::GameObject& marker = *GameObjects::Instance->NewHighScoreAlert;
    if (gm.Score() > 100 && int64_t(gm.Score()) > int64_t(gm.HighScore) - 50 && !marker.activeSelf()) {
        marker.SetActive(true);
        float x = Player->transform().position().x;
        marker.transform().SetPosition({x + 50 - 10, 0, 1});
    }
}

void Event::PoliceTapeOnTriggerEnter() {
    Ref().AnimationPlayer->PlayNewHighScoreAnimation();
    Gm().SetHP(float(Gm().MaxHP));
    Ref().AudioManager->PlayEffect("slotmachinewin");
}

void Event::RaceCarTapeOnTriggerEnter() {
    Ref().AudioManager->PlayEffect("slotmachinewin");
    Ref().AnimationPlayer->PlayInfoMassageAnimation("Bravoo!!!");
}

void Event::EndTimedEffects() {
    ++effectRound;
    moneyRainSpawnCount = 0;
    pigPoisonTime = 0;
    GameObjects::Instance->GameUIToxicFlashing->SetActive(false);
    PlayerMotor& player = *Ref().PlayerMotor;
    if (auto* shooter = player.gameObject().GetComponent<WeaponShooter>())
        player.gameObject().RemoveComponent(*shooter);
    player.ProteinMode = player.UltimateMode = player.Golf2Mode = player.AudiMode = player.PufoMode = false;
}

void Event::ChangeTheBackground() {
    const Resources& r = *Resources::Instance;
    if (r.BackgroundSprites.empty()) return;
    platform::SpriteRef pick =
        r.BackgroundSprites[size_t(scene().random().Index(int(r.BackgroundSprites.size())))];
    r.BackgroundPrafab->GetComponent<platform::SpriteRenderer>()->sprite = pick;
    GameObjects::Instance->FirstBackground->GetComponent<platform::SpriteRenderer>()->sprite = pick;
}

// Min to Max - 1, both ends included.
int Event::Draw(int min, int max) {
    return scene().random().Range(min, max - 1);
}

int Event::GoodFoodGain(const std::string& n) {
    if (n == "baklava") return Draw(baklavaMinHP, baklavaMaxHP);
    if (n == "cevapi1" || n == "cevapi2") return Draw(cevapiMinHP, cevapiMaxHP);
    if (n == "pekara") return Draw(cakeMinHP, cakeMaxHP);
    if (n == "voce") return Draw(voceMinHp, voceMaxHP);
    if (n == "kolacar1" || n == "kolacar2" || n == "kolacar3") return Draw(kolacarMinHP, kolacarMaxHP);
    if (n == "sendvic1" || n == "sendvic2") return Draw(sendvicMinHP, sendvicMaxHP);
    if (n == "sarma") return Draw(sarmaMinHP, sarmaMaxHP);
    if (n == "bosanskilonac") return Draw(bosanskiLonacMinHP, bosanskiLonacMaxHP);
    if (n == "suhomeso") return Draw(suhoMesoMinHP, suhoMesoMaxHP);
    if (n == "torta") return Draw(tortaMinHP, tortaMaxHP);
    if (n == "pita1" || n == "pita2") return Draw(pitaMinHP, pitaMaxHP);
    if (n == "cake" || n == "tulumba" || n == "kadaif" || n == "hurmasica") return Draw(cakeMinHP, cakeMaxHP);
    if (n == "ajvar" || n == "pekmez" || n == "med") return Draw(teglaMinHP, teglaMaxHP);
    if (n == "chicken" || n == "chickendrumstick") return Draw(chickenMinHP, chickenMaxHP);
    if (n == "hamburger" || n == "pizza") return Draw(fastFoodMinHP, fastFoodMaxHP);
    if (n == "beef" || n == "lobster") return Draw(meatMinHP, meatMaxHP);
    if (n == "muffin") return Draw(muffinMinHP, muffinMaxHP);
    return 0;
}

int Event::BadFoodLoss(const std::string& n) {
    if (n == "gajba1" || n == "gajba2") return Draw(gajbaMinHP, gajbaMaxHP);
    if (n.size() == 7 && n.starts_with("rakija") && n[6] >= '1' && n[6] <= '7')
        return Draw(rakijaMinHP, rakijaMaxHP);
    if (n.size() == 5 && n.starts_with("piva") && n[4] >= '1' && n[4] <= '4')
        return Draw(pivaMinHP, pivaMaxHP);
    return 0;
}

void Event::GoodFoodOnTriggerEnter(const std::string& foodName, const std::string& col) {
    Reference& ref = Ref();
    TheGameManager& gm = Gm();
    PlayerMotor& player = *ref.PlayerMotor;
    std::string n = platform::ToLower(foodName);
    if ((n == "kolacar1" || n == "kolacar2" || n == "kolacar3") && player.IsInTrueNormalMode())
        ref.AudioManager->PlayEffect("cudonevidjeno");
    int gain = GoodFoodGain(n);
    gm.SetHP(gm.HP() + float(gain));
    if (!player.IsDrunk()) SetFace(Resources::Instance->GulpoDrinkingBeerSprite);
    if (!player.IsDrunk() && player.IsInTrueNormalMode() && isPlayerAlreadyInDrunkMode) {
        player.SetSprite("normal");
        SetFace(Resources::Instance->GulpoDrinkingBeerSprite);
        ref.ParticleManager->SetPlayerParticle("normal");
        ref.AudioManager->Stop("special");
        ref.AudioManager->Pause("normal", false);
        ref.AnimationPlayer->PlayGulpoOnHPBarAnimation();
        ref.AnimationPlayer->PlayPlayerWhiteAnimation();
        ref.AudioManager->SetPitch("all", 1);
        isPlayerAlreadyInDrunkMode = false;
    }
    if (col == "Player" && gm.HP() >= float(gm.MaxHP) && player.IsInTrueNormalMode()) {
        int p = scene().random().Range(1, 3);
        ref.AnimationPlayer->PlayNewUltimateHPTextAnimation(float(p));
        gm.SetPower(gm.Power() + float(p));
        ref.UIManager->SetUltimateBar();
        ref.AnimationPlayer->PlayUltimateGulpoOnHPBarGrowAnimation();
    }
    if (gm.HP() < float(gm.MaxHP)) ref.AnimationPlayer->PlayNewHPTextAnimation(float(gain), '+');
    ref.UIManager->SetHP();
    ref.AnimationPlayer->PlayHPBarAnimation("good");
    platform::Vec3 at = Player->transform().position();
    ref.ParticleManager->SpawnGoodFoodParticle(at.x, at.y, at.z);
    if (!player.IsInTrueNormalMode())
        RewardPlayerIfInSpecialMode();
    else
        player.Shrink();
    SpawnExtraScoreText("green");
}

void Event::BadFoodOnTriggerEnter(const std::string& name) {
    Reference& ref = Ref();
    TheGameManager& gm = Gm();
    PlayerMotor& player = *ref.PlayerMotor;
    std::string n = platform::ToLower(name);
    int loss = BadFoodLoss(n);
    if (n == "svinja" && player.IsInTrueNormalMode()) {
        StartSequence(PoisonedByBig(pigPoisonTick));
        GameObjects::Instance->GameUIToxicFlashing->SetActive(true);
        SetFace(Resources::Instance->GulpoPoisonedSprite);
    }
    if (player.IsInTrueNormalMode()) {
        gm.SetHP(gm.HP() - float(loss));
        ref.AnimationPlayer->PlayNewHPTextAnimation(float(loss), '-');
        ref.UIManager->SetHP();
        ref.AnimationPlayer->PlayHPBarAnimation("bad");
        ref.AnimationPlayer->PlayPlayerGoGreenAnimation();
        gm.SetPower(0);
        ref.AudioManager->PlayPsovka();
    }
    platform::Vec3 at = Player->transform().position();
    if (player.IsDrunk() && player.GetMode() == "normal" && !isPlayerAlreadyInDrunkMode) {
        ref.PlayerMotor->gameObject().GetComponent<platform::SpriteRenderer>()->sprite =
            Resources::Instance->GulpoDrunkSprite1;
        SetFace(Resources::Instance->GulpoDrunkSprite2);
        ref.ParticleManager->SetPlayerParticle("drunk");
        ref.AudioManager->PlaySong("drunk");
        ref.AnimationPlayer->PlayGulpoOnHPBarAnimation();
        ref.ParticleManager->SpawnStarExposion(at.x, at.y, at.z);
        isPlayerAlreadyInDrunkMode = true;
    }
    ref.ParticleManager->SpawnBadFoodParticle(at.x, at.y, at.z);
    if (player.IsInTrueNormalMode())
        player.Grow();
    else
        RewardPlayerIfInSpecialMode();
    SpawnExtraScoreText("red");
}

void Event::MoneyOnTriggerEnter(const std::string& name) {
    struct Note {
        const char* name;
        int value;
    };
    static const Note kNotes[] = {{"1KM1", 1},   {"1KM2", 1},     {"5KM1", 5},     {"10KM1", 10},
                                  {"10KM2", 10}, {"20KM1", 20},   {"20KM2", 20},   {"50KM1", 50},
                                  {"50KM2", 50}, {"100KM1", 100}, {"100KM2", 100}, {"200KM1", 200}};
    int value = 0;
    for (const Note& note : kNotes)
        if (name == note.name) value = note.value;
    Reference& ref = Ref();
    TheGameManager& gm = Gm();
    gm.SetMoney(int64_t(gm.Money()) + value);
    platform::Vec3 at = Player->transform().position();
    ref.ParticleManager->SpawnZumbarExplosion(at.x, at.y, at.z);
    ref.UIManager->SetMoney();
    ref.AnimationPlayer->PlayZumbarTextAnimation(std::to_string(value));
    ref.AnimationPlayer->PlayGameUIMoneyTextAnimation();
    if (ref.PlayerMotor->IsInTrueNormalMode()) ref.AudioManager->PlayEffect("money");
    gm.Save();
}

void Event::RewardPlayerIfInSpecialMode() {
    PlayerMotor& player = *Ref().PlayerMotor;
    platform::Random& rng = scene().random();
    int bonus = 0;
    if (player.ProteinMode)
        bonus = rng.Range(1, 50);
    else if (player.GetMode() == "car")
        bonus = rng.Range(15, 74);
    else if (player.UltimateMode)
        bonus = rng.Range(50, 500);
    else if (player.PufoMode)
        bonus = rng.Range(1, 249);
    TheGameManager& gm = Gm();
    gm.SetScore(int64_t(gm.Score()) + bonus);
    Ref().UIManager->SetScore();
    Ref().AnimationPlayer->PlayUltimateScoreAnimation(bonus);
}

// Under the score and its high-score bar, and beside the "+N" texts still floating there rather
// than on top of them.
platform::Vec3 Event::FreeSpotForScoreText(platform::GameObject* screen, float x) const {
    // Spots in lanes under the bar, the upper rows first; of the free ones, the nearest to x.
    constexpr float kTopY = 285, kRowStep = 60, kLaneStep = 100, kReach = 400, kApartX = 90, kApartY = 55;
    constexpr int kRows = 3;
    std::vector<platform::Vec3> taken;
    if (screen)
        for (int i = 0; i < screen->transform().childCount(); ++i) {
            platform::GameObject* c = screen->transform().GetChild(i);
            if (c && !c->IsBeingDestroyed() && c->GetComponent<ExtraScoreMotor>())
                taken.push_back(c->transform().localPosition());
        }
    float nearestLane = std::clamp(std::round(x / kLaneStep) * kLaneStep, -kReach, kReach);
    platform::Vec3 best{nearestLane, kTopY, 0};
    float bestCost = std::numeric_limits<float>::infinity();
    for (int row = 0; row < kRows; ++row)
        for (float lane = -kReach; lane <= kReach; lane += kLaneStep) {
            float y = kTopY - kRowStep * float(row);
            bool free = true;
            for (const platform::Vec3& p : taken)
                if (std::fabs(p.x - lane) < kApartX && std::fabs(p.y - y) < kApartY) free = false;
            float cost = std::fabs(lane - x) + 10000.0f * float(row);
            if (free && cost < bestCost) {
                bestCost = cost;
                best = {lane, y, 0};
            }
        }
    return best;
}

void Event::SpawnExtraScoreText(const std::string& color) {
    platform::Random& rng = scene().random();
    const Resources& r = *Resources::Instance;
    int x = rng.Range(-141, 140);
    platform::GameObject* screen = Ref().UIManager->GetUI("game");
    platform::Vec3 at = FreeSpotForScoreText(screen, float(x));
    platform::GameObject& text = scene().Instantiate(*r.ExtraScorePrefab, at, 0);
    text.transform().SetParent(screen);
    text.transform().SetLocalPosition(at);
    auto* label = &text.Require<platform::UIText>();
    if (color == "green") {
        extraScoreMin = 1;
        extraScoreMax = 25;
        label->gradient = r.Green1;
    } else if (color == "red") {
        extraScoreMin = 1;
        extraScoreMax = 10;
        label->gradient = r.Green2;
    }
    int n = rng.Range(extraScoreMin, extraScoreMax - 1);
    label->text = "+" + std::to_string(n);
    TheGameManager& gm = Gm();
    gm.SetScore(int64_t(gm.Score()) + n);
}

platform::Sequence Event::PoisonedByBig(float tick) {
    const int round = effectRound;
    co_await platform::WaitSeconds{tick};
    if (round != effectRound) co_return;
    TheGameManager& gm = Gm();
    gm.SetHP(gm.HP() - 1);
    PlayerMotor& player = *Ref().PlayerMotor;
    if (pigPoisonTime < pigPoisonDuration && !player.IsDead() && player.IsInTrueNormalMode()) {
        pigPoisonTime += tick;
        StartSequence(PoisonedByBig(tick));
        Ref().AnimationPlayer->PlayHPBarAnimation("pig");
        SpawnPigPoisonText(1);
    } else {
        pigPoisonTime = 0;
        GameObjects::Instance->GameUIToxicFlashing->SetActive(false);
        SetFace(Resources::Instance->GulpoDrinkingBeerSprite);
    }
}

void Event::SpawnPigPoisonText(int damage) {
    platform::GameObject& text =
        scene().Instantiate(*Resources::Instance->PigPoisonTextPrefab, {350, -400, 1}, 0);
    text.transform().SetParent(Ref().UIManager->GetUI("game"));
    text.transform().SetLocalPosition({350, -400, 1});
    // Each tick costs one HP; shown against the HP capacity like every other HP percentage.
    int percent = AnimationPlayer::RoundedPercent(float(damage), Gm().MaxHP);
    if (auto* t = text.GetComponent<platform::UIText>()) t->text = "-" + std::to_string(percent) + "%";
}

// --- encounters and their timed ends

namespace {

void PlayerAt(void (ParticleManager::*spawn)(float, float, float), const platform::GameObject& player) {
    platform::Vec3 p = player.transform().position();
    (Reference::Instance->ParticleManager.Get()->*spawn)(p.x, p.y, p.z);
}

void SetScale(platform::GameObject& o, platform::Vec3 s) {
    o.transform().SetLocalScale(s);
}

}  // namespace

void Event::ProteinOnTriggerEnter() {
    Reference& ref = Ref();
    PlayerMotor& player = *ref.PlayerMotor;
    if (!player.IsInTrueNormalMode()) return;
    ref.ParticleManager->SetPlayerParticle("normal");
    float s0 = player.GetSpeed();
    proteinSpeedBefore = s0;
    player.SetSprite("protein");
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
    StartSequence(ResetProteinEffect(s0, 10));
}

void Event::SpecialMode(const char* key, float factor, bool PlayerMotor::*flag, bool flash, Blast blast) {
    Reference& ref = Ref();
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
    if (flag) player.*flag = true;
    ref.AudioManager->PlaySong(key);
    if (flash) ref.AnimationPlayer->PlayPlayerWhiteAnimation();
    if (blast == Blast::Audi) PlayerAt(&ParticleManager::SpawnAudiExposion, player.gameObject());
    if (blast == Blast::VW) PlayerAt(&ParticleManager::SpawnVWExposion, player.gameObject());
    ref.Destroyer->DestroySpecialObjects();
    if (flag == &PlayerMotor::PufoMode) RepalceAllSpritesWithPufoSprites();
    StartSequence(ResetSpecialEffect(s0, c0));
}

void Event::Golf2OnTriggerEnter() {
    if (Ref().PlayerMotor->IsInTrueNormalMode())
        SpecialMode("golf2", 6, &PlayerMotor::Golf2Mode, false, Blast::VW);
}
void Event::AudiOnTriggerEnter() {
    if (Ref().PlayerMotor->IsInTrueNormalMode())
        SpecialMode("audi", 6, &PlayerMotor::AudiMode, true, Blast::Audi);
}
void Event::LadaOnTriggerEnter() {
    if (Ref().PlayerMotor->IsInTrueNormalMode()) SpecialMode("lada", 6, nullptr, true, Blast::None);
}
void Event::PufoOnTriggerEnter() {
    PlayerMotor& player = *Ref().PlayerMotor;
    if (!player.IsInTrueNormalMode()) return;
    Ref().Destroyer->DestroySpecialObjects();
    player.PufoMode = true;
    SpecialMode("pufo", 5, &PlayerMotor::PufoMode, true, Blast::None);
}
void Event::KoridaOnTriggerEnter() {
    if (Ref().PlayerMotor->IsInTrueNormalMode()) SpecialMode("korida", 2.5f, nullptr, true, Blast::None);
}
void Event::LisanorOnTriggerEnter() {
    if (Ref().PlayerMotor->IsInTrueNormalMode()) SpecialMode("lisanor", 2, nullptr, true, Blast::None);
}
void Event::KamionOnTriggerEnter() {
    if (Ref().PlayerMotor->IsInTrueNormalMode()) SpecialMode("kamion", 3, nullptr, true, Blast::None);
}
void Event::GulpoBMWOnTriggerEnter() {
    if (Ref().PlayerMotor->IsInTrueNormalMode()) SpecialMode("gulpobmw", 1, nullptr, true, Blast::None);
}

void Event::RepalceAllSpritesWithPufoSprites() {
    Ref().Destroyer->DestroySpecialObjects();
    const auto& looks = Resources::Instance->PufoSprites;
    if (looks.empty()) return;
    for (const char* tag : {"GoodFood", "BadFood"})
        for (platform::GameObject* food : scene().FindAllWithTag(tag)) {
            if (auto* look = food->GetComponent<platform::SpriteRenderer>())
                look->sprite = looks[size_t(scene().random().Index(int(looks.size())))];
            SetScale(*food, {1, 1, 1});
        }
}

void Event::UltimateEffect() {
    Reference& ref = Ref();
    PlayerMotor& player = *ref.PlayerMotor;
    float s0 = player.GetSpeed();
    platform::Vec3 c0 = player.transform().localScale();
    player.SetSprite("ultimate");
    player.SetSpeed(2 * s0);
    player.UltimateMode = true;
    SetScale(player.gameObject(), {3 * c0.x, 3 * c0.y, 1});
    ref.AudioManager->PlaySong("ultimate");
    ref.AudioManager->SetPitch("all", 1);
    PlayerAt(&ParticleManager::SpawnUltimateExposion, player.gameObject());
    ref.ParticleManager->SetPlayerParticle("ultimate");
    player.gameObject().AddComponent<WeaponShooter>();
    // Begun during protein: when both are over he is back at his ordinary size and speed, not at
    // protein's.
    if (player.ProteinMode)
        StartSequence(ResetUltimateEffect(10, {1, 1, 1}, proteinSpeedBefore));
    else
        StartSequence(ResetUltimateEffect(10, c0, s0));
}

void Event::PoliceOnTriggerEnter() {
    Reference& ref = Ref();
    if (!Player->GetComponent<PlayerMotor>()->IsInTrueNormalMode()) return;
    TheGameManager& gm = Gm();
    int m = gm.Money();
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
    Reference& ref = Ref();
    if (!ref.PlayerMotor->IsInTrueNormalMode()) return;
    PlayerAt(&ParticleManager::SpawnTarmunExposion, *Player);
    TheGameManager& gm = Gm();
    int m = gm.Money();
    int loss = m >= 101 ? scene().random().Range(20, 100) : m / 3;
    gm.SetMoney(int64_t(m) - loss);
    ref.UIManager->SetMoney();
    ref.AnimationPlayer->PlayTarmunTextAnimation(std::to_string(loss));
    ref.AnimationPlayer->PlayGameUIMoneyTextAnimation();
}

void Event::GulpoCurrencyOnTriggerEnter() {
    Reference& ref = Ref();
    ref.Destroyer->DestroyFood();
    ref.Destroyer->DestroySpecialObjects();
    PlayerAt(&ParticleManager::SpawnMoneyExposion, *Player);
    maxMoneyRainSpawnCount = float(scene().random().Range(20, 69));
    ref.AudioManager->PlaySong("money");
    StartSequence(ResetGulpoCurrencyOnTriggerEnter());
    StartSequence(SpawnMoneyRain());
}

void Event::MagnetOnTriggerEnter() {
    platform::Vec3 p = Player->transform().position();
    for (platform::Collider2D* c : scene().physics().OverlapCircle({p.x, p.y}, 2000))
        if (c->gameObject().CompareTag("GoodFood"))
            if (auto* magnet = c->gameObject().GetComponent<MagnetAttractor>()) magnet->canAttract = true;
}

void Event::GulpoHodzaOnTriggerEnter() {
    Reference& ref = Ref();
    TheGameManager& gm = Gm();
    gm.SetHP(float(gm.MaxHP));
    ref.UIManager->SetHP();
    for (platform::GameObject* bad : scene().FindAllWithTag("BadFood")) {
        platform::Vec3 at = bad->transform().position();
        ref.ParticleManager->SpawnBadFoodParticle(at.x, at.y, at.z);
        scene().Destroy(*bad);
        platform::GameObject& good = scene().Instantiate(*Resources::Instance->GoodFoodPrefab, at, 0);
        if (auto* look = good.GetComponent<platform::SpriteRenderer>()) {
            platform::SpriteRef s = ref.Spawner->GetFoodRandomSprite("goodfood");
            look->sprite = s ? s : platform::Sprite::Missing();
        }
    }
    ref.AnimationPlayer->PlayInfoMassageAnimation("Hodza vas je izlecijo od alkohola!");
}

void Event::GulpoSlowDownOnTriggerEnter() {
    Reference& ref = Ref();
    PlayerMotor& player = *ref.PlayerMotor;
    if (!player.IsInTrueNormalMode()) return;
    float s0 = player.GetSpeed();
    PlayerAt(&ParticleManager::SpawnUltimateExposion, *Player);
    player.SetSpeed(0.25f * s0);
    ref.AudioManager->SetPitch("all", scene().random().Range(0.25f, 1.0f));
    StartSequence(ResetGulpoSlowDownEffect(s0));
}

platform::Sequence Event::ResetProteinEffect(float s0, float time) {
    const int round = effectRound;
    co_await platform::WaitSeconds{time};
    if (round != effectRound) co_return;
    Reference& ref = Ref();
    PlayerMotor& player = *ref.PlayerMotor;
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

platform::Sequence Event::ResetSpecialEffect(float s0, platform::Vec3 c0) {
    const int round = effectRound;
    co_await platform::WaitSeconds{carTime};
    if (round != effectRound) co_return;
    Reference& ref = Ref();
    PlayerMotor& player = *ref.PlayerMotor;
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
    Gm().UpdateScoreTriggerAfterCarMode();
    StartSequence(player.EnableSaveMode());
}

platform::Sequence Event::ResetUltimateEffect(float time, platform::Vec3 c0, float s0) {
    const int round = effectRound;
    co_await platform::WaitSeconds{time};
    if (round != effectRound) co_return;
    Reference& ref = Ref();
    PlayerMotor& player = *ref.PlayerMotor;
    player.SetSprite("normal");
    player.SetSpeed(s0);
    player.UltimateMode = false;
    SetScale(player.gameObject(), c0);
    ref.ParticleManager->SetPlayerParticle("normal");
    ref.AudioManager->PlaySong("game");
    if (auto* shooter = player.gameObject().GetComponent<WeaponShooter>())
        player.gameObject().RemoveComponent(*shooter);
    Gm().SetPower(0);
    StartSequence(player.EnableSaveMode());
}

platform::Sequence Event::ResetGulpoSlowDownEffect(float s0) {
    const int round = effectRound;
    co_await platform::WaitSeconds{10};
    if (round != effectRound) co_return;
    Player->GetComponent<PlayerMotor>()->SetSpeed(s0);
    Ref().AudioManager->SetPitch("all", 1);
    platform::Log::Info("OVO SE RESTARTUJE");
}

platform::Sequence Event::ResetGulpoCurrencyOnTriggerEnter() {
    const int round = effectRound;
    co_await platform::WaitSeconds{10};
    if (round != effectRound) co_return;
    Ref().AudioManager->PlaySong("game");
}

platform::Sequence Event::SpawnMoneyRain() {
    const int round = effectRound;
    PlayerMotor& player = *Ref().PlayerMotor;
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
