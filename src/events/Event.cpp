#include "events/Event.hpp"

#include <cmath>

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/Resources.hpp"
#include "core/TheGameManager.hpp"
#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "platform/Animator.hpp"
#include "platform/Scene.hpp"
#include "platform/SpriteRenderer.hpp"
#include "platform/Text.hpp"
#include "platform/UIImage.hpp"
#include "platform/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"

namespace gulpo {
namespace {

Reference& Ref() {
    return *Reference::Instance;
}
TheGameManager& Gm() {
    return *TheGameManager::Instance;
}

void SetFace(const platform::SpriteRef& face) {
    auto* img = GameObjects::Instance->GameUIGulpoOnHpBar->GetComponent<platform::UIImage>();
    if (!img) throw platform::NullReference("NullReferenceException: the HP-bar face has no image");
    img->sprite = face;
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

namespace {
platform::Animator& AnimatorOf(platform::GameObject& o) {
    auto* a = o.GetComponent<platform::Animator>();
    if (!a) throw platform::NullReference("NullReferenceException: " + o.name + " has no animator");
    return *a;
}
}  // namespace

void Event::UpdateHpBar() {
    PlayerMotor& player = *Ref().PlayerMotor;
    if (player.IsDrunk() && !player.IsToucingBorder("both"))
        AnimatorOf(*GameObjects::Instance->HPBar).Play("HpBarLowHp");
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
    if (player.UltimateMode) AnimatorOf(player.gameObject()).Play("PlayerUltimateBar");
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

void Event::SpawnExtraScoreText(const std::string& color) {
    platform::Random& rng = scene().random();
    const Resources& r = *Resources::Instance;
    int x = rng.Range(-141, 140);
    platform::GameObject& text = scene().Instantiate(*r.ExtraScorePrefab, {float(x), 350, 0}, 0);
    text.transform().SetParent(Ref().UIManager->GetUI("game"));
    text.transform().SetLocalPosition({float(x), 350, 0});
    auto* label = text.GetComponent<platform::UIText>();
    if (!label)
        throw platform::NullReference("NullReferenceException: the extra-score text has no text element");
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
    co_await platform::WaitSeconds{tick};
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

}  // namespace gulpo
