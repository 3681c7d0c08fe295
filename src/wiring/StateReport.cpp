/*
 * Takes a snapshot of the running game as one ordered JSON object and prints JSON values as a
 * single line of text. Build starts with an empty object and passes it through a chain of Add
 * functions, which read the scene, the singletons and the managers held by Reference; a section
 * whose manager is absent is left out. Values enter through Set, so floats keep their own digits.
 * Line gives the finished object to Print, which walks it recursively and sends keys and strings
 * through Quote. Insertion order is output order, so moving a Set call changes the line.
 */
#include "wiring/StateReport.hpp"

#include <cmath>
#include <map>
#include <type_traits>

#include "cues/AudioManager.hpp"
#include "meta/AdManager.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/NotificationManager.hpp"
#include "meta/SpiningManager.hpp"
#include "platform/core/FloatChars.hpp"
#include "platform/core/JsonFloat.hpp"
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
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/RunWatch.hpp"
#include "world/Spawner.hpp"

namespace gulpo {
namespace {

using Json = nlohmann::ordered_json;

// A float goes in with its own digits (JsonFloat), anything else as it is; a key set again keeps
// its place.
template <class T>
void Set(Json& j, const std::string& key, T&& v) {
    // For an lvalue argument T is deduced as a reference, so decay_t is needed to recognise a
    // float field. Without it the float would be widened to double, and 0.1f would print as
    // 0.10000000149011612.
    if constexpr (std::is_same_v<std::decay_t<T>, float>)
        j[key] = platform::JsonFloat::Of(v);
    else
        j[key] = std::forward<T>(v);
}

// Appends without Set's float handling; the callers here push only objects and strings. A bare
// float pushed this way would be widened to double.
template <class T>
void Push(Json& j, T&& v) {
    j.push_back(std::forward<T>(v));
}

// Appends s as a JSON string. Bytes from 0x80 up pass through untouched, so UTF-8 text stays
// readable and a malformed sequence is copied on, where the library's dump would by default throw.
void Quote(std::string_view s, std::string& out) {
    out += '"';
    // Unsigned matters here: with a signed char a UTF-8 byte such as 0xC5 would be negative, pass
    // the test for control characters below and index kHex out of range.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    static const char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}

// Appends j to out and calls itself for nested values, so one buffer collects the whole text. The
// value's type picks the format.
void Print(const Json& j, std::string& out) {
    switch (j.type()) {
        case Json::value_t::boolean:
            out += j.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            out += std::to_string(j.get<int64_t>());
            break;
        // Kept apart from signed integers because a value above the int64_t maximum would come out
        // negative if read as int64_t.
        case Json::value_t::number_unsigned:
            out += std::to_string(j.get<uint64_t>());
            break;
        case Json::value_t::number_float: {
            double d = j.get<double>();
            // JSON has no spelling for NaN or infinity; null keeps the line parseable.
            if (!std::isfinite(d)) {
                out += "null";
                break;
            }
            // The digits are appended straight from the buffer, so no terminating zero is needed.
            char buf[64];
            out.append(buf, platform::FloatChars::Format(buf, buf + sizeof buf, d));
            break;
        }
        case Json::value_t::string:
            Quote(j.get_ref<const std::string&>(), out);
            break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            // The separator goes in front of every element but the first, so an empty array prints
            // as [] and there is no trailing comma.
            for (const Json& v : j) {
                if (!first) out += ", ";
                first = false;
                Print(v, out);
            }
            out += ']';
            break;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, v] : j.items()) {
                if (!first) out += ", ";
                first = false;
                Quote(key, out);
                out += ": ";
                Print(v, out);
            }
            out += '}';
            break;
        }
        // A JSON null ends up here, as would the library's binary and discarded types.
        default:
            out += "null";
    }
}

