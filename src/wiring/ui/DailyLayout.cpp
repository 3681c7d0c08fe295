/*
 * Creates the daily challenge's menu button and its text nodes, then ties them to the
 * DailyChallenge object. The build methods and Wire share nothing but the names in UiNames, so the
 * nodes must exist before Wire looks them up. Pressing the daily button arms the challenge; the
 * play button and the way home disarm it.
 */
#include "wiring/ui/DailyLayout.hpp"

#include "meta/DailyChallenge.hpp"
#include "platform/core/GameObject.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"

namespace gulpo {

using platform::GameObject;

void DailyLayout::BuildMenuButton(UiBuilder& b, GameObject& menu) {
    // Left of IGRAJ!, clear of the shop's button below it.
    b.Button(UiNames::kDailyButton, menu, {-520, -190, 0}, "DNEVNI IZAZOV", "ui_button", {420, 150});
    b.Text(b.Node(UiNames::kDailyMenuText, menu, {-520, -90, 0}), "", 36, {1, 0.9f, 0.4f, 1});
}

void DailyLayout::Build(UiBuilder& b, GameObject& game, GameObject& reset) {
    GameObject& note = b.Node(UiNames::kDailyGameNote, game, {0, 330, 0});
    b.Text(note, "", 36, kUiCream);
    note.SetActive(false);
    GameObject& after = b.Node(UiNames::kDailyResetNote, reset, {0, 20, 0});
    b.Text(after, "", 44, {1, 0.85f, 0.3f, 1});
    after.SetActive(false);
}

// MenuScreen::Wire also puts a handler on the play button, the one that changes the screen; the
// one added here only disarms the challenge.
void DailyLayout::Wire(platform::Scene& scene, DailyChallenge& daily) {
    NamedWiring wiring{scene};
    daily.MenuText = wiring.Find(UiNames::kDailyMenuText, "the daily challenge's day and best");
    daily.GameNote = wiring.Find(UiNames::kDailyGameNote, "the daily run's note");
    daily.ResetNote = wiring.Find(UiNames::kDailyResetNote, "the daily run's result");
    platform::Ref<DailyChallenge> d = daily.SelfRef<DailyChallenge>();
    wiring.OnClick(UiNames::kDailyButton, "the daily challenge", [d] {
        if (!d) return;
        // Armed before the screen changes, so whatever the tap-to-play screen reads already
        // belongs to the daily run.
        d->Arm(true);
        Reference::Instance->UIManager->EnableUI("taptoplayui");
    });
    // The ordinary play button flies an ordinary run.
    wiring.OnClick(UiNames::kPlayButton, "an ordinary run", [d] {
        if (d) d->Arm(false);
    });
    // The way home after a daily run leaves the challenge too.
    wiring.OnClick(UiNames::kResetHomeButton, "leaving the daily challenge", [d] {
        if (d) d->Arm(false);
    });
}

}  // namespace gulpo
