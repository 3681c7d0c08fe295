/*
 * Switches the player's particle sets, plays one-off effects at given places, and runs the border
 * burn and the alcohol stream. While the game UI is up, Update checks the borders through
 * PlayerMotor, and a burn costs HP and spawns a text. The stream is a chain of sequences, each
 * starting the next, which Update begins once per switch-on. The effects are shared scene objects
 * that are moved and replayed, whereas burning texts and alcohol pieces are fresh instances.
 */
#include "presentation/ParticleManager.hpp"

#include "cues/AnimationPlayer.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Text.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Registries.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

using namespace registry;

namespace {
void Show(const platform::Ref<platform::GameObject>& o, bool on) {
    o->SetActive(on);
}
}  // namespace

void ParticleManager::Start() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    // Fetched before the first Update, since UpdateSparkParticle switches this object on or off
    // each time it runs.
    PlayerSparkParticle = Objects().PlayerSparkParticles;
    SetPlayerParticle("normal");
}

void ParticleManager::Update() {
    if (Reference::Instance->UIManager->GetUIStatus("game")) UpdateSparkParticle();
    // The second flag lets only one chain start; without it every frame would add another.
    if (playerVomitingAlkohol && !didPlayerVomitingAlkholStart) {
        StartSequence(SpawnAlkohol());
        didPlayerVomitingAlkholStart = true;
    }
}

// Moves the one shared object before playing it, so a second call takes the same effect to the new
// place. An object without a particle system is reported by an exception naming it.
void ParticleManager::PlayAt(const platform::Ref<platform::GameObject>& effect, platform::Vec3 where) {
    platform::GameObject& o = *effect;
    o.transform().SetPosition(where);
    auto* ps = o.GetComponent<platform::ParticleSystem>();
    if (!ps) throw platform::NullReference("NullReferenceException: " + o.name + " has no particle effect");
    ps->Play();
}

void ParticleManager::SpawnBadFoodParticle(float x, float y, float z) {
    PlayAt(Objects().BadFoodParticles, {x, y, z});
}
void ParticleManager::SpawnGoodFoodParticle(float x, float y, float z) {
    PlayAt(Objects().GoodFoodParticle, {x, y, z});
}
void ParticleManager::SpawnZumbarExplosion(float x, float y, float z) {
    PlayAt(Objects().ZumbarExplosion, {x, y, z});
}
void ParticleManager::SpawnTarmunExposion(float x, float y, float z) {
    PlayAt(Objects().TarmunExplosion, {x, y, z});
}
void ParticleManager::SpawnUltimateExposion(float x, float y, float z) {
    PlayAt(Objects().UltimateExplosion, {x, y, z});
}
void ParticleManager::SpawnMoneyExposion(float x, float y, float z) {
    PlayAt(Objects().MoneyExplosion, {x, y, z});
}
void ParticleManager::SpawnAudiExposion(float x, float y, float z) {
    PlayAt(Objects().AudiExplosion, {x, y, z});
}
void ParticleManager::SpawnVWExposion(float x, float y, float z) {
    PlayAt(Objects().VWExplosion, {x, y, z});
}
void ParticleManager::SpawnStarExposion(float x, float y, float z) {
    PlayAt(Objects().StarExposion, {x, y, z});
}

// Shows one set and hides its rivals, so every branch has to name them all; a new set must be
// added to each. The name is matched without regard to case.
void ParticleManager::SetPlayerParticle(const std::string& name) {
    GameObjects& o = Objects();
    PlayerMotor& player = *Reference::Instance->PlayerMotor;
    std::string n = platform::ToLower(name);
    if (n == "normal") {
        // DezoriMode decides which of the two ordinary sets is shown, so a change of that flag
        // appears only at the next call.
        bool dezori = player.DezoriMode;
        Show(dezori ? o.GulpoDezoriParticles : o.PlayerFlagParticles, true);
        Show(dezori ? o.PlayerFlagParticles : o.GulpoDezoriParticles, false);
        Show(o.PlayerDrunkStarParticle, false);
        Show(o.PlayerUltimateParticles, false);
    } else if (n == "drunk") {
        Show(o.PlayerDrunkStarParticle, true);
        Show(o.PlayerFlagParticles, false);
        Show(o.PlayerUltimateParticles, false);
        Show(o.GulpoDezoriParticles, false);
    } else if (n == "ultimate") {
        Show(o.PlayerUltimateParticles, true);
        Show(o.PlayerFlagParticles, false);
        Show(o.PlayerDrunkStarParticle, false);
        Show(o.GulpoDezoriParticles, false);
    } else if (n == "none") {
        Show(o.PlayerUltimateParticles, false);
        Show(o.PlayerFlagParticles, false);
        Show(o.PlayerDrunkStarParticle, false);
        // Only this branch touches the spark set; in the others UpdateSparkParticle remains in
        // charge of it.
        Show(o.PlayerSparkParticles, false);
        Show(o.GulpoDezoriParticles, false);
    } else {
        platform::Log::Info(name);
        platform::Log::Error("Vurko! Your fucked it up");
        // Leaves before Particles is written, so an unknown name changes neither the sets nor the
        // record.
        return;
    }
    player.Particles = n;
}

