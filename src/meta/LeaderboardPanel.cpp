/*
 * Draws the leaderboard from two stores: the all-time rows shared through CloudOneServices, and
 * tabRows_ for the weekly and daily boards. Opening the panel or choosing a tab zeroes refreshIn,
 * so the next Update of an open panel sends the request. Answers arrive in callbacks that test
 * their captured Ref to the panel and then call Show, which redraws the lines from the current
 * state. CloudOneServices::Instance must be set before the panel is shown, as it is used without a
 * test.
 */
#include "meta/LeaderboardPanel.hpp"

#include <iterator>

#include "meta/CloudOneServices.hpp"
#include "platform/core/NumberFormat.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Text.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {
namespace {
const char* kNames[] = {"Gladni Ćevap", "Ljuti Burek", "Brzi Somun", "Pijani Jaran", "Sretni Keko",
                        "Lijeni Mrgud", "Žestoki Baja", "Šašavi Čvarak", "Đavolji Dizdar", "Divlja Ćufta"};
// While the panel is open the rows are asked for again this often (seconds of real frames).
constexpr float kRefresh = 5;

// What a best run started with, so players compare like with like: "  5X +2 života" (its
// multiplier, the extra lives it used); nothing for a plain start.
std::string Advantage(const CloudOneServices::Row& r) {
    std::string out;
    if (r.multiplier > 1) out += "  " + std::to_string(r.multiplier) + "X";
    if (r.extraLives > 0) {
        // The singular goes with numbers ending in 1 except those ending in 11: 1 and 21 take
        // "život", 11 and 111 take "života".
        const bool one = r.extraLives % 10 == 1 && r.extraLives % 100 != 11;
        out += (out.empty() ? "  +" : " +") + std::to_string(r.extraLives) + (one ? " život" : " života");
    }
    return out;
}
}  // namespace

platform::Ref<LeaderboardPanel> LeaderboardPanel::Instance;

void LeaderboardPanel::Awake() {
    Instance = SelfRef<LeaderboardPanel>();
}

// A missing object, or one without a UIText, is passed over, so a scene may leave a text out.
void LeaderboardPanel::Say(platform::GameObject* text, const std::string& line) {
    if (auto* t = text ? text->GetComponent<platform::UIText>() : nullptr) t->text = line;
}

void LeaderboardPanel::OpenPanel() {
    if (Panel) Panel->SetActive(true);
    // Choosing the current tab again keeps its rows and note, redraws at once and makes a fresh
    // request due.
    ShowTab(tab_);
}

void LeaderboardPanel::ClosePanel() {
    if (Panel) Panel->SetActive(false);
    // Nothing is redrawn here; the next OpenPanel does that through ShowTab.
    note_.clear();
}

void LeaderboardPanel::SetNote(const std::string& line) {
    note_ = line;
    Show();
}

// This refers to the live list, which a tab change or an answer can alter, so it should not be
// held across frames.
const std::vector<CloudOneServices::Row>& LeaderboardPanel::rows() const {
    return tab_ == "alltime" ? CloudOneServices::Instance->Rows : tabRows_;
}

void LeaderboardPanel::WatchRow(size_t row) {
    const std::vector<CloudOneServices::Row>& all = rows();
    // The run test matches the one by which Show displays the button.
    if (row >= all.size() || all[row].run.empty() || !Watch) return;
    Watch(all[row].run, all[row].score, all[row].name);
}

void LeaderboardPanel::Update() {
    // A hidden panel neither counts down nor sends requests.
    if (!Panel || !Panel->activeSelf()) return;
    refreshIn -= platform::Scene::kFrameTime;
    if (refreshIn > 0) return;
    // Restarted before the request goes out, so the next one is due after kRefresh whether or not
    // this one is answered.
    refreshIn = kRefresh;
    if (tab_ != "alltime") return LoadTab();
    platform::Ref<LeaderboardPanel> self = SelfRef<LeaderboardPanel>();
    // The result flag is ignored: a failed load also needs a redraw, since the status line depends
    // on the connection.
    CloudOneServices::Instance->LoadRows([self](bool) {
        if (self) self->Show();
    });
    // Draws what is already held without waiting for the answer.
    Show();
}

void LeaderboardPanel::ShowTab(const std::string& board) {
    bool known = false;
    for (const char* b : kBoards) known |= board == b;
    // An unknown board name leaves the current tab as it is.
    if (!known) return;
    // The old rows go at once, so a weekly list is not seen under the daily tab while the answer
    // is awaited.
    if (board != tab_) {
        tabRows_.clear();
        note_.clear();
    }
    tab_ = board;
    // The chosen tab bright, the others dimmed.
    for (size_t i = 0; i < Tabs.size() && i < std::size(kBoards); ++i)
        if (auto* image = Tabs[i] ? Tabs[i]->GetComponent<platform::UIImage>() : nullptr)
            image->color = board == kBoards[i] ? platform::Color::White() : platform::Color{0.55f, 0.55f, 0.55f, 1};
    refreshIn = 0;
    Show();
}

