/*
 * Turns a contact with this object into a call on the shared Event object. The object's own tag
 * selects a row in a constant table, and the row says which handler runs, whether a thrown weapon
 * counts as well as the player, whether UltimateMode mutes the effect, and whether the object goes
 * afterwards. A contact that finds no row, or that comes from the wrong toucher, ends before any
 * handler or removal. A new kind of pick-up therefore needs a table row and a handler in Event.
 */
#include "events/Trigger.hpp"

#include <string>
#include <string_view>

#include "events/Event.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"

namespace gulpo {

namespace {

// What the touched object's handler is told: the sprite it shows and the tag of what touched it.
struct Contact {
    // Both members only refer to strings held elsewhere, this one to a local of OnTriggerEnter, so
    // a Contact must not be kept after the handler returns.
    const std::string& sprite;
    const std::string& col;
};

struct TriggerRow {
    std::string_view tag;
    // A plain function pointer is enough because the lambdas in the table capture nothing; this
    // also lets the table be constexpr.
    void (*handler)(Event&, const Contact&);
    // A thrown weapon eats food too; everything else answers only the player.
    bool weaponToo = false;
    // In the ultimate power mode the pick-up is taken without its effect.
    bool guardedByPower = false;
    bool removes = true;
};

// The search takes the first matching tag, so a second row with the same tag would not be reached.
// Fields left out keep the defaults: player only, not guarded, removed.
constexpr TriggerRow kTriggers[] = {
    {.tag = "GoodFood",
     .handler = [](Event& e, const Contact& c) { e.GoodFoodOnTriggerEnter(c.sprite, c.col); },
     .weaponToo = true},
    {.tag = "BadFood",
     .handler = [](Event& e, const Contact& c) { e.BadFoodOnTriggerEnter(c.sprite); },
     .weaponToo = true},
    {.tag = "Protein",
     .handler = [](Event& e, const Contact&) { e.ProteinOnTriggerEnter(); },
     .guardedByPower = true},
    {.tag = "Golf2",
     .handler = [](Event& e, const Contact&) { e.Golf2OnTriggerEnter(); },
     .guardedByPower = true},
    {.tag = "Audi",
     .handler = [](Event& e, const Contact&) { e.AudiOnTriggerEnter(); },
     .guardedByPower = true},
    {.tag = "Money", .handler = [](Event& e, const Contact& c) { e.MoneyOnTriggerEnter(c.sprite); }},
    {.tag = "Tarmun", .handler = [](Event& e, const Contact&) { e.TarmunOnTriggerEnter(); }},
    {.tag = "GulpoCurrency", .handler = [](Event& e, const Contact&) { e.GulpoCurrencyOnTriggerEnter(); }},
    // The tapes stay: a run can cross them more than once.
    {.tag = "PoliceTape",
     .handler = [](Event& e, const Contact&) { e.PoliceTapeOnTriggerEnter(); },
     .removes = false},
    {.tag = "RaceCarTape",
     .handler = [](Event& e, const Contact&) { e.RaceCarTapeOnTriggerEnter(); },
     .removes = false},
    {.tag = "Magnet", .handler = [](Event& e, const Contact&) { e.MagnetOnTriggerEnter(); }},
    {.tag = "Lada", .handler = [](Event& e, const Contact&) { e.LadaOnTriggerEnter(); }},
    {.tag = "Pufo", .handler = [](Event& e, const Contact&) { e.PufoOnTriggerEnter(); }},
    {.tag = "Police", .handler = [](Event& e, const Contact&) { e.PoliceOnTriggerEnter(); }},
    {.tag = "Hodza", .handler = [](Event& e, const Contact&) { e.GulpoHodzaOnTriggerEnter(); }},
    {.tag = "Kamion", .handler = [](Event& e, const Contact&) { e.KamionOnTriggerEnter(); }},
    {.tag = "Lisanor", .handler = [](Event& e, const Contact&) { e.LisanorOnTriggerEnter(); }},
    {.tag = "Korida", .handler = [](Event& e, const Contact&) { e.KoridaOnTriggerEnter(); }},
    {.tag = "GulpoSlowDown", .handler = [](Event& e, const Contact&) { e.GulpoSlowDownOnTriggerEnter(); }},
    {.tag = "GulpoBMW", .handler = [](Event& e, const Contact&) { e.GulpoBMWOnTriggerEnter(); }},
};

}  // namespace

void Trigger::OnTriggerEnter(platform::GameObject& other) {
    const std::string& own = gameObject().tag;
    const std::string& col = other.tag;
    Event& e = *Reference::Instance->Event;
    auto* look = gameObject().GetComponent<platform::SpriteRenderer>();
    // An object without a sprite renderer still reaches its handler, with an empty sprite name.
    const std::string sprite = look ? look->spriteName() : std::string();
    const TriggerRow* row = nullptr;
    for (const TriggerRow& r : kTriggers)
        if (r.tag == own) {
            row = &r;
            break;
        }
    if (!row) return;
    // A "Weapon" contact passes here for GoodFood but returns for Money, which then also stays in
    // the scene.
    if (col != "Player" && !(row->weaponToo && col == "Weapon")) return;
    if (!row->guardedByPower || !Reference::Instance->PlayerMotor->UltimateMode)
        row->handler(e, {sprite, col});
    // Removal does not depend on the handler having run: in UltimateMode a Protein skips its
    // handler and is still destroyed.
    if (row->removes) scene().Destroy(gameObject());
}

}  // namespace gulpo
