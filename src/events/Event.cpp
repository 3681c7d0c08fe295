#include "events/Event.hpp"

#include "cues/AudioManager.hpp"
#include "events/EventContext.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/WeaponShooter.hpp"
#include "state/Resources.hpp"

// Event's lifecycle and its shared state. The handlers live by concern beside this file:
// EventBars (the per-frame checks), EventFood (food, money, the pig's poison), EventScore (the
// extra points and their floating texts), EventEncounters (the encounters and the modes they
// begin) and EventTimedEnds (the sequences that end those modes).

namespace gulpo {

using namespace event_context;

void Event::Start() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    ChangeTheBackground();
}

void Event::Update() {
    UpdateHpBar();
    UpdateBlurEffect();
    UpdateUltimateBar();
    AlertWhenSurpasingNewHighscore();
}

void Event::EndTimedEffects() {
    ++effectRound;
    moneyRainSpawnCount = 0;
    slowDebt = 0;
    slowDowns = 0;
    // A slow-down's pitch must not reach the menu music.
    Managers().AudioManager->SetPitch("all", 1);
    pigPoisonTime = 0;
    GameObjects::Instance->GameUIToxicFlashing->SetActive(false);
    PlayerMotor& player = *Managers().PlayerMotor;
    if (auto* shooter = player.gameObject().GetComponent<WeaponShooter>())
        player.gameObject().RemoveComponent(*shooter);
    player.ProteinMode = player.UltimateMode = player.Golf2Mode = player.AudiMode = player.PufoMode = false;
}

void Event::ChangeTheBackground() {
    const Resources& r = *Resources::Instance;
    if (r.BackgroundSprites.empty()) return;
    platform::SpriteRef pick =
        r.BackgroundSprites[size_t(scene().random().Index(int(r.BackgroundSprites.size())))];
    r.BackgroundPrafab->GetComponent<platform::SpriteRenderer>()->sprite = pick;
    GameObjects::Instance->FirstBackground->GetComponent<platform::SpriteRenderer>()->sprite = pick;
}

}  // namespace gulpo
