/*
 * Holds the leaderboard rows for the menu and the rivals for a run, and hands finished runs to the
 * leaderboard service. Start fills a default score list, and LoadRows overwrites it when the
 * service answers. For sending, QueueHighScoreRun returns outbox rows that the caller puts in its
 * save, and SubmitHighScore or PostScore then makes the service flush its queue.
 */
#include "meta/CloudOneServices.hpp"

#include <algorithm>
#include <string>

#include "meta/RunRecorder.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Text.hpp"
#include "platform/services/Leaderboard.hpp"

namespace gulpo {

platform::Ref<CloudOneServices> CloudOneServices::Instance;

void CloudOneServices::Awake() {
    Instance = SelfRef<CloudOneServices>();
}

std::string CloudOneServices::PlayerId() const {
    return service ? service->playerId() : localPlayerId;
}

void CloudOneServices::Start() {
    LeaderboardScores.clear();
    // Ten values, each double the one before: 500 up to 256000.
    for (int64_t s = 500; LeaderboardScores.size() < 10; s *= 2) LeaderboardScores.push_back(s);
    platform::Log::Info("Leaderboard: " + std::to_string(LeaderboardScores.size()) + " scores");
    LoadRows();
}

void CloudOneServices::LoadRows(std::function<void(bool)> done) {
    if (!service) {
        if (done) done(false);
        return;
    }
    platform::Ref<CloudOneServices> self = SelfRef<CloudOneServices>();
    // The answer can come after this component is gone; then nothing is touched and done is not
    // called.
    service->LoadAround(10, [self, done](bool ok, std::vector<platform::LeaderboardEntry> entries) {
        if (!self) return;
        CloudOneServices& me = *self;
        if (ok) {
            std::string mine = me.service ? me.service->playerId() : "";
            // Both lists are rebuilt only on a good answer, so a failed reload leaves the previous
            // rows and rivals in place.
            me.Rows.clear();
            me.Rivals.clear();
            for (size_t i = 0; i < entries.size(); ++i) {
                const auto& e = entries[i];
                // An answer with 3 entries replaces the first 3 scores, and the other 7 keep their
                // earlier values.
                if (i < me.LeaderboardScores.size()) me.LeaderboardScores[i] = e.score;
                std::string name = platform::ShortLine(e.name, kShownNameChars);
                me.Rows.push_back({e.rank, name, e.score, e.player == mine, e.multiplier, e.extraLives, e.run});
                if (e.player != mine) me.Rivals.push_back({e.score, name});
            }
            std::sort(me.Rivals.begin(), me.Rivals.end(),
                      [](const Rival& a, const Rival& b) { return a.score < b.score; });
        }
        if (done) done(ok);
    });
}

platform::PrefsStore::Rows CloudOneServices::QueueHighScoreRun(int score) {
    if (!service || !RunRecorder::Instance) return {};
    const RunRecord& run = RunRecorder::Instance->record();
    // Only a run that ended with this very score can be proven to the service.
    if (!run.ended || run.score != score) return {};
    return service->Queue(platform::Leaderboard::NewRunId(), run.Text());
}

void CloudOneServices::SubmitHighScore(int score) {
    lastSubmitted = score;
    platform::Log::Info("Leaderboard: high score " + std::to_string(score) + " queued");
    if (service) service->Flush();
}

void CloudOneServices::PostScore(int score) {
    if (!postHandler)
        postHandler = [](bool ok) {
            platform::Log::Info(ok ? "Succesffully posted a highscore to the leadeboard"
                                   : "Failed to post a highscore to the leadeboard");
        };
    lastSubmitted = score;
    // The handler is made on the first post and reused; a missing service is reported through it
    // as a failure.
    if (service)
        service->Flush(postHandler);
    else
        postHandler(false);
}

}  // namespace gulpo
