/*
 * Four checks that turn the player's and the game's current state into screen cues, read afresh on
 * each call. They keep no state of their own: what they switch on or off lives in the shared UI
 * objects. The power bar check also changes the game, since a full bar starts the power mode and
 * is then emptied.
 */
#include "cues/AnimationPlayer.hpp"
#include "events/Event.hpp"
#include "events/EventContext.hpp"
#include "platform/animation/Animator.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/TheGameManager.hpp"

// The four per-frame checks: the HP bar's low-HP pulse, the drunk blur, the power bar (and the
// power mode it starts when full) and the marker ahead of the high score.

namespace gulpo {

using namespace event_context;

void Event::UpdateHpBar() {
    PlayerMotor& player = *Managers().PlayerMotor;
    if (player.IsDrunk() && !player.IsToucingBorder("both"))
        GameObjects::Instance->HPBar->Require<platform::Animator>().Play("HpBarLowHp");
}

void Event::UpdateBlurEffect() {
    PlayerMotor& player = *Managers().PlayerMotor;
    platform::GameObject& blur = *GameObjects::Instance->GameUIBlurImage;
    if (player.IsDrunk() && player.IsInTrueNormalMode()) {
        Managers().AnimationPlayer->PlayGameUIBlurImageAnimation();
        blur.SetActive(true);
    } else {
        blur.SetActive(false);
    }
}

void Event::UpdateUltimateBar() {
    PlayerMotor& player = *Managers().PlayerMotor;
    TheGameManager& gm = GameState();
    if (player.UltimateMode) player.gameObject().Require<platform::Animator>().Play("PlayerUltimateBar");
    platform::GameObject* frame = GameObjects::Instance->UltimateBar->transform().parent();
    if (!frame) throw platform::NullReference("NullReferenceException: the power bar has no parent");
    if (gm.Power() == 0 || player.UltimateMode || gm.HP() < float(gm.MaxHP)) {
        frame->SetActive(false);
        return;
    }
    if (gm.Power() > 0) {
        frame->SetActive(true);
        // Protein keeps the mode at "normal", so a full bar can start the power mode during it; in
        // "car" mode a full bar waits for the mode's end.
        if (gm.Power() >= float(gm.MaxPower) && player.GetMode() == "normal") {
            UltimateEffect();
            gm.SetPower(0);
            Managers().UIManager->SetUltimateBar();
        }
    }
}

void Event::AlertWhenSurpasingNewHighscore() {
    TheGameManager& gm = GameState();
    platform::GameObject& marker = *GameObjects::Instance->NewHighScoreAlert;
    // With a high score of 500 the marker appears from 451. The floor of 100 keeps a low high
    // score from raising it at once.
    if (gm.Score() > 100 && int64_t(gm.Score()) > int64_t(gm.HighScore) - 50 && !marker.activeSelf()) {
        marker.SetActive(true);
        float x = Player->transform().position().x;
        marker.transform().SetPosition({x + 50 - 10, 0, 1});
    }
}

}  // namespace gulpo
