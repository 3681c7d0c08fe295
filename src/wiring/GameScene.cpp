/*
 * Assembles the whole game in one scene and then routes outside input into it. Build creates
 * registries, world, canvas and managers in a fixed order, because later steps read references
 * that earlier ones stored, and components are wired once both ends exist. After that, key,
 * controller and window events enter through static methods that look at which screen is showing
 * and let the topmost thing answer. Pause, back, start and focus handling check for a watched run
 * first, so the player's input does not disturb it. Step advances the frames, several at once when
 * a watched run is sped up.
 */
#include "wiring/GameScene.hpp"

#include <limits>

#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "events/Trigger.hpp"
#include "meta/AdManager.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/Ghost.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/NotificationManager.hpp"
#include "meta/RivalTape.hpp"
#include "meta/RunRecorder.hpp"
#include "meta/ShopManager.hpp"
#include "meta/SpiningManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/core/Scene.hpp"
#include "platform/input/GameController.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/services/HouseAdverts.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIFocus.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "player/CameraMotor.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "player/Speedometer.hpp"
#include "presentation/GulpoTransition.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/Screen.hpp"
#include "presentation/SettingsManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameFacts.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/AnimationStates.hpp"
#include "wiring/AudioWiring.hpp"
#include "wiring/BuildId.hpp"
#include "wiring/EffectSetup.hpp"
#include "wiring/OpeningTransition.hpp"
#include "wiring/ResourceWiring.hpp"
#include "wiring/RunInFlight.hpp"
#include "wiring/RunLifecycle.hpp"
#include "wiring/RunWatch.hpp"
#include "wiring/WorldTemplates.hpp"
#include "wiring/ui/AdvertLayout.hpp"
#include "wiring/ui/DailyLayout.hpp"
#include "wiring/ui/LeaderboardLayout.hpp"
#include "wiring/ui/SettingsPanel.hpp"
#include "wiring/ui/UiLayout.hpp"
#include "wiring/ui/UiNames.hpp"
#include "world/BackgroundPlacer.hpp"
#include "world/Destroyer.hpp"
#include "world/Spawner.hpp"

