#include "events/Trigger.hpp"

#include "core/Reference.hpp"
#include "events/Event.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "player/PlayerMotor.hpp"

namespace gulpo {

void Trigger::OnTriggerEnter(platform::GameObject& other) {
    const std::string& own = gameObject().tag;
    const std::string& col = other.tag;
    Event& e = *Reference::Instance->Event;
    auto* look = gameObject().GetComponent<platform::SpriteRenderer>();
    const std::string sprite = look ? look->spriteName() : std::string();
    const bool player = col == "Player";
    bool remove = true;
    if (own == "GoodFood" && (player || col == "Weapon")) {
        e.GoodFoodOnTriggerEnter(sprite, col);
    } else if (own == "BadFood" && (player || col == "Weapon")) {
        e.BadFoodOnTriggerEnter(sprite);
    } else if (!player) {
        return;
    } else if (own == "Protein") {
        if (!Reference::Instance->PlayerMotor->UltimateMode) e.ProteinOnTriggerEnter();
    } else if (own == "Golf2") {
        if (!Reference::Instance->PlayerMotor->UltimateMode) e.Golf2OnTriggerEnter();
    } else if (own == "Audi") {
        if (!Reference::Instance->PlayerMotor->UltimateMode) e.AudiOnTriggerEnter();
    } else if (own == "Money") {
        e.MoneyOnTriggerEnter(sprite);
    } else if (own == "Tarmun") {
        e.TarmunOnTriggerEnter();
    } else if (own == "GulpoCurrency") {
        e.GulpoCurrencyOnTriggerEnter();
    } else if (own == "PoliceTape") {
        e.PoliceTapeOnTriggerEnter();
        remove = false;
    } else if (own == "RaceCarTape") {
        e.RaceCarTapeOnTriggerEnter();
        remove = false;
    } else if (own == "Magnet") {
        e.MagnetOnTriggerEnter();
    } else if (own == "Lada") {
        e.LadaOnTriggerEnter();
    } else if (own == "Pufo") {
        e.PufoOnTriggerEnter();
    } else if (own == "Police") {
        e.PoliceOnTriggerEnter();
    } else if (own == "Hodza") {
        e.GulpoHodzaOnTriggerEnter();
    } else if (own == "Kamion") {
        e.KamionOnTriggerEnter();
    } else if (own == "Lisanor") {
        e.LisanorOnTriggerEnter();
    } else if (own == "Korida") {
        e.KoridaOnTriggerEnter();
    } else if (own == "GulpoSlowDown") {
        e.GulpoSlowDownOnTriggerEnter();
    } else if (own == "GulpoBMW") {
        e.GulpoBMWOnTriggerEnter();
    } else {
        return;
    }
    if (remove) scene().Destroy(gameObject());
}

}  // namespace gulpo
