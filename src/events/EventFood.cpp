/*
 * Turns a touched food or note into HP, power, money, poison and score. The sprite's name is
 * looked up in the food tables, a random amount is drawn from the range found there, and the cues
 * follow. HP is changed before the drunk state is asked for, so the contact that tips him over, or
 * sobers him, already shows it. isPlayerAlreadyInDrunkMode remembers that the drunk look and song
 * are on, so they start once and are undone once. The poison is a chain of short sequences that
 * share one running time.
 */
#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "events/EventContext.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Text.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/FoodTable.hpp"
#include "state/Resources.hpp"

// Food and money, known by the name of the sprite the touched object shows, and the pig's poison.

namespace gulpo {

using namespace event_context;

namespace {

using food::Find;
using food::kBadFood;
using food::kGoodFood;
using food::kNotes;

}  // namespace

// Min to max - 1, both ends included.
int Event::RandomHalfOpen(int min, int max) {
    // A range of 1 to 25 gives 1 to 24.
    return scene().random().Range(min, max - 1);
}

// Expects the name in lower case, as both food handlers pass it. An unknown food or an empty range
// gives 0 and draws no random number.
int Event::GoodFoodGain(const std::string& lowerName) {
    const food::GoodFood* food = Find(kGoodFood, lowerName);
    return food && !food->gain.empty() ? RandomHalfOpen(food->gain.min, food->gain.max) : 0;
}

int Event::BadFoodLoss(const std::string& lowerName) {
    const food::BadFood* food = Find(kBadFood, lowerName);
    return food && !food->loss.empty() ? RandomHalfOpen(food->loss.min, food->loss.max) : 0;
}

// Undoes what BadFoodOnTriggerEnter switched on: look, face, particles and song. The drunk song is
// stopped before the paused game music goes on, so the two don't play together.
void Event::SoberUp() {
    Reference& ref = Managers();
    ref.PlayerMotor->SetSprite("normal");
    SetFace(Resources::Instance->GulpoDrinkingBeerSprite);
    ref.ParticleManager->SetPlayerParticle("normal");
    ref.AudioManager->Stop("special");
    ref.AudioManager->Pause("normal", false);
    ref.AnimationPlayer->PlayGulpoOnHPBarAnimation();
    ref.AnimationPlayer->PlayPlayerWhiteAnimation();
    ref.AudioManager->SetPitch("all", 1);
    isPlayerAlreadyInDrunkMode = false;
}

void Event::SoberUpOnRevive() {
    if (!isPlayerAlreadyInDrunkMode) return;
    PlayerMotor& player = *Managers().PlayerMotor;
    // In a mode its own look and song play; its end brings back the game music.
    if (player.GetMode() != "normal" || player.ProteinMode || player.UltimateMode || player.Golf2Mode ||
        player.AudiMode || player.PufoMode) {
        // Clearing the flag is enough here, and it keeps the next good food from calling SoberUp a
        // second time.
        isPlayerAlreadyInDrunkMode = false;
        return;
    }
    SoberUp();
}

// Long because one contact's effects come in a fixed order: the random draws and the cues must
// keep it, or a seeded run plays differently.
void Event::GoodFoodOnTriggerEnter(const std::string& foodName, const std::string& col) {
    Reference& ref = Managers();
    TheGameManager& gm = GameState();
    PlayerMotor& player = *ref.PlayerMotor;
    std::string n = platform::ToLower(foodName);
    const food::GoodFood* food = Find(kGoodFood, n);
    if (food && food->effectInNormalFlight && player.IsInTrueNormalMode())
        ref.AudioManager->PlayEffect(food->effectInNormalFlight);
    int gain = GoodFoodGain(n);
    gm.SetHP(gm.HP() + float(gain));
    if (!player.IsDrunk()) SetFace(Resources::Instance->GulpoDrinkingBeerSprite);
    if (!player.IsDrunk() && player.IsInTrueNormalMode() && isPlayerAlreadyInDrunkMode) SoberUp();
    // Good food fills the power bar when HP is full after the gain, by 1 to 3 points a contact.
    // UpdateUltimateBar starts the power mode once the bar is full. The contact must also come in
    // under the name "Player".
    if (col == "Player" && gm.HP() >= float(gm.MaxHP) && player.IsInTrueNormalMode()) {
        int p = scene().random().Range(1, 3);
        ref.AnimationPlayer->PlayNewUltimateHPTextAnimation(float(p));
        gm.SetPower(gm.Power() + float(p));
        ref.UIManager->SetUltimateBar();
        ref.AnimationPlayer->PlayUltimateGulpoOnHPBarGrowAnimation();
    }
    // At full HP the gain text is left out.
    if (gm.HP() < float(gm.MaxHP)) ref.AnimationPlayer->PlayNewHPTextAnimation(float(gain), '+');
    ref.UIManager->SetHP();
    ref.AnimationPlayer->PlayHPBarAnimation("good");
    platform::Vec3 at = Player->transform().position();
    ref.ParticleManager->SpawnGoodFoodParticle(at.x, at.y, at.z);
    // The mode's bonus is added here, before the "+N" points that every contact gives; in normal
    // flight he shrinks instead, the counterpart of Grow for bad food.
    if (!player.IsInTrueNormalMode())
        RewardPlayerIfInSpecialMode();
    else
        player.Shrink();
    SpawnExtraScoreText("green");
}

// Long for the same reason as the good food's handler: a fixed order of draws and cues.
void Event::BadFoodOnTriggerEnter(const std::string& name) {
    Reference& ref = Managers();
    TheGameManager& gm = GameState();
    PlayerMotor& player = *ref.PlayerMotor;
    std::string n = platform::ToLower(name);
    // Drawn even when a mode keeps him from losing HP, so the order of random draws doesn't depend
    // on the mode.
    int loss = BadFoodLoss(n);
    const food::BadFood* food = Find(kBadFood, n);
    if (food && food->poisons && player.IsInTrueNormalMode()) {
        StartSequence(PoisonedByBig(pigPoisonTick));
        GameObjects::Instance->GameUIToxicFlashing->SetActive(true);
        SetFace(Resources::Instance->GulpoPoisonedSprite);
    }
    // Outside true normal mode bad food costs neither HP nor power; it earns the mode's bonus
    // further down.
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
    // Runs after the HP loss and the poison face, so when one contact both poisons him and makes
    // him drunk, the drunk face is the one that stays.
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

// The name is matched as it comes, without the lowering the food handlers do. An unknown note is
// worth 0 but still plays its cues.
void Event::MoneyOnTriggerEnter(const std::string& name) {
    const food::Note* note = Find(kNotes, name);
    int value = note ? note->value : 0;
    Reference& ref = Managers();
    TheGameManager& gm = GameState();
    // The sum is made in 64 bits so that it can't overflow an int before SetMoney gets it.
    gm.SetMoney(int64_t(gm.Money()) + value);
    platform::Vec3 at = Player->transform().position();
    ref.ParticleManager->SpawnZumbarExplosion(at.x, at.y, at.z);
    ref.UIManager->SetMoney();
    ref.AnimationPlayer->PlayZumbarTextAnimation(std::to_string(value));
    ref.AnimationPlayer->PlayGameUIMoneyTextAnimation();
    if (ref.PlayerMotor->IsInTrueNormalMode()) ref.AudioManager->PlayEffect("money");
    gm.Save();
}

// One tick of the poison: it waits, takes 1 HP and starts the next tick until pigPoisonTime
// reaches the duration, he dies or he leaves true normal mode. At 0.2 seconds a tick and 3 seconds
// in all that is about 16 HP. The HP goes before the check, so the closing tick costs 1 too,
// though it shows no text.
platform::Sequence Event::PoisonedByBig(float tick) {
    // Copied before the wait; comparing it afterwards tells whether EndTimedEffects was called
    // meanwhile.
    const int round = effectRound;
    co_await platform::WaitSeconds{tick};
    if (round != effectRound) co_return;
    TheGameManager& gm = GameState();
    gm.SetHP(gm.HP() - 1);
    PlayerMotor& player = *Managers().PlayerMotor;
    if (pigPoisonTime < pigPoisonDuration && !player.IsDead() && player.IsInTrueNormalMode()) {
        pigPoisonTime += tick;
        StartSequence(PoisonedByBig(tick));
        Managers().AnimationPlayer->PlayHPBarAnimation("pig");
        SpawnPigPoisonText(1);
    } else {
        // Back to zero, or the next poisoning would end after its first tick.
        pigPoisonTime = 0;
        GameObjects::Instance->GameUIToxicFlashing->SetActive(false);
        SetFace(Resources::Instance->GulpoDrinkingBeerSprite);
    }
}

void Event::SpawnPigPoisonText(int damage) {
    platform::GameObject& text =
        scene().Instantiate(*Resources::Instance->PigPoisonTextPrefab, {-560, -150, 1}, 0);
    // Parented first, so that the position set next counts within the game screen.
    text.transform().SetParent(Managers().UIManager->GetUI("game"));
    // On the left, clear of the money and burn texts, high enough that its fall ends inside the canvas.
    text.transform().SetLocalPosition({-560, -150, 1});
    // Each tick costs one HP; shown against the HP capacity like every other HP percentage.
    int percent = AnimationPlayer::RoundedPercent(float(damage), GameState().MaxHP);
    if (auto* t = text.GetComponent<platform::UIText>()) t->text = "-" + std::to_string(percent) + "%";
}

}  // namespace gulpo