namespace gulpo {
namespace {

using platform::GameObject;

// Typed reference to a component, for the registry fields. The word template is needed because c
// has a dependent type; without it the < would parse as less-than.
template <class T>
platform::Ref<T> RefOf(T& c) {
    return c.template SelfRef<T>();
}

// A tape across the whole height, placed ahead of the player when a record is near.
GameObject& Tape(platform::Scene& scene, platform::SpriteLibrary& sprites, const char* name, const char* tag,
                 const char* sprite) {
    GameObject& t = scene.CreateObject(name);
    t.tag = tag;
    auto& look = t.AddComponent<platform::SpriteRenderer>();
    look.sprite = sprites.Get(sprite);
    look.sortingOrder = WorldTemplates::kEncounterOrder;
    t.transform().SetLocalScale({1, 2, 1});
    auto& area = t.AddComponent<platform::Collider2D>();
    area.isTrigger = true;
    area.size = look.sprite->size;
    t.AddComponent<Trigger>();
    t.SetActive(false);
    return t;
}

}  // namespace

// Creates everything for one scene. Clips may be null: the audio manager is then still made and
// registered, only without clips and sources. The order of the steps matters, since registry
// fields set early are used further down.
void GameScene::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, platform::ClipLibrary* clips,
                      platform::Audio* audio) {
    scene.BeginLoading();

    // Registries come first so they are registered before anything else is created.
    GameObject& registries = scene.CreateObject("Registries");
    auto& reference = registries.AddComponent<Reference>();
    auto& objects = registries.AddComponent<GameObjects>();
    auto& resources = registries.AddComponent<Resources>();
    // The resources are filled before they are passed to the world templates and before the first
    // background picks its sprite.
    ResourceWiring::WireSprites(resources, sprites);
    ResourceWiring::WireGradients(resources);
    WorldTemplates::Build(scene, sprites, resources);

    GameObject& camera = scene.CreateObject("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().SetPosition({0, 0, -1});
    auto& lens = camera.AddComponent<platform::Camera>();
    lens.background = {0.55f, 0.78f, 0.95f, 1};  // the sky, wherever no tile covers the view
    camera.AddComponent<CameraMotor>();
    // World objects this far behind the view are parked: beyond the magnet's reach of 2000 units
    // from the player and well off the widest view, so parking them changes nothing one can see.
    scene.parkingLine = [view = lens.SelfRef<platform::Camera>()] {
        // The camera is looked up through a reference on each call. With the camera gone the line
        // is minus infinity, which no object's position lies behind, so nothing is parked.
        platform::Camera* c = view.Get();
        if (!c) return -std::numeric_limits<float>::infinity();
        float halfWidth = c->orthographicSize * GameFacts::kAspect;
        // With the camera at x = 3000 and a half width of 10, the line is 3000 - 2000 - 20 - 50 =
        // 930.
        return c->transform().position().x - 2000.0f - 2 * halfWidth - 50.0f;
    };

    GameObject& first = scene.CreateObject("FirstBackground");
    first.transform().SetPosition({0, 0, 1});
    {
        auto& look = first.AddComponent<platform::SpriteRenderer>();
        look.sprite = resources.BackgroundSprites.empty() ? nullptr : resources.BackgroundSprites[0];
        look.sortingOrder = WorldTemplates::kBackgroundOrder;
    }
    objects.FirstBackground = first.ref();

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
        AnimationStates::Add(player, {"PlayerGoGreen", "PlayerGoRed", "PlayerGoWhite", "PlayerUltimateBar"});
    }
    objects.Player = player.ref();
    objects.NewHighScoreAlert = Tape(scene, sprites, "NewHighScoreAlert", "PoliceTape", "PoliceTape").ref();
    objects.SurpasingSomeonesScore =
        Tape(scene, sprites, "SurpasingSomeonesScore", "RaceCarTape", "RaceCarTape").ref();
    EffectSetup::Build(scene, sprites, objects, resources, player);

    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.tag = "Canvas";
    // Gets the registry, and the speedometer below relies on the dial being in it afterwards.
    UiLayout::Build(scene, sprites, canvas, objects);
    platform::HouseAdverts& adverts = AdvertLayout::Build(scene, sprites, canvas);
    LeaderboardLayout::Build(scene, sprites, canvas);

    // The speedometer's label and needle, reading the player's body.
    {
        GameObject& dial = *objects.GameUISpeedometer;
        GameObject& needle = scene.CreateObject("SpeedNeedle", &dial);
        auto& hand = needle.AddComponent<platform::UIImage>();
        hand.sprite = sprites.Get("ui_needle");
        hand.size = {16, 150};
        // The needle's art ends half way down its sprite: that end sits on the dial's hub.
        hand.pivot = {0.5f, 0.5f};
        GameObject& label = scene.CreateObject("SpeedLabel", &dial);
        // Low in the dial, below the needle's sweep, and small enough for "260 km/h" to stay
        // inside its ring.
        label.transform().SetLocalPosition({0, -34, 0});
        auto& text = label.AddComponent<platform::UIText>();
        text.fontSize = 30;
        text.outline = 4;
        auto& meter = dial.AddComponent<Speedometer>();
        meter.target = player.GetRef<platform::Rigidbody2D>();
        meter.speedLabel = text.SelfRef<platform::UIText>();
        meter.arrow = needle.ref();
    }

    GameObject& managers = scene.CreateObject("Managers");
    RunLifecycle::Wire(managers.AddComponent<TheGameManager>());
    managers.AddComponent<CloudOneServices>();
    managers.AddComponent<RunRecorder>().BuildId = BuildId::Text();
    managers.AddComponent<RivalTape>();
    {
        // The daily challenge's ghost: a look and nothing to touch (no body, no collider).
        GameObject& ghost = scene.CreateObject("Ghost");
        auto& look = ghost.AddComponent<platform::SpriteRenderer>();
        // One below Gulpo's 50, so the player covers the ghost where they overlap.
        look.sortingOrder = 49;
        look.color = {1, 1, 1, Ghost::kAlpha};
        // The ghost keeps the library's address, so the library has to outlive it.
        ghost.AddComponent<Ghost>().Sprites = &sprites;
    }
    auto& board = managers.AddComponent<LeaderboardPanel>();
    LeaderboardLayout::Wire(scene, board);
    LeaderboardLayout::WireWatch(scene, managers.AddComponent<RunWatch>(), board);
    // The registry is how other code reaches these components: the input handlers below take the
    // UI, settings, shop and wheel from it. A component added here without its field set cannot be
    // reached that way.
    reference.PlayerMotor = RefOf(player.AddComponent<PlayerMotor>());
    player.AddComponent<RunInFlight>();
    reference.AnimationPlayer = RefOf(managers.AddComponent<AnimationPlayer>());
    auto& ui = canvas.AddComponent<UIManager>();
    reference.UIManager = RefOf(ui);
    reference.Spawner = RefOf(managers.AddComponent<Spawner>());
    reference.Event = RefOf(managers.AddComponent<Event>());
    reference.ParticleManager = RefOf(managers.AddComponent<ParticleManager>());
    reference.Destroyer = RefOf(managers.AddComponent<Destroyer>());
    reference.CameraZoomOut = RefOf(camera.AddComponent<CameraZoomOut>());
    reference.BackgroundPlacer = RefOf(managers.AddComponent<BackgroundPlacer>());
    auto& audioManager = managers.AddComponent<AudioManager>();
    if (clips) AudioWiring::Wire(audioManager, *clips, audio);
    reference.AudioManager = RefOf(audioManager);
    auto& adManager = managers.AddComponent<AdManager>();
    reference.AdManager = RefOf(adManager);
    auto& shop = managers.AddComponent<ShopManager>();
    reference.ShopManager = RefOf(shop);
    // The wheel's object belongs to the canvas and is looked up by name, so the layout must have
    // created it by now.
    auto& wheel = scene.FindByName(UiNames::kWheel)->AddComponent<SpiningManager>();
    reference.SpiningManager = RefOf(wheel);
    managers.AddComponent<NotificationManager>();
    auto& timed = managers.AddComponent<TimedReward>();
    reference.TimedReward = RefOf(timed);
    UiLayout::Wire(scene, objects, ui);
    UiLayout::WireShop(scene, objects, shop, ui);
    UiLayout::WireWheel(scene, timed, wheel);
    // After the audio manager and the UI manager: it applies the stored settings to both.
    auto& settings = managers.AddComponent<SettingsManager>();
    reference.SettingsManager = RefOf(settings);
    SettingsPanel::Wire(scene, settings);
    AdvertLayout::Wire(objects, adManager, adverts);
    DailyLayout::Wire(scene, managers.AddComponent<DailyChallenge>());

    // After the canvas, so its start runs after the menu's.
    scene.CreateObject(kTransitionObject).AddComponent<GulpoTransition>();

    scene.FinishLoading();
}

