/*
 * Builds the full-screen advert overlay from a constant table of posters, then connects it to the
 * rest of the game. Build turns each table entry into a hidden panel and hands a HouseAdverts
 * component the references it works with: posters, countdown, close button and durations. Wire
 * takes that same component, gives it to the advert manager as its service and attaches the press
 * handlers, so it has to run after Build.
 */
#include "wiring/ui/AdvertLayout.hpp"

#include <initializer_list>
#include <string>

#include "meta/AdManager.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/services/HouseAdverts.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "state/GameObjects.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"

namespace gulpo {
namespace {

using platform::Color;
using platform::GameObject;
using platform::UIText;
using platform::Vec3;

struct Picture {
    const char* sprite;
    Vec3 at;
    float size;
};

// The picture list only points at its elements. Their array lives as long as the poster here
// because the table is brace-initialised at namespace scope; a Poster copied out of a temporary
// would keep a list pointing at nothing.
struct Poster {
    const char* name;
    Color panel;
    const char* title;
    Color titleColor;
    std::initializer_list<Picture> pictures;
    const char* tagline;
    const char* small;
};

// Has to stay above kPosters, which copies it: constants at namespace scope in one file are
// initialised from top to bottom.
const Color kGold{1, 0.85f, 0.3f, 1};

const Poster kPosters[] = {
    {"AdvertPosterShop", {0.55f, 0.75f, 1, 1}, "NOVI GULPO, NOVI TI!", kGold,
     {{"GulpoSkin02", {-420, 20, 0}, 300}, {"GulpoSkin05", {0, 40, 0}, 340}, {"GulpoSkin09", {420, 20, 0}, 300}},
     "Skinovi čekaju u DUĆANU. Skupljaj KM, bolan!", "Jedanaest skinova, tri za rekordere i jedan poseban."},
    {"AdvertPosterWheel", {1, 0.8f, 0.55f, 1}, "KOLO SREĆE", {1, 0.6f, 0.2f, 1},
     {{"ui_wheel", {0, 10, 0}, 460}, {"particle_coin", {-420, 60, 0}, 140}, {"particle_coin", {420, 60, 0}, 140}},
     "Svaki sat jedno okretanje: do 1.000 KM ili novi život!", "Vrti se na meniju, bez para i bez čekanja u redu."},
    {"AdvertPosterDezori", {0.85f, 0.6f, 1, 1}, "GULPO DEZORI", {1, 0.5f, 0.8f, 1},
     {{"GulpoDezoriSprite", {0, 20, 0}, 420}, {"particle_note", {-380, 120, 0}, 120},
      {"particle_note", {380, -40, 0}, 150}},
     "Njegova pjesma čeka u DUĆANU. Pojačaj i đuskaj!", "Upozorenje: zarazno. Komšije će kucati."},
    {"AdvertPosterLeaderboard", {0.6f, 1, 0.7f, 1}, "TABELA NAJBOLJIH", kGold,
     {{"ui_badge", {0, 20, 0}, 360}, {"particle_star", {-360, 80, 0}, 120}, {"particle_star", {360, 80, 0}, 120}},
     "Obori rekord pa da te vidi cijela čaršija!", "Tvoj skor ide na tabelu čim ga oboriš."},
    {"AdvertPosterSponsor", {1, 0.65f, 0.5f, 1}, "ĆEVABDŽINICA KOD ŠEFKE", {1, 0.45f, 0.2f, 1},
     {{"cevapi1", {-300, 20, 0}, 320}, {"cevapi2", {300, 20, 0}, 320}},
     "Deset u pola, luka koliko hoćeš. Gulpo tu jede od malih nogu!",
     "Gornja mahala bb. Radimo dok ima mesa, a mesa uvijek ima."},
};

}  // namespace

// Children are added from back to front: backdrop, blocker, posters, then the label, countdown and
// close button. The close button has to come after the blocker, or the blocker would lie over it
// and take its presses.
platform::HouseAdverts& AdvertLayout::Build(platform::Scene& scene, platform::SpriteLibrary& sprites,
                                            GameObject& canvas) {
    UiBuilder b{scene, sprites};
    GameObject& overlay = b.Node("AdvertOverlay", canvas);
    auto& adverts = overlay.AddComponent<platform::HouseAdverts>();
    b.Image(b.Node("AdvertBackdrop", overlay), nullptr, kUiWholeCanvas, {0.08f, 0.05f, 0.12f, 0.94f});
    // Nothing under the advert can be pressed while it shows.
    b.Node("AdvertBlocker", overlay).AddComponent<platform::UIButton>().size = kUiWholeCanvas;

    for (const Poster& p : kPosters) {
        GameObject& poster = b.Node(p.name, overlay);
        b.Image(poster, "ui_panel", {1700, 880}, p.panel);
        b.Text(b.Node("Title", poster, {0, 320, 0}), p.title, 110, p.titleColor, UIText::Align::Center, 9);
        // Numbering restarts for each poster, so the wheel's pictures are Picture0 to Picture2 and
        // the sponsor's Picture0 and Picture1. The names are unique only within one poster.
        int k = 0;
        for (const Picture& pic : p.pictures)
            b.Image(b.Node("Picture" + std::to_string(k++), poster, pic.at), pic.sprite, {pic.size, pic.size});
        b.Text(b.Node("Tagline", poster, {0, -250, 0}), p.tagline, 56, Color::White(), UIText::Align::Center, 6);
        b.Text(b.Node("Small", poster, {0, -340, 0}), p.small, 38, kUiCream, UIText::Align::Center, 4);
        // All posters share the same spot on the overlay, so they start hidden and are reached
        // through the adverts.posters list, which keeps the table's order.
        poster.SetActive(false);
        adverts.posters.push_back(poster.ref());
    }

    b.Text(b.Node("AdvertLabel", overlay, {-1060, 495, 0}), "REKLAMA", 40, kGold, UIText::Align::Left, 4);
    GameObject& countdown = b.Node("AdvertCountdown", overlay, {1060, 495, 0});
    b.Text(countdown, "", 40, kUiCream, UIText::Align::Right, 4);
    adverts.countdownText = countdown.ref();
    // With 3 seconds left this gives "Reklama traje još 3 s"; at zero or below it gives an empty
    // string, which blanks the countdown.
    adverts.caption = [](int s) { return s > 0 ? "Reklama traje još " + std::to_string(s) + " s" : std::string(); };

    GameObject& close = b.Button(UiNames::kAdvertCloseButton, overlay, {900, 470, 0}, "ZATVORI  X", "ui_button", {320, 110});
    close.SetActive(false);
    adverts.closeButton = close.ref();

    adverts.defaultSeconds = kVideoSeconds;
    adverts.secondsByPlacement["rewardedVideo"] = kRewardedSeconds;
    overlay.SetActive(false);
    return adverts;
}

// Handlers are appended, not replaced, so a second call on the same objects would make one press
// act twice.
void AdvertLayout::Wire(GameObjects& objects, AdManager& ads, platform::HouseAdverts& adverts) {
    ads.Service = adverts.SelfRef<platform::HouseAdverts>();
    platform::Ref<platform::HouseAdverts> service = adverts.SelfRef<platform::HouseAdverts>();
    if (auto* close = adverts.closeButton ? adverts.closeButton->GetComponent<platform::UIButton>() : nullptr)
        close->onClick.push_back([service] { service->Close(); });
    platform::Ref<AdManager> manager = ads.SelfRef<AdManager>();
    GameObject* reward = objects.RestartUIRewardAddButton.Get();
    auto* button = reward ? reward->GetComponent<platform::UIButton>() : nullptr;
    // The service and the close button are already wired by now, so a missing reward button costs
    // only the rewarded adverts.
    if (!button) {
        platform::Log::Error("Scene: the after-run reward button is missing; rewarded adverts cannot be asked for");
        return;
    }
    button->onClick.push_back([manager] { manager->ShowRewardedVideoAdd(); });
}

}  // namespace gulpo