void LeaderboardPanel::LoadTab() {
    platform::Leaderboard* service = CloudOneServices::Instance->service;
    if (!service) return Show();
    platform::Ref<LeaderboardPanel> self = SelfRef<LeaderboardPanel>();
    // A copy, because tab_ may have changed by the time the answer comes and the callback compares
    // the two.
    const std::string board = tab_;
    service->LoadBoardAround(board, int(RowTexts.size()), [self, board](bool ok,
                                                                         std::vector<platform::LeaderboardEntry> rows) {
        // An answer for a tab left meanwhile is not shown in another's.
        if (!self || self->tab_ != board) return;
        // After a failed load the earlier rows stay.
        if (ok) {
            platform::Leaderboard* s = CloudOneServices::Instance->service;
            // An empty player id marks no row as the player's own; otherwise it would match
            // entries that have an empty id too.
            std::string mine = s ? s->playerId() : "";
            self->tabRows_.clear();
            for (const auto& e : rows)
                self->tabRows_.push_back({e.rank, platform::ShortLine(e.name, CloudOneServices::kShownNameChars),
                                          e.score, !mine.empty() && e.player == mine, e.multiplier, e.extraLives,
                                          e.run});
        }
        self->Show();
    });
    Show();
}

void LeaderboardPanel::Show() {
    CloudOneServices& cloud = *CloudOneServices::Instance;
    platform::Leaderboard* service = cloud.service;
    const std::vector<CloudOneServices::Row>& rows = tab_ == "alltime" ? cloud.Rows : tabRows_;
    for (size_t i = 0; i < WatchButtons.size(); ++i)
        if (WatchButtons[i]) WatchButtons[i]->SetActive(i < rows.size() && !rows[i].run.empty());
    // Texts beyond the last row are set to an empty line, which clears what a longer list left
    // there.
    for (size_t i = 0; i < RowTexts.size(); ++i) {
        std::string line;
        if (i < rows.size()) {
            const auto& r = rows[i];
            line = std::to_string(r.rank) + ". " + r.name + "   " + platform::NumberFormat::Grouped(r.score) +
                   Advantage(r) + (r.mine ? "  <" : "");
        }
        Say(RowTexts[i].Get(), line);
    }
    std::string me = service ? platform::ShortLine(service->playerName(), CloudOneServices::kShownNameChars) : "";
    std::string rank;
    // The rank stays empty when the player is not among the loaded rows, and then just the name is
    // shown.
    for (const auto& r : rows)
        if (r.mine) rank = std::to_string(r.rank) + ". mjesto";
    Say(MeText.Get(), me.empty() ? "Još nemaš ime na listi" : "Ti si " + me + (rank.empty() ? "" : ", " + rank));
    // The board holds the flown best: a high score doubled by the advert is said apart, unless a
    // record is waiting to be sent, which matters more.
    const TheGameManager* gm = TheGameManager::Instance.Get();
    // The first matching case wins: no connection, results waiting, the advert score, no server,
    // an empty board. An empty url counts as no server, so it skips the first two. With HighScore
    // 400 and FlownHighScore 200, the all-time tab names 200 as the listed score and 400 as the
    // advert one.
    std::string status;
    if (service && !service->url().empty() && !service->online())
        status = "Nema veze sa serverom, bolan. Rezultati čekaju.";
    else if (service && !service->url().empty() && service->waiting() > 0)
        status = "Šalje se " + std::to_string(service->waiting()) + " rezultat...";
    else if (tab_ == "alltime" && gm && gm->HighScore > gm->FlownHighScore)
        status = "Na listi je odletjeni skor " + platform::NumberFormat::Grouped(gm->FlownHighScore) + " (" +
                 platform::NumberFormat::Grouped(gm->HighScore) + " je s reklamom)";
    else if (!service || service->url().empty())
        status = "Nema servera: rezultati čekaju na slanje";
    else if (rows.empty())
        status = tab_ == "daily"    ? "Danas još niko nije letio izazov: budi prvi!"
                 : tab_ == "weekly" ? "Ove sedmice još nema rezultata: budi prvi!"
                                    : "Lista je još prazna: budi prvi!";
    // A note covers the status whatever its case.
    Say(StatusText.Get(), note_.empty() ? status : note_);
    if (auto* b = RenameButton ? RenameButton->GetComponent<platform::UIButton>() : nullptr)
        b->interactable = service && service->online();
}

void LeaderboardPanel::SayNoRenameOffline() {
    // Written straight to the text, so it lasts until the next Show, such as the periodic refresh.
    Say(StatusText.Get(), "Bez veze nema novog imena, bolan. Probaj kad se spojis.");
}

void LeaderboardPanel::NewName() {
    size_t i = nameIndex++;
    // 37 and 90 share no factor, so the number takes 90 different values from 10 to 99 before
    // repeating: 10, 47, 84, 31 and so on. The name and number pairs also repeat after 90 presses.
    Rename(std::string(kNames[i % std::size(kNames)]) + " " + std::to_string(10 + (i * 37) % 90));
}

void LeaderboardPanel::Rename(const std::string& name) {
    platform::Leaderboard* service = CloudOneServices::Instance->service;
    if (!service) return Say(StatusText.Get(), "Nema servera, ime ostaje");
    platform::Ref<LeaderboardPanel> self = SelfRef<LeaderboardPanel>();
    service->Rename(name, [self](bool ok) {
        if (!self) return;
        self->Say(self->StatusText.Get(), ok ? "Novo ime je upisano!" : "Ime nije promijenjeno, probaj opet");
        // The rows are reloaded whether or not the rename succeeded, and the Show that follows
        // replaces the message above.
        CloudOneServices::Instance->LoadRows([self](bool) {
            if (self) self->Show();
        });
    });
}

}  // namespace gulpo