// Gives the service to the component made by Build; before Build has run there is none and the
// call does nothing. The pointer is only stored, so the caller keeps the service alive.
void GameScene::UseLeaderboard(platform::Scene&, platform::Leaderboard* service) {
    if (CloudOneServices::Instance) CloudOneServices::Instance->service = service;
}

void GameScene::UseNotifications(platform::Scene& scene, platform::Notifications* service) {
    if (NotificationManager* n = Notifier(scene)) n->service = service;
}

// Searches by object name on each call, so the name must stay the one Build uses. Null when the
// scene has not been built.
NotificationManager* GameScene::Notifier(platform::Scene& scene) {
    platform::GameObject* managers = scene.FindByName("Managers");
    return managers ? managers->GetComponent<NotificationManager>() : nullptr;
}

// Adds the opening to the transition object made by Build, so it must come after Build; without
// that object nothing happens.
void GameScene::StartOpeningTransition(platform::Scene& scene) {
    if (platform::GameObject* o = scene.FindByName(kTransitionObject)) o->AddComponent<OpeningTransition>();
}

namespace {
// Before the first frame the UI has not found its screens yet; a window event then finds none.
bool Watching() {
    // Having the component is not enough: Build adds it to every scene, so its active state
    // decides.
    return RunWatch::Instance && RunWatch::Instance->active();
}

// A screen that is not known yet counts as hidden, so callers need no null check of their own.
bool Shown(UIManager& ui, const char* screen) {
    platform::GameObject* root = ui.GetUI(screen);
    return root && root->activeSelf();
}
}  // namespace

