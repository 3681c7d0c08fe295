#include "wiring/WorldTemplates.hpp"

#include "events/Trigger.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "presentation/MagnetAttractor.hpp"
#include "presentation/MoneyMotor.hpp"
#include "state/Resources.hpp"
#include "wiring/AnimationStates.hpp"

namespace gulpo {
namespace {

platform::GameObject& Template(platform::Scene& scene, const char* name, const char* tag) {
    platform::GameObject& o = scene.CreateObject(name);
    o.tag = tag;
    o.parkable = true;  // copies left far behind cost nothing until a clean-up takes them
    o.SetActive(false);
    return o;
}

// A pickup: a sprite and a trigger area a little smaller than the sprite, so grazing it by a
// few pixels does not count.
platform::GameObject& Pickup(platform::Scene& scene, platform::SpriteLibrary& sprites, const char* name,
                             const char* tag, const char* sprite, int order) {
    platform::GameObject& o = Template(scene, name, tag);
    auto& look = o.AddComponent<platform::SpriteRenderer>();
    look.sprite = sprites.Get(sprite);
    look.sortingOrder = order;
    auto& area = o.AddComponent<platform::Collider2D>();
    area.isTrigger = true;
    area.size = look.sprite->size * 0.8f;
    o.AddComponent<Trigger>();
    return o;
}

}  // namespace

void WorldTemplates::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, Resources& r) {
    const int food = kFoodOrder, enc = kEncounterOrder;
    r.GoodFoodPrefab = Pickup(scene, sprites, "GoodFood", "GoodFood", "baklava", food).ref();
    r.GoodFoodPrefab->AddComponent<MagnetAttractor>();
    r.BadFoodPrefab = Pickup(scene, sprites, "BadFood", "BadFood", "piva1", food).ref();
    r.MoneyPrefab = Pickup(scene, sprites, "Money", "Money", "10KM1", enc).ref();
    // Only the money rain switches the glide on.
    r.MoneyPrefab->AddComponent<MoneyMotor>().enabled = false;

    struct Encounter {
        platform::Ref<platform::GameObject>* slot;
        const char* name;
        const char* tag;
        const char* sprite;
    } encounters[] = {
        {&r.ProteinPrefab, "Protein", "Protein", "EncounterProtein"},
        {&r.Golf2Prefab, "Golf2", "Golf2", "EncounterGolf2"},
        {&r.AudiPrefab, "Audi", "Audi", "EncounterAudi"},
        {&r.LadaPrefab, "Lada", "Lada", "EncounterLada"},
        {&r.PufoPrefab, "Pufo", "Pufo", "EncounterPufo"},
        {&r.PolicePrefab, "Police", "Police", "EncounterPolice"},
        {&r.GulpoHodza, "Hodza", "Hodza", "EncounterHodza"},
        {&r.TarmunPrefab, "Tarmun", "Tarmun", "EncounterTarmun"},
        {&r.GulpoCurrencyPrefab, "GulpoCurrency", "GulpoCurrency", "EncounterCurrency"},
        {&r.GulpoMagnetPrefab, "Magnet", "Magnet", "EncounterMagnet"},
        {&r.GulpoKamion, "Kamion", "Kamion", "EncounterKamion"},
        {&r.Lisanor, "Lisanor", "Lisanor", "EncounterLisanor"},
        {&r.GulpoKorida, "Korida", "Korida", "Korida1"},
        {&r.GulpoSlowDown, "GulpoSlowDown", "GulpoSlowDown", "EncounterSlowDown"},
        {&r.GulpoBMW, "GulpoBMW", "GulpoBMW", "EncounterBMW"},
    };
    for (const Encounter& e : encounters)
        *e.slot = Pickup(scene, sprites, e.name, e.tag, e.sprite, enc).ref();

    platform::GameObject& tile = Template(scene, "Background", "Background");
    auto& look = tile.AddComponent<platform::SpriteRenderer>();
    look.sprite = sprites.Get("background1");
    look.sortingOrder = kBackgroundOrder;
    r.BackgroundPrafab = tile.ref();

    // One figure of the opening transition: no collider, and no gravity until the scatter sets it
    // going. Its mass makes the scatter's push of up to 5500 N (one physics step) a throw of about
    // 14 units a second, off the screen within the second before the figures are removed.
    platform::GameObject& figure = Template(scene, "GulpoTransitionFigure", "");
    auto& figureLook = figure.AddComponent<platform::SpriteRenderer>();
    figureLook.sprite = sprites.Get("GulpoTransition");
    figureLook.sortingOrder = kTransitionOrder;
    auto& body = figure.AddComponent<platform::Rigidbody2D>();
    body.mass = 8;
    body.SetGravityScale(0);
    AnimationStates::Add(figure, {"GulpoTransitionAnimation"});
    r.GulpoTransitionPrefab = figure.ref();
}

}  // namespace gulpo
