#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/store/PrefsStore.hpp"

namespace platform {
class Leaderboard;
}

namespace gulpo {

// The leaderboard wrapper: queues and sends new high scores with the record of their run, and
// loads the rows around the player at start-up.
class CloudOneServices : public platform::Behaviour<CloudOneServices> {
  public:
    static platform::Ref<CloudOneServices> Instance;

    struct Rival {
        int64_t score = 0;
        std::string name;
    };

    // Longest name RANG LISTA and the rival tape show, in letters: the service's own limit for
    // names. A row of the panel ("10. ", 20 letters such as Č or Ž, a score past a trillion) stays
    // inside it at its font size; longer names from a broken service end in an ellipsis.
    static constexpr size_t kShownNameChars = 20;

    // The service (set by the scene; none in a replay, where nothing is sent).
    platform::Leaderboard* service = nullptr;
    // The start-up request's list: 10 scores, 500, 1000, 2000 and on until the service answers.
    std::vector<int64_t> LeaderboardScores;
    // Other players' scores from that answer, lowest first: the rivals a run can pass.
    std::vector<Rival> Rivals;

    // The player the runs are flown for: this install's id on the service, empty before it has
    // registered (such a run cannot be ranked: its world is no player's). Without a service (a
    // test's game), localPlayerId stands in.
    std::string PlayerId() const;
    std::string localPlayerId;

    void Awake() override;
    void Start() override;
    // The outbox row of the run that just set this high score, for the save that stores it.
    platform::PrefsStore::Rows QueueHighScoreRun(int score);
    void SubmitHighScore(int score);
    // Reports the high score; the handler logs whether the service has it.
    void PostScore(int score);
    // Asks for the rows around the player again (the menu's leaderboard does).
    void LoadRows(std::function<void(bool ok)> done = nullptr);
    int lastSubmitted = -1;

    // The rows of the last answer, for the menu's leaderboard.
    struct Row {
        int64_t rank = 0;
        std::string name;
        int64_t score = 0;
        bool mine = false;
        int64_t multiplier = 1;  // what the best run started with, shown beside its score
        int64_t extraLives = 0;
        std::string run = {};  // the verified run behind the score, to watch (empty: none named)
    };
    std::vector<Row> Rows;

  private:
    std::function<void(bool)> postHandler;
};

}  // namespace gulpo
