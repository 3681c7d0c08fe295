/*
 * Runs the daily challenge by swapping the player's own state for an equal start and back again.
 * Arm sets the mode, BeginRun puts money, lives, multiplier, maximum HP and look into the stash,
 * EndRun judges and saves the result, and Restore writes the stash back. EndRun has to come before
 * Restore, because it does nothing once the stash is empty and its save needs SavedMoney and
 * SavedLives to answer with the stashed values. Beside this, tickets per day are fetched from the
 * service and kept as lines of text in the preferences store.
 */
#include "meta/DailyChallenge.hpp"

#include <algorithm>
#include <vector>

#include "meta/CloudOneServices.hpp"
#include "meta/Ghost.hpp"
#include "meta/RunRecorder.hpp"
#include "meta/RunSeed.hpp"
#include "meta/RunStartBounds.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/core/Scene.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/store/PrefsStore.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

platform::Ref<DailyChallenge> DailyChallenge::Instance;

namespace {
// The day and the score are stored as a pair and hold one day only: a new best for another day
// overwrites both.
constexpr const char* kBestDayKey = "DailyBestDay";
constexpr const char* kBestKey = "DailyBest";
// "DAY TICKET" lines, newest last; a few days are enough.
constexpr const char* kTicketsKey = "DailyTickets";
constexpr size_t kKeptTickets = 4;

// A trailing newline adds no extra entry, so "a\nb\n" and "a\nb" both give two lines. Blank lines
// in the middle come out as empty strings, which is why KeepTicket skips them.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}
}  // namespace

void DailyChallenge::Awake() {
    Instance = SelfRef<DailyChallenge>();
}

// The date is compared on each 60th frame only, and the counter test comes first so that the other
// frames do not compute it. RefreshMenu stores the new day in shownDay_, so a change of day is
// acted on once.
void DailyChallenge::Update() {
    // A replay's scene in the same process took the handle and is gone again.
    if (!Instance) Instance = SelfRef<DailyChallenge>();
    // Past midnight the menu shows the new day, and its tickets are fetched.
    if (++frames_ % 60 != 0 || Today() == shownDay_) return;
    RefreshMenu();
    FetchTickets();
}

void DailyChallenge::Start() {
    RefreshMenu();
    FetchTickets();
}

// The day must be followed by a space and at least one more character. For "2026-12-25 abc" the
// day is 10 characters long, the space is at index 10 and the ticket is the text from index 11,
// "abc". An empty result means that no ticket is stored.
std::string DailyChallenge::TicketFor(const std::string& day) const {
    for (const std::string& line : Lines(platform::PrefsStore::Of(scene()).GetString(kTicketsKey)))
        if (line.size() > day.size() + 1 && line.compare(0, day.size(), day) == 0 && line[day.size()] == ' ')
            return line.substr(day.size() + 1);
    return "";
}

// Stores one ticket per day: an older line for the same day is left out and the new one goes to
// the end. An unchanged ticket returns early, which spares a save.
void DailyChallenge::KeepTicket(const std::string& day, const std::string& ticket) {
    if (!RunSeed::ValidDay(day) || ticket.empty() || TicketFor(day) == ticket) return;
    std::vector<std::string> kept;
    for (const std::string& line : Lines(platform::PrefsStore::Of(scene()).GetString(kTicketsKey)))
        if (!line.empty() && line.compare(0, day.size(), day) != 0) kept.push_back(line);
    kept.push_back(day + " " + ticket);
    // With five lines the first is dropped. The order is that of arrival, not of the dates.
    if (kept.size() > kKeptTickets) kept.erase(kept.begin(), kept.end() - kKeptTickets);
    std::string out;
    for (const std::string& l : kept) out += l + "\n";
    platform::PrefsStore::Of(scene()).SetString(kTicketsKey, out);
    TheGameManager::Instance->Save();
}

void DailyChallenge::FetchTickets() {
    CloudOneServices* cloud = CloudOneServices::Instance.Get();
    if (!cloud || !cloud->service) return;
    int64_t now = platform::LocalClock::UtcSeconds();
    platform::Ref<DailyChallenge> self = SelfRef<DailyChallenge>();
    // 86400 is the number of seconds in a day, so the second entry is tomorrow in UTC. Days that
    // already have a ticket are not asked for again. The callback captures its own copy of the
    // day, since these strings end with the loop.
    for (const std::string& day : {RunSeed::DayOf(now), RunSeed::DayOf(now + 86400)}) {
        if (!TicketFor(day).empty()) continue;
        cloud->service->FetchDailyTicket(day, [self, day](bool ok, std::string ticket) {
            if (self && ok) self->KeepTicket(day, ticket);
        });
    }
}

std::string DailyChallenge::Today() {
    return RunSeed::DayOf(platform::LocalClock::UtcSeconds());
}

// In "2026-12-25" the day is at index 8, the month at 5 and the year at 0. Text that is not a
// valid day is returned unchanged, because substr throws when its start lies past the end.
std::string DailyChallenge::Shown(const std::string& day) {
    if (!RunSeed::ValidDay(day)) return day;
    return day.substr(8, 2) + "." + day.substr(5, 2) + "." + day.substr(0, 4) + ".";
}

void DailyChallenge::Arm(bool on) {
    armed_ = on;
    if (on) Say(GameNote.Get(), "DNEVNI IZAZOV " + Shown(Today()) + " - bez para i bez rekorda");
}

