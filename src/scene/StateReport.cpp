/*
 * Describes the running game as one JSON object, for tools that read its state from outside. Build
 * starts the object and passes it to one helper after another, and each adds its own keys to it.
 * The helpers mostly reach the game through its global instances and return without writing when
 * their part does not exist. A reader must therefore take a missing section to mean a missing
 * part, not a zero.
 */
#include "scene/StateReport.hpp"

#include <map>

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/Resources.hpp"
#include "core/TheGameManager.hpp"
#include "cues/AudioManager.hpp"
#include "meta/AdManager.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/NotificationManager.hpp"
#include "meta/SpiningManager.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/services/HouseAdverts.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/GulpoTransition.hpp"
#include "presentation/SettingsManager.hpp"
#include "presentation/UIManager.hpp"
#include "scene/GameScene.hpp"
#include "scene/RunWatch.hpp"
#include "world/Spawner.hpp"

namespace gulpo {
namespace {

// The registry name of a sprite: an entry such as "AudiSprite" or a list element such as
// "GulpoSkinSprites[4]"; else the asset name.
std::string RegistryName(const platform::SpriteRef& sprite) {
    // An empty reference is answered before the search: it could otherwise match an empty slot,
    // and the last line reads through it.
    if (!sprite) return "";
    if (Resources* r = Resources::Instance.Get()) {
        // Single entries are searched before the lists and the first match wins, so a sprite that
        // stands in both is reported under its entry name.
        for (auto& [name, slot] : r->Sprites())
            if (*slot == sprite) return std::string(name);
        for (auto& [name, list] : r->SpriteLists())
            for (size_t i = 0; i < list->size(); ++i)
                if ((*list)[i] == sprite) return std::string(name) + "[" + std::to_string(i) + "]";
    }
    // Reached when there is no registry yet or when nothing in it matches.
    return sprite->name;
}

platform::Json Vec(platform::Vec3 v) {
    platform::Json j = platform::Json::MakeObject();
    j.Set("x", v.x);
    j.Set("y", v.y);
    j.Set("z", v.z);
    return j;
}

// Takes a reference, so the caller has to make sure that there is a player. The position comes
// from position() and the scale from localScale(), so a scaled parent would not show in the
// latter.
platform::Json PlayerState(PlayerMotor& m) {
    platform::Json p = platform::Json::MakeObject();
    const platform::Transform& t = m.transform();
    platform::Vec3 pos = t.position();
    p.Set("x", pos.x);
    p.Set("y", pos.y);
    p.Set("rotation", t.rotation());
    p.Set("mode", m.GetMode());
    p.Set("speed", m.GetSpeed());
    p.Set("scale", Vec(t.localScale()));
    auto* look = m.gameObject().GetComponent<platform::SpriteRenderer>();
    // The "sprite" key is written even without a renderer, then as an empty string, while "vx" and
    // "vy" are left out when there is no body.
    p.Set("sprite", look ? RegistryName(look->sprite) : "");
    if (auto* rb = m.gameObject().GetComponent<platform::Rigidbody2D>()) {
        p.Set("vx", rb->velocity().x);
        p.Set("vy", rb->velocity().y);
    }
    p.Set("forceUp", m.ForceUp());
    p.Set("forceDown", m.ForceDown());
    // The flags go into an object of their own, apart from "mode". They are separate fields, so a
    // reader should not expect just one of them to be true.
    platform::Json f = platform::Json::MakeObject();
    f.Set("ProteinMode", m.ProteinMode);
    f.Set("UltimateMode", m.UltimateMode);
    f.Set("Golf2Mode", m.Golf2Mode);
    f.Set("AudiMode", m.AudiMode);
    f.Set("DezoriMode", m.DezoriMode);
    f.Set("PufoMode", m.PufoMode);
    f.Set("SaveMode", m.SaveMode);
    f.Set("KoridaMode", m.KoridaMode);
    f.Set("TrubaBendMod", m.TrubaBendMod);
    f.Set("LisanorMode", m.LisanorMode);
    p.Set("flags", std::move(f));
    // The particle set on him, and whether the burn sparks show.
    p.Set("particles", m.Particles);
    // Without the registry or the spark object the key is missing, which differs from false.
    // ActiveInHierarchy also gives false when only a parent is switched off.
    if (GameObjects* o = GameObjects::Instance.Get())
        if (o->PlayerSparkParticles) p.Set("sparks", o->PlayerSparkParticles->ActiveInHierarchy());
    return p;
}

// The run's numbers as TheGameManager holds them.
void AddRun(platform::Json& s) {
    // These keys go straight into the top level of the report, not into a section of their own.
    // Without a manager none of them appears.
    TheGameManager* gm = TheGameManager::Instance.Get();
    if (!gm) return;
    s.Set("score", gm->Score());
    s.Set("highScore", gm->HighScore);
    s.Set("money", gm->Money());
    s.Set("hp", gm->HP());
    s.Set("maxHp", gm->MaxHP);
    s.Set("power", gm->Power());
    s.Set("maxPower", gm->MaxPower);
    s.Set("extraLives", gm->GulpoExtraLives);
    s.Set("multiplier", gm->ScoreMultiplier);
    s.Set("isPlaying", gm->IsPlaying);
    s.Set("skinData", gm->SkinData);
    s.Set("lastRewardTime", gm->LastRewardRecivedTime);
}

void AddSpawner(platform::Json& s) {
    // Two lookups can fail here, the reference table and the spawner in it, and either one leaves
    // the section out.
    Reference* ref = Reference::Instance.Get();
    Spawner* sp = ref ? ref->Spawner.Get() : nullptr;
    if (!sp) return;
    platform::Json j = platform::Json::MakeObject();
    j.Set("spawnPositionX", sp->SpawnPositionX());
    j.Set("specialObjectSpawnPositionX", sp->SpecialObjectSpawnPositionX());
    j.Set("trigger", sp->Trigger());
    j.Set("canSpawnMultipleOnSameX", sp->CanSpawnMultipleOnSameX());
    s.Set("spawner", std::move(j));
}

// World objects by tag (active, not templates), tags in name order.
void AddObjectCounts(platform::Scene& scene, platform::Json& s) {
    // The map is sorted by key, which gives the tags their name order whatever order the objects
    // were made in.
    std::map<std::string, int> counts;
    // Only objects without a parent count, so a tagged root with three tagged children adds one
    // and not four. Objects already marked for destruction can still be in the scene's list and
    // are passed over. A tag with nothing to count gets no key at all.
    for (const auto& o : scene.objects())
        if (!o->tag.empty() && !o->IsBeingDestroyed() && o->ActiveInHierarchy() && !o->transform().parent())
            ++counts[o->tag];
    platform::Json j = platform::Json::MakeObject();
    for (const auto& [tag, n] : counts) j.Set(tag, n);
    s.Set("objects", std::move(j));
}

void AddScreens(platform::Json& s) {
    Reference* ref = Reference::Instance.Get();
    UIManager* ui = ref ? ref->UIManager.Get() : nullptr;
    if (!ui) return;
    platform::Json j = platform::Json::MakeObject();
    // Reads the screen's own switch, not whether its parents are on too. An empty reference counts
    // as not shown, so the five keys are there whenever the UI manager is.
    auto shown = [](const platform::Ref<platform::GameObject>& o) { return o && o->activeSelf(); };
    j.Set("menu", shown(ui->MenuUI));
    j.Set("game", shown(ui->GameUI));
    j.Set("reset", shown(ui->ResetUI));
    j.Set("pause", shown(ui->PauseUI));
    j.Set("tapToPlay", shown(ui->TapToPlayUI));
    s.Set("screens", std::move(j));
}

// The buttons whose state a run changes, every registry text, and the info message.
void AddButtonsAndTexts(platform::Json& s) {
    // Without the registry the buttons, the texts and the info message are all left out.
    GameObjects* objects = GameObjects::Instance.Get();
    if (!objects) return;
    platform::Json buttons = platform::Json::MakeObject();
    // The loop goes over pointers to the registry's slots. An empty slot, or an object without a
    // button component, is skipped; the others are listed under the object's own name with whether
    // they can be pressed.
    for (auto* slot :
         {&objects->RestartUIRewardAddButton, &objects->PauseUIHomeButton, &objects->PauseUIResetButtom})
        if (auto* b = slot->Get() ? (*slot)->GetComponent<platform::UIButton>() : nullptr)
            buttons.Set((*slot)->name, b->interactable);
    // For this button the question is whether it is shown, so it gets a fixed key of its own
    // beside the names above.
    if (objects->PauseButton) buttons.Set("PauseButtonShown", objects->PauseButton->activeSelf());
    s.Set("buttons", std::move(buttons));
    platform::Json texts = platform::Json::MakeObject();
    for (auto& [name, slot] : objects->Entries()) {
        platform::GameObject* o = slot->Get();
        if (!o) continue;
        auto* t = o->GetComponent<platform::UIText>();
        // An object without a text of its own is tried through its first child, and no deeper. A
        // button whose label is child 0 is thus listed under the button's registry name with the
        // label's words.
        if (!t && o->transform().childCount() > 0)
            if (platform::GameObject* c = o->transform().GetChild(0)) t = c->GetComponent<platform::UIText>();
        if (t) texts.Set(std::string(name), t->text);
    }
    s.Set("texts", std::move(texts));
    // The info message also gets a key at the top level, so it can be read without going through
    // the texts.
    if (auto* info = objects->InfoMessage ? objects->InfoMessage->GetComponent<platform::UIText>() : nullptr)
        s.Set("info", info->text);
}

void AddAudio(platform::Json& s) {
    Reference* ref = Reference::Instance.Get();
    AudioManager* am = ref ? ref->AudioManager.Get() : nullptr;
    if (!am) return;
    platform::Json a = platform::Json::MakeObject();
    // One object for each of the three sources, keyed by the name that State is asked with.
    for (const char* ch : {"normal", "special", "effect"}) {
        AudioManager::SourceState st = am->State(ch);
        platform::Json j = platform::Json::MakeObject();
        j.Set("clip", st.clip);
        j.Set("playing", st.playing);
        j.Set("paused", st.paused);
        j.Set("pitch", st.pitch);
        j.Set("mute", st.mute);
        a.Set(ch, std::move(j));
    }
    // Stands beside the three sources in the same object, so code that walks the keys of "audio"
    // must not take it for a fourth one.
    a.Set("whatIsPaused", am->whatIsPaused);
    s.Set("audio", std::move(a));
}

// Each element of the canvas that is drawn now, with the alpha it is drawn at (its colour's,
// times its groups', dimmed when its button cannot be pressed). A name used twice is told apart
// by its parent's.
void AddDrawnCanvas(platform::Scene& scene, platform::Json& s) {
    platform::Json ui = platform::Json::MakeObject();
    // Counts how often each bare name has come up during this visit.
    std::map<std::string, int> seen;
    platform::UIRenderer::VisitCanvas(
        scene, [&](platform::GameObject& o, const platform::UIRenderer::Placement& at) {
            // Stays null for an element with nothing to draw, which is then left out. A text that
            // is enabled and not empty is taken before an image on the same object; an empty text
            // falls through to the image.
            const platform::Color* c = nullptr;
            if (auto* t = o.GetComponent<platform::UIText>(); t && t->enabled && !t->text.empty())
                c = &t->color;
            else if (auto* i = o.GetComponent<platform::UIImage>(); i && i->enabled)
                c = &i->color;
            if (!c) return;
            std::string key = o.name;
            // The count goes up even when the name is new. With two elements called "Label", first
            // under A and then under B, the keys are "Label" and "B/Label", so the order of the
            // visit decides which one keeps the short name.
            if (seen[key]++ > 0)
                if (platform::GameObject* p = o.transform().parent()) key = p->name + "/" + o.name;
            // Drawn works out the final colour from the element's own and its placement; only the
            // alpha is kept.
            ui.Set(key, platform::UIRenderer::Drawn(*c, at).a);
        });
    s.Set("ui", std::move(ui));
}

void AddWheel(platform::Json& s) {
    Reference* ref = Reference::Instance.Get();
    SpiningManager* wheel = ref ? ref->SpiningManager.Get() : nullptr;
    if (!wheel) return;
    // The prize is decided with the press; the turning only shows it.
    platform::Json w = platform::Json::MakeObject();
    // "spinning" and "decidedPrize" are separate because the prize can already be read while the
    // wheel still turns.
    w.Set("spinning", wheel->IsSpinning);
    w.Set("decidedPrize", wheel->DecidedPrize());
    w.Set("angle", wheel->transform().localRotation());
    s.Set("wheel", std::move(w));
}

void AddLeaderboard(platform::Json& s) {
    CloudOneServices* cloud = CloudOneServices::Instance.Get();
    if (!cloud) return;
    platform::Json l = platform::Json::MakeObject();
    // The cloud object can exist without a service. Each value below then has a fallback, so the
    // keys stay and read 0, false or an empty string.
    platform::Leaderboard* service = cloud->service;
    l.Set("waiting", service ? service->waiting() : 0);
    l.Set("online", service && service->online());
    l.Set("player", service ? service->playerName() : "");
    l.Set("url", service ? service->url() : "");
    platform::Json rows = platform::Json::MakeArray();
    // An array keeps the order of the rows and lets two players with the same name both appear.
    for (const auto& r : cloud->Rows) {
        platform::Json row = platform::Json::MakeObject();
        row.Set("rank", r.rank);
        row.Set("name", r.name);
        row.Set("score", r.score);
        row.Set("mine", r.mine);
        rows.Push(std::move(row));
    }
    l.Set("rows", std::move(rows));
    LeaderboardPanel* panel = LeaderboardPanel::Instance.Get();
    // False covers three cases: no panel component, no panel object in it, or an object that is
    // switched off.
    l.Set("panel", panel && panel->Panel && panel->Panel->activeSelf());
    // Only while there is one: the board's note and a run being watched.
    if (panel && !panel->note().empty()) l.Set("note", panel->note());
    // Holds the speed of the watched run instead of a plain true; that the key is there at all
    // says that one is being watched.
    if (RunWatch::Instance && RunWatch::Instance->active()) l.Set("watching", RunWatch::Instance->speed());
    s.Set("leaderboard", std::move(l));
}

void AddErrorLines(platform::Json& s) {
    // Set even when there are no errors, so a reader finds an empty array and not a missing key.
    platform::Json log = platform::Json::MakeArray();
    for (const std::string& e : platform::Log::Errors()) log.Push(e);
    s.Set("log", std::move(log));
}

// The player's settings as saved, and whether their panel is open.
void AddSettings(platform::Json& s) {
    TheGameManager* gm = TheGameManager::Instance.Get();
    if (!gm) return;
    // The values come from the game manager and not from the settings manager, so they are
    // reported even where that one does not exist. Only "panelShown" needs it and is missing
    // without it.
    const Settings& st = gm->Settings;
    platform::Json j = platform::Json::MakeObject();
    j.Set("musicVolume", st.MusicVolume);
    j.Set("effectVolume", st.EffectVolume);
    j.Set("showSpeedometer", st.ShowSpeedometer);
    j.Set("muteEffects", st.MuteEffects);
    j.Set("fullScreen", st.FullScreen);
    if (Reference* ref = Reference::Instance.Get())
        if (SettingsManager* sm = ref->SettingsManager.Get()) j.Set("panelShown", sm->IsOpen());
    s.Set("settings", std::move(j));
}

void AddCamera(platform::Scene& scene, platform::Json& s) {
    // Only x, y and the orthographic size are written; the camera's z is not part of the report.
    platform::Camera* cam = platform::Camera::Main(scene);
    if (!cam) return;
    platform::Json c = platform::Json::MakeObject();
    platform::Vec3 p = cam->transform().position();
    c.Set("x", p.x);
    c.Set("y", p.y);
    c.Set("size", cam->orthographicSize);
    s.Set("camera", std::move(c));
}

}  // namespace

// One section after another, in the order the state line has always listed them: scripts and
// tools that read it compare whole lines.
platform::Json StateReport::Build(platform::Scene& scene) {
    platform::Json s = platform::Json::MakeObject();
    s.Set("frame", scene.frameCount());
    s.Set("timeScale", scene.timeScale);
    AddRun(s);
    // The player is looked up here, because PlayerState needs an object that exists. Without one
    // the "player" key is missing.
    if (Reference* ref = Reference::Instance.Get())
        if (PlayerMotor* m = ref->PlayerMotor.Get()) s.Set("player", PlayerState(*m));
    AddSpawner(s);
    AddObjectCounts(scene, s);
    AddScreens(s);
    AddButtonsAndTexts(s);
    AddAudio(s);
    AddDrawnCanvas(scene, s);
    AddWheel(s);
    AddLeaderboard(s);
    AddErrorLines(s);
    AddSettings(s);
    AddCamera(scene, s);
    AddTransitionAndServices(scene, s);
    return s;
}

// The opening transition, the adverts and the reminders.
void StateReport::AddTransitionAndServices(platform::Scene& scene, platform::Json& s) {
    // The transition is found by its object's name, so the section disappears when that object is
    // gone or does not carry the component.
    if (platform::GameObject* o = scene.FindByName(GameScene::kTransitionObject))
        if (auto* t = o->GetComponent<GulpoTransition>()) {
            static const char* const kPhases[] = {"idle", "building", "scattering", "done"};
            platform::Json j = platform::Json::MakeObject();
            // The phase's number is the index into the names above, so their order must match the
            // enum's. A phase added to the enum needs its name added at the same place, or the
            // index would run past the four entries.
            j.Set("phase", kPhases[int(t->phase())]);
            j.Set("spawnCount", t->spawnCount);
            j.Set("figuresAlive", t->FiguresAlive());
            j.Set("skipped", t->skipped());
            s.Set("transition", std::move(j));
        }
    if (Reference* ref = Reference::Instance.Get())
        if (AdManager* ads = ref->AdManager.Get()) {
            platform::Json j = platform::Json::MakeObject();
            j.Set("gameId", ads->gameId());
            // The service may be of another kind or not set. The cast then gives null, "showing"
            // is false and the details below are left out.
            auto* house = dynamic_cast<platform::HouseAdverts*>(ads->Service.Get());
            j.Set("showing", house && house->IsShowing());
            if (house && house->IsShowing()) {
                // Written only while an advert is showing, so a reader should look at "showing"
                // before it asks for these three.
                j.Set("placement", house->placement());
                j.Set("secondsLeft", house->secondsLeft());
                j.Set("poster", house->posterName());
            }
            s.Set("advert", std::move(j));
        }
    if (NotificationManager* n = GameScene::Notifier(scene)) {
        platform::Notifications& service = n->Service();
        platform::Json j = platform::Json::MakeObject();
        j.Set("lastId", n->lastId());
        // The status is written as the enum's number, so changing the order of its values would
        // change the meaning of the report.
        j.Set("status", int(service.CheckStatus(n->lastId())));
        platform::Json list = platform::Json::MakeArray();
        // Each known reminder is listed with its own status, asked for at this moment, so the last
        // one's can appear both here and above.
        for (int id : service.Known()) {
            platform::Json r = platform::Json::MakeObject();
            r.Set("id", id);
            r.Set("status", int(service.CheckStatus(id)));
            list.Push(std::move(r));
        }
        j.Set("reminders", std::move(list));
        s.Set("notifications", std::move(j));
    }
}

}  // namespace gulpo