// The registry name of a sprite: an entry such as "AudiSprite" or a list element such as
// "GulpoSkinSprites[4]"; else the asset name.
std::string RegistryName(const platform::SpriteRef& sprite) {
    if (!sprite) return "";
    // A linear search in which the first match wins: single entries are tried before lists, so a
    // sprite registered in both is reported under its entry name.
    if (Resources* r = Resources::Instance.Get()) {
        for (auto& [name, slot] : r->Sprites())
            if (*slot == sprite) return std::string(name);
        for (auto& [name, list] : r->SpriteLists())
            for (size_t i = 0; i < list->size(); ++i)
                if ((*list)[i] == sprite) return std::string(name) + "[" + std::to_string(i) + "]";
    }
    // Reached when there is no registry or the sprite is not in it.
    return sprite->name;
}

Json Vec(platform::Vec3 v) {
    Json j = Json::object();
    Set(j, "x", v.x);
    Set(j, "y", v.y);
    Set(j, "z", v.z);
    return j;
}

// Gathers the player's place, look, motion and mode flags. The sprite key is present even without
// a renderer, as an empty string, while the keys that depend on other optional parts are left out.
Json PlayerState(PlayerMotor& m) {
    Json p = Json::object();
    const platform::Transform& t = m.transform();
    platform::Vec3 pos = t.position();
    Set(p, "x", pos.x);
    Set(p, "y", pos.y);
    Set(p, "rotation", t.rotation());
    Set(p, "mode", m.GetMode());
    Set(p, "speed", m.GetSpeed());
    Set(p, "scale", Vec(t.localScale()));
    auto* look = m.gameObject().GetComponent<platform::SpriteRenderer>();
    Set(p, "sprite", look ? RegistryName(look->sprite) : "");
    // Without a body, vx and vy are missing rather than zero, so a reader can tell "no body" from
    // "standing still".
    if (auto* rb = m.gameObject().GetComponent<platform::Rigidbody2D>()) {
        Set(p, "vx", rb->velocity().x);
        Set(p, "vy", rb->velocity().y);
    }
    Set(p, "forceUp", m.ForceUp());
    Set(p, "forceDown", m.ForceDown());
    Json f = Json::object();
    Set(f, "ProteinMode", m.ProteinMode);
    Set(f, "UltimateMode", m.UltimateMode);
    Set(f, "Golf2Mode", m.Golf2Mode);
    Set(f, "AudiMode", m.AudiMode);
    Set(f, "DezoriMode", m.DezoriMode);
    Set(f, "PufoMode", m.PufoMode);
    Set(f, "SaveMode", m.SaveMode);
    Set(f, "KoridaMode", m.KoridaMode);
    Set(f, "TrubaBendMod", m.TrubaBendMod);
    Set(f, "LisanorMode", m.LisanorMode);
    Set(p, "flags", std::move(f));
    // The particle set on him, and whether the burn sparks show.
    Set(p, "particles", m.Particles);
    if (GameObjects* o = GameObjects::Instance.Get())
        if (o->PlayerSparkParticles) Set(p, "sparks", o->PlayerSparkParticles->ActiveInHierarchy());
    return p;
}

// The run's numbers as TheGameManager holds them.
void AddRun(Json& s) {
    // These keys go straight into the top-level object, not into a section of their own, so the
    // names of later sections must not repeat them. Without a manager they are all absent.
    TheGameManager* gm = TheGameManager::Instance.Get();
    if (!gm) return;
    Set(s, "score", gm->Score());
    Set(s, "highScore", gm->HighScore);
    Set(s, "money", gm->Money());
    Set(s, "hp", gm->HP());
    Set(s, "maxHp", gm->MaxHP);
    Set(s, "power", gm->Power());
    Set(s, "maxPower", gm->MaxPower);
    Set(s, "extraLives", gm->GulpoExtraLives);
    Set(s, "multiplier", gm->ScoreMultiplier);
    Set(s, "isPlaying", gm->IsPlaying);
    Set(s, "skinData", gm->SkinData);
    Set(s, "lastRewardTime", gm->LastRewardRecivedTime);
}

// The section needs both Reference and its Spawner; if either is missing, nothing is added.
void AddSpawner(Json& s) {
    Reference* ref = Reference::Instance.Get();
    Spawner* sp = ref ? ref->Spawner.Get() : nullptr;
    if (!sp) return;
    Json j = Json::object();
    Set(j, "spawnPositionX", sp->SpawnPositionX());
    Set(j, "specialObjectSpawnPositionX", sp->SpecialObjectSpawnPositionX());
    Set(j, "trigger", sp->Trigger());
    Set(j, "canSpawnMultipleOnSameX", sp->CanSpawnMultipleOnSameX());
    Set(s, "spawner", std::move(j));
}