// Does one thing per press: a watched run ignores it, an open settings panel is closed, and
// otherwise the pause button is worked, for both the running and the paused game. On other screens
// nothing happens.
void GameScene::PauseKey(platform::Scene&) {
    if (Watching()) return;
    // Over the pause panel the settings panel goes first: resuming under it would leave it
    // standing over the run.
    if (SettingsManager* settings = Reference::Instance->SettingsManager.Get(); settings && settings->IsOpen()) {
        settings->CloseSettings();
        return;
    }
    UIManager& ui = *Reference::Instance->UIManager;
    if (Shown(ui, "game") || Shown(ui, "pause")) ui.PauseBtn();
}

// Closes one thing per press, checked from what lies on top down to the screens: watched run,
// advert, settings, wheel, shop, leaderboard, then game, tap-to-play and reset. True means the
// press was used up, even on a screen none of these cases handles. False comes back only when the
// menu shows with none of them open, which leaves the press to the caller.
bool GameScene::BackKey(platform::Scene& scene) {
    Reference& ref = *Reference::Instance;
    // A watched run is left at once: back is its way out, as NAZAD is.
    if (Watching()) {
        RunWatch::Instance->Leave();
        return true;
    }
    // An advert over everything closes as its own control does, once it may; until then back
    // reaches nothing under it.
    if (platform::GameObject* overlay = scene.FindByName("AdvertOverlay"); overlay && overlay->activeSelf()) {
        platform::GameObject* close = scene.FindByName(UiNames::kAdvertCloseButton);
        // The press goes through the button itself, so whatever rule keeps the advert open also
        // holds for back. It counts as used even if the advert stays.
        if (auto* button = close ? close->GetComponent<platform::UIButton>() : nullptr) button->Click();
        return true;
    }
    if (SettingsManager* settings = ref.SettingsManager.Get(); settings && settings->IsOpen()) {
        settings->CloseSettings();
        return true;
    }
    GameObjects& o = *GameObjects::Instance;
    if (o.MenuUIWhellOfFortune && o.MenuUIWhellOfFortune->activeSelf()) {
        // Refuses (and says so) while the wheel turns, as its close button does.
        if (ref.SpiningManager) ref.SpiningManager->Close();
        return true;
    }
    if (ShopManager* shop = ref.ShopManager.Get(); shop && shop->ShopUI && shop->ShopUI->activeSelf()) {
        shop->ShopUI->SetActive(false);
        return true;
    }
    if (LeaderboardPanel* board = LeaderboardPanel::Instance.Get(); board && board->Panel && board->Panel->activeSelf()) {
        board->ClosePanel();
        return true;
    }
    UIManager& ui = *ref.UIManager;
    if (Shown(ui, "game") || Shown(ui, "pause")) {
        ui.PauseBtn();
        return true;
    }
    if (ui.TapToPlayUI && ui.TapToPlayUI->activeSelf()) {
        ui.EnableUI("menu");
        return true;
    }
    if (Shown(ui, "reset")) {
        ui.HomeBtn();
        return true;
    }
    return !Shown(ui, "menu");
}

// Names the state of play for code outside the scene. Pause is asked before game, so a paused run
// reads as paused even if the game screen is still showing under it. Before the UI exists the
// answer is other.
const char* GameScene::PlayState(platform::Scene&) {
    UIManager* ui = Reference::Instance ? Reference::Instance->UIManager.Get() : nullptr;
    if (!ui) return "other";
    if (Shown(*ui, "pause")) return "paused";
    if (Shown(*ui, "game")) return "run";
    if (Shown(*ui, "reset")) return "over";
    return "other";
}