void ParticleManager::DisableAllPlayerParticles() {
    Show(Objects().PlayerFlagParticles, false);
    Show(Objects().PlayerDrunkStarParticle, false);
    // Also the burn and power sets, so none is left on him on the next screen.
    Show(Objects().PlayerSparkParticles, false);
    Show(Objects().PlayerUltimateParticles, false);
    Reference::Instance->PlayerMotor->Particles = "none";
}

void ParticleManager::SetPlayerVomitingAlkohol(bool set) {
    // Clearing the start flag on each call lets Update begin a new chain, and zeroing the count
    // gives that chain its full allowance.
    didPlayerVomitingAlkholStart = false;
    playerVomitingAlkohol = set;
    vomitingAlkoholCount = 0;
}

// Runs on every burning frame, so the damage and the text are per frame too. sparkY is a local
// height that puts the sparks on the side touching the border.
void ParticleManager::Burn(float sparkY) {
    platform::Transform& spark = PlayerSparkParticle->transform();
    platform::Vec3 lp = spark.localPosition();
    spark.SetLocalPosition({lp.x, sparkY, lp.z});
    PlayerSparkParticle->SetActive(true);
    AnimationPlayer& cues = *Reference::Instance->AnimationPlayer;
    cues.PlayPlayerRedGreenAnimation();
    cues.PlayHPBarAnimation("burning");
    DamagePlayerWhenHittingBorder();
    SpawnPlayerBurningText();
}

void ParticleManager::UpdateSparkParticle() {
    PlayerMotor& player = *Reference::Instance->PlayerMotor;
    float y = Player->transform().position().y;
    // The special modes protect him: with any flag that IsInTrueNormalMode tests set, touching a
    // border costs nothing.
    bool mayBurn = player.GetMode() == "normal" && player.IsInTrueNormalMode();
    // Held at a border he burns every frame, also while the widening view moves it away a little
    // (up to two frames' worth: the push that brings him back acts in the next step).
    const float reach = 2 * player.BorderSlack();
    // Both borders move inwards: with a slack of 0.01, a top of 5 counts from 4.98 and a bottom of
    // -5 from -4.98.
    const float top = player.MaxY - reach, bottom = player.MinY + reach;
    if (player.IsToucingBorder("top", top, bottom) && mayBurn) {
        Burn(playerSparkParticleTopY);
    } else if (player.IsToucingBorder("bottom", top, bottom) && mayBurn) {
        Burn(playerSparkParticleBottomY);
        // The money display is hidden while he burns at the bottom.
        Objects().GameUIMoneyItem->SetActive(false);
    } else {
        PlayerSparkParticle->SetActive(false);
    }
    // It returns only once he is more than 0.5 above the bottom, so small movements at the border
    // do not make it flicker.
    if (y > player.MinY + 0.5f) Objects().GameUIMoneyItem->SetActive(true);
}

void ParticleManager::DamagePlayerWhenHittingBorder() {
    TheGameManager& gm = *TheGameManager::Instance;
    // Taken per frame without frame time, so about 25 burning frames cost one HP.
    gm.SetHP(gm.HP() - 0.04f);
}

void ParticleManager::SpawnPlayerBurningText() {
    // Low on the right, inside the canvas: the stream rises clear of the money texts above it.
    int x = scene().random().Range(500, 874);
    platform::GameObject& text =
        scene().Instantiate(*Resources::Instance->PlayerBurningTextPrefab, {float(x), -480, 1}, 0);
    text.transform().SetParent(Reference::Instance->UIManager->GetUI("game"));
    // Set again after parenting, because the position is meant relative to the game UI and not to
    // the world.
    text.transform().SetLocalPosition({float(x), -480, 1});
    if (auto* t = text.GetComponent<platform::UIText>()) t->text = "-1";
}

platform::Sequence ParticleManager::SpawnAlkohol() {
    // Caps a chain that is never switched off; SetPlayerVomitingAlkohol starts the count afresh.
    if (vomitingAlkoholCount >= 1000) co_return;
    const Resources& r = *Resources::Instance;
    platform::GameObject& tmpl = *r.VomitingAlkoholPrefab;
    platform::Random& rng = scene().random();
    // Gravity, scale and sprite are written to the shared prefab before it is instantiated, so
    // each piece is made from the values just drawn. They stay on the prefab until the next call
    // overwrites them.
    if (auto* rb = tmpl.GetComponent<platform::Rigidbody2D>()) rb->SetGravityScale(1);
    float s = rng.Range(0.2f, 0.4f);
    tmpl.transform().SetLocalScale({s, s, 1});
    if (auto* look = tmpl.GetComponent<platform::SpriteRenderer>(); look && !r.BadFoodSprites.empty())
        look->sprite = r.BadFoodSprites[size_t(rng.Index(int(r.BadFoodSprites.size())))];
    platform::Vec3 p = Player->transform().position();
    scene().Instantiate(tmpl, {p.x, p.y + 0.2f, 1}, 0);
    co_await platform::WaitSeconds{rng.Range(0.05f, 0.3f)};
    // Tested after the wait, so switching the stream off during the pause ends the chain with no
    // further piece.
    if (playerVomitingAlkohol) StartSequence(SpawnAlkohol());
    vomitingAlkoholCount += 1;
}

}  // namespace gulpo
