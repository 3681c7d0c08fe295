#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// The daily challenge ("DNEVNI IZAZOV"): one world a UTC day for everyone (RunSeed::Daily), flown
// from an equal start: the plain look, no bought multiplier, no extra lives, the standard maximum
// HP. Its runs earn no money and set no ordinary high score; the player's own state is put aside
// while one is flown and comes back at its end, and the saves keep the player's values meanwhile.
class DailyChallenge : public platform::Behaviour<DailyChallenge> {
  public:
    static platform::Ref<DailyChallenge> Instance;

    // The menu's line under its button, the in-game note and the note after the run (set by the
    // layout).
    platform::Ref<platform::GameObject> MenuText;
    platform::Ref<platform::GameObject> GameNote;
    platform::Ref<platform::GameObject> ResetNote;

    void Awake() override;
    void Start() override;
    void Update() override;

    // The UTC day now ("2026-12-25").
    static std::string Today();
    // "25.12.2026." as the menu writes it.
    static std::string Shown(const std::string& day);

    // The menu's button arms the challenge, IGRAJ! disarms it; the runs in between are daily ones
    // (a new run from the pause panel or after the run stays one).
    void Arm(bool on);
    bool armed() const { return armed_; }
    // A run that is a daily one right now (its start put the player's own state aside).
    bool InRun() const { return stash_.has_value(); }

    // At a run's start, before it is recorded: the equal start, when the challenge is armed.
    // Returns the run's day, or empty for an ordinary run.
    std::string BeginRun();
    // At its end, with the record of the run: the day's best, the outbox; true for a new best.
    bool EndRun(int score);
    // The player's own state back (the run's end, or the way home from the pause panel).
    void Restore();

    // The player's best of a day (0 before a run that day).
    int BestOf(const std::string& day) const;
    // What the saves keep while a daily run holds the game's values.
    int SavedMoney(int live) const { return stash_ ? stash_->money : live; }
    int SavedLives(int live) const { return stash_ ? stash_->lives : live; }

    void RefreshMenu();

    // The tickets the service gave this player, kept in the saves so a run flown offline still
    // counts: fetched for today and tomorrow whenever the game is online.
    std::string TicketFor(const std::string& day) const;
    void KeepTicket(const std::string& day, const std::string& ticket);
    void FetchTickets();

  private:
    struct Stash {
        int money = 0;
        int lives = 0;
        int multiplier = 1;
        int maxHp = 30;
        int skin = -2;
        bool dezori = false;
    };
    void Say(platform::GameObject* o, const std::string& line);
    std::optional<Stash> stash_;
    bool armed_ = false;
    std::string shownDay_;
    uint64_t frames_ = 0;
};

}  // namespace gulpo