// Tells whether the player has progress: any one of the four signs is enough. With no high score,
// the default skin, 3 lives and multiplier 1 the result is false; a fourth life alone makes it
// true.
bool GameScene::WorthKeeping(platform::Scene&) {
    TheGameManager* gm = TheGameManager::Instance.Get();
    if (!gm) return false;
    bool skin = !gm->SkinData.empty() && gm->SkinData != TheGameManager::kDefaultSkinData;
    // A new player is given three lives; more than that were bought.
    constexpr int kGivenLives = 3;
    return gm->HighScore > 0 || skin || gm->GulpoExtraLives > kGivenLives || gm->ScoreMultiplier > 1;
}

// Call after Build, as it reaches the settings manager through the registry. The handler is moved
// in and replaces an earlier one.
void GameScene::ConnectFullScreen(platform::Scene&, std::function<void(bool)> setFullScreen) {
    Reference::Instance->SettingsManager->FullScreenHandler = std::move(setFullScreen);
}

void GameScene::ToggleFullScreen(platform::Scene&) {
    Reference::Instance->SettingsManager->ToggleFullScreen();
}

// The handlers keep plain pointers to the scene and the focus, so both must outlive the
// controller's use of them. A second call replaces the handlers. Start acts like the pause key,
// and unplugging acts like losing the window's focus, so a run does not go on without its
// controls.
void GameScene::ConnectController(platform::Scene& scene, platform::GameController& controller,
                                  platform::UIFocus& focus) {
    platform::Scene* s = &scene;
    platform::UIFocus* f = &focus;
    controller.onFocusShown = [f](bool shown) { f->SetShown(shown); };
    controller.onFocusPress = [f] { return f->Press(); };
    controller.onFocusMove = [f](platform::Vec2 direction) { f->Move(direction); };
    controller.onStart = [s] { PauseKey(*s); };
    controller.onUnplugged = [s] { FocusLost(*s); };
}

bool GameScene::StartKey(platform::Scene&) {
    if (Watching()) return false;
    UIManager& ui = *Reference::Instance->UIManager;
    if (!Shown(ui, "tap_to_play_ui")) return false;
    ui.TapToPlayBtn();
    return true;
}

// Offers a key to one taker after another: Escape to BackKey, then a watched run, which swallows
// the rest, then the UI keys, then the start of a run. Escape counts as used whatever BackKey
// returns, so on the bare menu it is used up too.
bool GameScene::KeyDown(platform::Scene& scene, platform::UIKeys& keys, platform::UIKeys::Key key) {
    using Key = platform::UIKeys::Key;
    if (key == Key::Escape) {
        BackKey(scene);
        return true;
    }
    // Over a watched run no key of the player's reaches the run or the panels under it.
    if (Watching()) return true;
    // The UI comes first, so Space or Enter meant for a control does not also start a run.
    if (keys.Press(key)) return true;
    return (key == Key::Space || key == Key::Enter) && StartKey(scene);
}

void GameScene::FocusLost(platform::Scene&) {
    // Only the record pauses a watched run.
    if (Watching()) return;
    UIManager& ui = *Reference::Instance->UIManager;
    // The pause button also acts on a paused game, as PauseKey uses it, so a pause screen that is
    // already showing must be left alone.
    if (Shown(ui, "game") && !Shown(ui, "pause")) ui.PauseBtn();
}

// Runs one frame, or as many as the watch's speed asks. At speed 4 the loop runs four frames,
// BeforeFrame precedes each, and only the fourth, i = 3, is drawn. The speed is read once, so a
// change during these frames counts from the next call.
void GameScene::Step(platform::Scene& scene) {
    RunWatch* watch = RunWatch::Instance.Get();
    const int frames = watch ? watch->speed() : 1;
    // Only the last of them is seen.
    const bool draw = scene.drawEnabled;
    for (int i = 0; i < frames; ++i) {
        // Drawing that was already off stays off, even for the last frame.
        scene.drawEnabled = draw && i == frames - 1;
        if (watch) watch->BeforeFrame();
        scene.Frame();
    }
    scene.drawEnabled = draw;
}

}  // namespace gulpo
