/*
 * Builds the game's scene in one pass and resets it for a trial flight. The build starts with the
 * registries, then makes the camera, player and canvas, fills the registry slots with objects, and
 * adds the components that other code reaches through Reference. The order matters: screens must
 * exist before objects are hung under them, and slots must be filled before the first tile and the
 * speedometer are dressed. The trial flight works on what the build registered.
 */
#include "scene/GameScene.hpp"

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/Resources.hpp"
#include "core/TheGameManager.hpp"
#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "meta/AdManager.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/ShopManager.hpp"
#include "meta/SpiningManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/Camera.hpp"
#include "platform/Collider2D.hpp"
#include "platform/Rigidbody2D.hpp"
#include "platform/Scene.hpp"
#include "platform/SpriteLibrary.hpp"
#include "platform/SpriteRenderer.hpp"
#include "platform/UIText.hpp"
#include "player/CameraMotor.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "player/Speedometer.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "scene/ResourceWiring.hpp"
#include "scene/WorldTemplates.hpp"
#include "world/BackgroundPlacer.hpp"
#include "world/Destroyer.hpp"
#include "world/Spawner.hpp"

namespace gulpo {
namespace {

using platform::GameObject;

template <class T>
platform::Ref<T> RefOf(T& c) {
    return c.template SelfRef<T>();
}

// The canvas's first five children are the screens, in this order.
const char* const kScreens[] = {"MenuUI", "GameUI", "ResetUI", "PauseUI", "TapToPlayUI"};

}  // namespace

void GameScene::Build(platform::Scene& scene, platform::SpriteLibrary& sprites) {
    // Pairs with FinishLoading at the end; an early return between them would leave the scene in
    // its loading state.
    scene.BeginLoading();

    // Registries come first so they are registered before anything else is created.
    GameObject& registries = scene.CreateObject("Registries");
    auto& reference = registries.AddComponent<Reference>();
    auto& objects = registries.AddComponent<GameObjects>();
    auto& resources = registries.AddComponent<Resources>();
    // Sprites go into the registry before the templates are built with it and before the first
    // tile takes BackgroundSprites[0].
    ResourceWiring::WireSprites(resources, sprites);
    WorldTemplates::Build(scene, sprites, resources);

    GameObject& camera = scene.CreateObject("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().SetPosition({0, 0, -1});
    camera.AddComponent<platform::Camera>();
    camera.AddComponent<CameraMotor>();

    GameObject& player = scene.CreateObject("Gulpo");
    player.tag = "Player";
    {
        auto& look = player.AddComponent<platform::SpriteRenderer>();
        look.sortingOrder = 50;
        auto& body = player.AddComponent<platform::Rigidbody2D>();
        body.mass = kPlayerMass;
        body.linearDrag = kPlayerDrag;
        body.SetGravityScale(kPlayerGravityScale);
        auto& shape = player.AddComponent<platform::Collider2D>();
        shape.shape = platform::Collider2D::Shape::Circle;
        shape.radius = kPlayerRadius;
    }

    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.tag = "Canvas";
    GameObject* screens[5];
    // The index ties each screen to its name, and the aliases below rely on it. A further screen
    // needs a name in kScreens, a larger array and larger loop bounds.
    for (int i = 0; i < 5; ++i) screens[i] = &scene.CreateObject(kScreens[i], &canvas);
    GameObject& menu = *screens[0];
    GameObject& game = *screens[1];
    GameObject& reset = *screens[2];
    GameObject& pause = *screens[3];

    // Scene-object entries: placed under the screen they belong to.
    for (auto& [name, slot] : objects.Entries()) {
        std::string_view n = name;
        // The player already exists, so its slot takes that object and no second one is made.
        if (n == "Player") {
            *slot = player.ref();
            continue;
        }
        // The in-game screen is the default parent, so a name that fits no rule, such as
        // GameUISpeedometer, lands there, whereas PlayerFlagParticles ends with Particles and gets
        // no parent. The first match wins, so the MenuUI, ResetUI and PauseUI prefixes beat the
        // suffixes. Objects hung on the canvas itself are not hidden when a screen is switched
        // off.
        GameObject* parent = &game;
        if (n.starts_with("MenuUI"))
            parent = &menu;
        else if (n.starts_with("ResetUI") || n.starts_with("RestartUI"))
            parent = &reset;
        else if (n.starts_with("PauseUI"))
            parent = &pause;
        else if (n == "FirstBackground" || n == "NewHighScoreAlert" || n == "SurpasingSomeonesScore" ||
                 n.ends_with("Particles") || n.ends_with("Particle") || n.ends_with("Explosion") ||
                 n.ends_with("Exposion"))
            parent = nullptr;
        else if (n == "TransitionImage" || n == "InfoMessage")
            parent = &canvas;
        *slot = scene.CreateObject(std::string(n), parent).ref();
    }

    GameObject& managers = scene.CreateObject("Managers");
    // Gets no slot in Reference here; it is reached through its own Instance, as the trial flight
    // does.
    auto& gameManager = managers.AddComponent<TheGameManager>();
    (void)gameManager;
    auto& cloud = managers.AddComponent<CloudOneServices>();
    (void)cloud;
    // Components that act on the player, canvas or camera sit on that object, and the rest share
    // Managers. Users of Reference::Instance dereference these slots, so a new manager needs its
    // line here.
    reference.PlayerMotor = RefOf(player.AddComponent<PlayerMotor>());
    reference.AnimationPlayer = RefOf(managers.AddComponent<AnimationPlayer>());
    reference.UIManager = RefOf(canvas.AddComponent<UIManager>());
    reference.Spawner = RefOf(managers.AddComponent<Spawner>());
    reference.Event = RefOf(managers.AddComponent<Event>());
    reference.ParticleManager = RefOf(managers.AddComponent<ParticleManager>());
    reference.Destroyer = RefOf(managers.AddComponent<Destroyer>());
    reference.CameraZoomOut = RefOf(camera.AddComponent<CameraZoomOut>());
    reference.BackgroundPlacer = RefOf(managers.AddComponent<BackgroundPlacer>());
    reference.AudioManager = RefOf(managers.AddComponent<AudioManager>());
    reference.AdManager = RefOf(managers.AddComponent<AdManager>());
    reference.ShopManager = RefOf(managers.AddComponent<ShopManager>());
    reference.SpiningManager = RefOf(managers.AddComponent<SpiningManager>());
    reference.TimedReward = RefOf(managers.AddComponent<TimedReward>());

    // The fixed tile at the start; later tiles are copies of the template.
    {
        GameObject& first = *objects.FirstBackground;
        first.transform().SetPosition({0, 0, 1});
        auto& look = first.AddComponent<platform::SpriteRenderer>();
        // An empty sprite list leaves the tile without a sprite instead of reading past the end.
        look.sprite = resources.BackgroundSprites.empty() ? nullptr : resources.BackgroundSprites[0];
        look.sortingOrder = WorldTemplates::kBackgroundOrder;
    }

    // The speedometer dial: a label and a needle under the in-game screen.
    {
        GameObject& dial = *objects.GameUISpeedometer;
        dial.transform().SetLocalPosition({860, -400, 0});
        GameObject& label = scene.CreateObject("SpeedLabel", &dial);
        auto& text = label.AddComponent<platform::UIText>();
        text.fontSize = 40;
        GameObject& needle = scene.CreateObject("SpeedNeedle", &dial);
        auto& meter = dial.AddComponent<Speedometer>();
        meter.target = player.GetRef<platform::Rigidbody2D>();
        meter.speedLabel = text.SelfRef<platform::UIText>();
        meter.arrow = needle.ref();
    }

    // Until the screens' own logic exists the menu is what shows at start.
    for (int i = 1; i < 5; ++i) screens[i]->SetActive(false);
    // Switched off on its own, so showing ResetUI later does not bring it up too.
    if (auto* img = objects.ResetUINewImage.Get()) img->SetActive(false);

    scene.FinishLoading();
}

// Needs a built scene, as both Instance pointers are dereferenced at once. The world is emptied
// before the spawner, background and camera zoom are reset; then the player goes back to its
// start, and score and health follow.
void GameScene::StartTrialFlight(platform::Scene& scene) {
    Reference& ref = *Reference::Instance;
    TheGameManager& gm = *TheGameManager::Instance;
    // Time may still be slowed or stopped from before, which would carry over into the flight.
    scene.timeScale = 1;
    ref.Destroyer->DestroyAll();
    ref.Spawner->Reset();
    ref.BackgroundPlacer->Reset();
    ref.CameraZoomOut->Reset();
    PlayerMotor& player = *ref.PlayerMotor;
    player.SetSize({1, 1, 1});
    player.SetSprite("normal");
    player.BackToStart();
    player.SetMode("normal");
    player.SetStartSpeed();
    gm.ResetScore();
    gm.SetHP(float(gm.MaxHP));
    // Set last, so code that checks it finds the world, player, score and health already reset.
    gm.IsPlaying = true;
}

}  // namespace gulpo