// World objects by tag (active, not templates), tags in name order.
void AddObjectCounts(platform::Scene& scene, Json& s) {
    // The sorted map makes the key order independent of the order of objects in the scene. Only
    // root objects count, so a tagged child adds nothing, and the world templates drop out because
    // they are kept inactive. Two active Money roots and one inactive give "Money": 2.
    std::map<std::string, int> counts;
    for (const auto& o : scene.objects())
        if (!o->tag.empty() && !o->IsBeingDestroyed() && o->ActiveInHierarchy() && !o->transform().parent())
            ++counts[o->tag];
    Json j = Json::object();
    for (const auto& [tag, n] : counts) Set(j, tag, n);
    Set(s, "objects", std::move(j));
}

void AddScreens(Json& s) {
    Reference* ref = Reference::Instance.Get();
    UIManager* ui = ref ? ref->UIManager.Get() : nullptr;
    if (!ui) return;
    Json j = Json::object();
    // Reads the screen's own switch, not its parents', so a screen switched on under an inactive
    // parent still counts as shown. An unset reference counts as not shown.
    auto shown = [](const platform::Ref<platform::GameObject>& o) { return o && o->activeSelf(); };
    Set(j, "menu", shown(ui->MenuUI));
    Set(j, "game", shown(ui->GameUI));
    Set(j, "reset", shown(ui->ResetUI));
    Set(j, "pause", shown(ui->PauseUI));
    Set(j, "tapToPlay", shown(ui->TapToPlayUI));
    Set(s, "screens", std::move(j));
}

// The buttons whose state a run changes, every registry text, and the info message.
void AddButtonsAndTexts(Json& s) {
    GameObjects* objects = GameObjects::Instance.Get();
    if (!objects) return;
    // Keyed by the object's own name, with the value telling whether it can be pressed. A slot
    // that is empty or has no UIButton gets no key.
    Json buttons = Json::object();
    for (auto* slot :
         {&objects->RestartUIRewardAddButton, &objects->PauseUIHomeButton, &objects->PauseUIResetButtom})
        if (auto* b = slot->Get() ? (*slot)->GetComponent<platform::UIButton>() : nullptr)
            Set(buttons, (*slot)->name, b->interactable);
    // Under a fixed key, and telling visibility, unlike the entries above, which tell whether a
    // button can be pressed.
    if (objects->PauseButton) Set(buttons, "PauseButtonShown", objects->PauseButton->activeSelf());
    Set(s, "buttons", std::move(buttons));
    Json texts = Json::object();
    // The text is looked for on the object itself, then on its first child only, as with a button
    // that carries its label below it. Inactive objects are included, so a text can be listed
    // while it is not on screen.
    for (auto& [name, slot] : objects->Entries()) {
        platform::GameObject* o = slot->Get();
        if (!o) continue;
        auto* t = o->GetComponent<platform::UIText>();
        if (!t && o->transform().childCount() > 0)
            if (platform::GameObject* c = o->transform().GetChild(0)) t = c->GetComponent<platform::UIText>();
        if (t) Set(texts, std::string(name), t->text);
    }
    Set(s, "texts", std::move(texts));
    if (auto* info = objects->InfoMessage ? objects->InfoMessage->GetComponent<platform::UIText>() : nullptr)
        Set(s, "info", info->text);
}

void AddAudio(Json& s) {
    Reference* ref = Reference::Instance.Get();
    AudioManager* am = ref ? ref->AudioManager.Get() : nullptr;
    if (!am) return;
    Json a = Json::object();
    // The channel name serves both as the argument to State and as the key of its section.
    for (const char* ch : {"normal", "special", "effect"}) {
        AudioManager::SourceState st = am->State(ch);
        Json j = Json::object();
        Set(j, "clip", st.clip);
        Set(j, "playing", st.playing);
        Set(j, "paused", st.paused);
        Set(j, "pitch", st.pitch);
        Set(j, "mute", st.mute);
        Set(a, ch, std::move(j));
    }
    Set(a, "whatIsPaused", am->whatIsPaused);
    Set(s, "audio", std::move(a));
}