std::string DailyChallenge::BeginRun() {
    if (!armed_) {
        if (GameNote) GameNote->SetActive(false);
        return "";
    }
    TheGameManager& gm = *TheGameManager::Instance;
    PlayerMotor& player = *Reference::Instance->PlayerMotor;
    // A run started again from the pause panel finds the player's state already aside.
    if (!stash_)
        stash_ = Stash{gm.Money(), gm.GulpoExtraLives, gm.ScoreMultiplier, gm.MaxHP, player.SkinIndex(),
                       player.DezoriMode};
    // The live values may be overwritten only now that the stash holds the player's own.
    gm.ScoreMultiplier = 1;
    gm.GulpoExtraLives = 0;
    gm.MaxHP = RunStartBounds::kBaseMaxHp;
    player.SetSkin(-2);
    player.DezoriMode = false;
    UIManager& ui = *Reference::Instance->UIManager;
    ui.SetScoreMultiplier();
    ui.SetGulpoExtraLife();
    if (GameNote) GameNote->SetActive(true);
    if (ResetNote) ResetNote->SetActive(false);
    // Tickets for the days ahead while the game is online.
    FetchTickets();
    if (Ghost::Instance) Ghost::Instance->Fetch(Today());
    return Today();
}

// The day is the one recorded at the run's start, so a run that crosses midnight counts for the
// day it began. A best must be above zero and above the old one: 1200 against a stored 1200 is not
// a new best.
bool DailyChallenge::EndRun(int score) {
    if (!stash_ || !RunRecorder::Instance) return false;
    const RunRecord& run = RunRecorder::Instance->record();
    std::string day = run.daily.empty() ? Today() : run.daily;
    int best = BestOf(day);
    bool beaten = score > 0 && score > best;
    platform::PrefsStore::Rows outbox;
    if (beaten) {
        platform::PrefsStore& store = platform::PrefsStore::Of(scene());
        store.SetString(kBestDayKey, day);
        store.SetInt(kBestKey, score);
        // The day's best goes out like any run, through the same outbox, in the same save.
        CloudOneServices* cloud = CloudOneServices::Instance.Get();
        // Without the service's ticket for the day the board would refuse it: it is not sent.
        if (cloud && cloud->service && run.ended && run.score == score && !run.daily.empty() && !run.ticket.empty())
            outbox = cloud->service->Queue(platform::Leaderboard::NewRunId(), run.Text());
    }
    // The save happens with or without a new best. It comes before the flush, so the queued row is
    // stored before sending begins.
    TheGameManager::Instance->Save(std::move(outbox));
    if (beaten && CloudOneServices::Instance && CloudOneServices::Instance->service)
        CloudOneServices::Instance->service->Flush();
    std::string line = beaten ? "NOVI NAJBOLJI DANAS: " + std::to_string(score) + "!"
                              : "Najbolje danas: " + std::to_string(std::max(best, score));
    if (run.ticket.empty() && CloudOneServices::Instance && CloudOneServices::Instance->service)
        line += " (bez dnevne karte sa servera ne ide na listu)";
    Say(ResetNote.Get(), "DNEVNI IZAZOV " + Shown(day) + "\n" + line + "\nPare i rekord se ovdje ne broje, rođak.");
    if (ResetNote) ResetNote->SetActive(true);
    RefreshMenu();
    return beaten;
}

// Emptying the stash makes a second call harmless and ends InRun. MaxHP is put back before SetHP,
// which fills HP to the player's own maximum and not to the challenge's.
void DailyChallenge::Restore() {
    if (!stash_) return;
    Stash s = *stash_;
    stash_.reset();
    TheGameManager& gm = *TheGameManager::Instance;
    PlayerMotor& player = *Reference::Instance->PlayerMotor;
    gm.SetMoney(s.money);
    gm.GulpoExtraLives = s.lives;
    gm.ScoreMultiplier = s.multiplier;
    gm.MaxHP = s.maxHp;
    gm.SetHP(float(gm.MaxHP));
    player.SetSkin(s.skin);
    player.DezoriMode = s.dezori;
    UIManager& ui = *Reference::Instance->UIManager;
    ui.SetMoney();
    ui.SetScoreMultiplier();
    ui.SetGulpoExtraLife();
    if (GameNote) GameNote->SetActive(false);
}

// A best stored for another day counts as 0, and so does a negative stored value.
int DailyChallenge::BestOf(const std::string& day) const {
    platform::PrefsStore& store = platform::PrefsStore::Of(scene());
    if (!store.HasKey(kBestDayKey) || store.GetString(kBestDayKey) != day) return 0;
    return std::max(0, store.GetInt(kBestKey));
}

void DailyChallenge::RefreshMenu() {
    std::string today = Today();
    shownDay_ = today;
    int best = BestOf(today);
    Say(MenuText.Get(), Shown(today) + (best > 0 ? " - danas najbolje: " + std::to_string(best) : " - još nisi letio"));
}

// A note the layout did not set, or one without a text component, is skipped silently, so callers
// pass their handles unchecked.
void DailyChallenge::Say(platform::GameObject* o, const std::string& line) {
    if (!o) return;
    if (auto* t = o->GetComponent<platform::UIText>()) t->text = line;
}

}  // namespace gulpo
