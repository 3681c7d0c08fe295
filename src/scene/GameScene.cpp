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
#include "platform/Scene.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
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

void GameScene::Build(platform::Scene& scene) {
    scene.BeginLoading();

    // Registries come first so they are registered before anything else is created.
    GameObject& registries = scene.CreateObject("Registries");
    auto& reference = registries.AddComponent<Reference>();
    auto& objects = registries.AddComponent<GameObjects>();
    auto& resources = registries.AddComponent<Resources>();
    (void)resources;

    GameObject& camera = scene.CreateObject("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().SetPosition({0, 0, -1});

    GameObject& player = scene.CreateObject("Gulpo");
    player.tag = "Player";

    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.tag = "Canvas";
    GameObject* screens[5];
    for (int i = 0; i < 5; ++i) screens[i] = &scene.CreateObject(kScreens[i], &canvas);
    GameObject& menu = *screens[0];
    GameObject& game = *screens[1];
    GameObject& reset = *screens[2];
    GameObject& pause = *screens[3];

    // Scene-object entries: placed under the screen they belong to.
    for (auto& [name, slot] : objects.Entries()) {
        std::string_view n = name;
        if (n == "Player") {
            *slot = player.ref();
            continue;
        }
        GameObject* parent = &game;
        if (n.starts_with("MenuUI")) parent = &menu;
        else if (n.starts_with("ResetUI") || n.starts_with("RestartUI")) parent = &reset;
        else if (n.starts_with("PauseUI")) parent = &pause;
        else if (n == "FirstBackground" || n == "NewHighScoreAlert" || n == "SurpasingSomeonesScore" ||
                 n.ends_with("Particles") || n.ends_with("Particle") || n.ends_with("Explosion") ||
                 n.ends_with("Exposion"))
            parent = nullptr;
        else if (n == "TransitionImage" || n == "InfoMessage")
            parent = &canvas;
        *slot = scene.CreateObject(std::string(n), parent).ref();
    }

    GameObject& managers = scene.CreateObject("Managers");
    auto& gameManager = managers.AddComponent<TheGameManager>();
    (void)gameManager;
    auto& cloud = managers.AddComponent<CloudOneServices>();
    (void)cloud;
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

    // Until the screens' own logic exists the menu is what shows at start.
    for (int i = 1; i < 5; ++i) screens[i]->SetActive(false);
    if (auto* img = objects.ResetUINewImage.Get()) img->SetActive(false);

    scene.FinishLoading();
}

}  // namespace gulpo