// Each element of the canvas that is drawn now, with the alpha it is drawn at (its colour's,
// times its groups', dimmed when its button cannot be pressed). A name used twice is told apart
// by its parent's.
void AddDrawnCanvas(platform::Scene& scene, Json& s) {
    Json ui = Json::object();
    std::map<std::string, int> seen;
    platform::UIRenderer::VisitCanvas(
        scene, [&](platform::GameObject& o, const platform::UIRenderer::Placement& at) {
            // Text is preferred over an image on the same object. A disabled or empty text falls
            // through to the image, and an object with neither gets no entry.
            const platform::Color* c = nullptr;
            if (auto* t = o.GetComponent<platform::UIText>(); t && t->enabled && !t->text.empty())
                c = &t->color;
            else if (auto* i = o.GetComponent<platform::UIImage>(); i && i->enabled)
                c = &i->color;
            if (!c) return;
            std::string key = o.name;
            // Counted by bare name: the first "Label" keeps that key, and a second one under
            // "Shop" becomes "Shop/Label". Keys stay distinct only while the parents' names
            // differ, since setting a key again replaces its value.
            if (seen[key]++ > 0)
                if (platform::GameObject* p = o.transform().parent()) key = p->name + "/" + o.name;
            Set(ui, key, platform::UIRenderer::Drawn(*c, at).a);
        });
    Set(s, "ui", std::move(ui));
}

void AddWheel(Json& s) {
    Reference* ref = Reference::Instance.Get();
    SpiningManager* wheel = ref ? ref->SpiningManager.Get() : nullptr;
    if (!wheel) return;
    // The prize is decided with the press; the turning only shows it.
    Json w = Json::object();
    Set(w, "spinning", wheel->IsSpinning);
    Set(w, "decidedPrize", wheel->DecidedPrize());
    Set(w, "angle", wheel->transform().localRotation());
    Set(s, "wheel", std::move(w));
}

void AddLeaderboard(Json& s) {
    CloudOneServices* cloud = CloudOneServices::Instance.Get();
    if (!cloud) return;
    Json l = Json::object();
    // The service may be null; the fallbacks below keep the same keys in the section either way.
    platform::Leaderboard* service = cloud->service;
    Set(l, "waiting", service ? service->waiting() : 0);
    Set(l, "online", service && service->online());
    Set(l, "player", service ? service->playerName() : "");
    Set(l, "url", service ? service->url() : "");
    Json rows = Json::array();
    // The rows come from CloudOneServices itself, so they are listed whether or not a service is
    // set.
    for (const auto& r : cloud->Rows) {
        Json row = Json::object();
        Set(row, "rank", r.rank);
        Set(row, "name", r.name);
        Set(row, "score", r.score);
        Set(row, "mine", r.mine);
        Push(rows, std::move(row));
    }
    Set(l, "rows", std::move(rows));
    LeaderboardPanel* panel = LeaderboardPanel::Instance.Get();
    Set(l, "panel", panel && panel->Panel && panel->Panel->activeSelf());
    // Only while there is one: the board's note and a run being watched.
    if (panel && !panel->note().empty()) Set(l, "note", panel->note());
    // The value is the number of frames run per shown frame, so 2 means double speed. The key's
    // presence is what marks a watched run; while the record is still loading, active() is false
    // and the key is absent.
    if (RunWatch::Instance && RunWatch::Instance->active()) Set(l, "watching", RunWatch::Instance->speed());
    Set(s, "leaderboard", std::move(l));
}

// The log key is set even when there are no errors, as an empty array.
void AddErrorLines(Json& s) {
    Json log = Json::array();
    for (const std::string& e : platform::Log::Errors()) Push(log, e);
    Set(s, "log", std::move(log));
}

// The player's settings as saved, and whether their panel is open.
void AddSettings(Json& s) {
    TheGameManager* gm = TheGameManager::Instance.Get();
    if (!gm) return;
    const Settings& st = gm->Settings;
    Json j = Json::object();
    Set(j, "musicVolume", st.MusicVolume);
    Set(j, "effectVolume", st.EffectVolume);
    Set(j, "showSpeedometer", st.ShowSpeedometer);
    Set(j, "muteEffects", st.MuteEffects);
    Set(j, "fullScreen", st.FullScreen);
    if (Reference* ref = Reference::Instance.Get())
        if (SettingsManager* sm = ref->SettingsManager.Get()) Set(j, "panelShown", sm->IsOpen());
    Set(s, "settings", std::move(j));
}

void AddCamera(platform::Scene& scene, Json& s) {
    platform::Camera* cam = platform::Camera::Main(scene);
    // Without a main camera the whole section is absent.
    if (!cam) return;
    Json c = Json::object();
    platform::Vec3 p = cam->transform().position();
    Set(c, "x", p.x);
    Set(c, "y", p.y);
    Set(c, "size", cam->orthographicSize);
    Set(s, "camera", std::move(c));
}

}  // namespace

// The layout the state line has always had, which nlohmann-json's own dump does not give: ", "
// and ": " between items, floats in their shortest form (1, not 1.0), text escaped byte by byte.
std::string StateReport::Line(const Json& j) {
    // Line breaks inside strings are escaped by Quote and Print adds none of its own, so the
    // result is one line whatever the value holds.
    std::string out;
    Print(j, out);
    return out;
}

// One section after another, in the order the state line has always listed them: scripts and
// tools that read it compare whole lines.
Json StateReport::Build(platform::Scene& scene) {
    Json s = Json::object();
    Set(s, "frame", scene.frameCount());
    Set(s, "timeScale", scene.timeScale);
    AddRun(s);
    // The player goes in between the run's numbers and the spawner; the key is absent while there
    // is no PlayerMotor.
    if (Reference* ref = Reference::Instance.Get())
        if (PlayerMotor* m = ref->PlayerMotor.Get()) Set(s, "player", PlayerState(*m));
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
void StateReport::AddTransitionAndServices(platform::Scene& scene, Json& s) {
    if (platform::GameObject* o = scene.FindByName(GameScene::kTransitionObject))
        if (auto* t = o->GetComponent<GulpoTransition>()) {
            // Indexed by the numeric value of phase(), so the names must follow the order of that
            // enum and cover all its values; a new phase needs its name here too.
            static const char* const kPhases[] = {"idle", "building", "scattering", "done"};
            Json j = Json::object();
            Set(j, "phase", kPhases[int(t->phase())]);
            Set(j, "spawnCount", t->spawnCount);
            Set(j, "figuresAlive", t->FiguresAlive());
            Set(j, "skipped", t->skipped());
            Set(s, "transition", std::move(j));
        }
    if (Reference* ref = Reference::Instance.Get())
        if (AdManager* ads = ref->AdManager.Get()) {
            Json j = Json::object();
            Set(j, "gameId", ads->gameId());
            // Only HouseAdverts offers the details below. With another service, or none, the cast
            // gives null and showing is false.
            auto* house = dynamic_cast<platform::HouseAdverts*>(ads->Service.Get());
            Set(j, "showing", house && house->IsShowing());
            // Placement, remaining seconds and poster are present only while an advert is up.
            if (house && house->IsShowing()) {
                Set(j, "placement", house->placement());
                Set(j, "secondsLeft", house->secondsLeft());
                Set(j, "poster", house->posterName());
            }
            Set(s, "advert", std::move(j));
        }
    if (NotificationManager* n = GameScene::Notifier(scene)) {
        platform::Notifications& service = n->Service();
        Json j = Json::object();
        Set(j, "lastId", n->lastId());
        // Statuses are written as the enum's integer value, so renumbering that enum would change
        // the output.
        Set(j, "status", int(service.CheckStatus(n->lastId())));
        Json list = Json::array();
        for (int id : service.Known()) {
            Json r = Json::object();
            Set(r, "id", id);
            Set(r, "status", int(service.CheckStatus(id)));
            Push(list, std::move(r));
        }
        Set(j, "reminders", std::move(list));
        Set(s, "notifications", std::move(j));
    }
}

}  // namespace gulpo
