#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "DailyTickets.hpp"
#include "LeaderboardService.hpp"
#include "ServerFixture.hpp"
#include "TestGame.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/ui/UIButton.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "wiring/ui/UiNames.hpp"

// What the daily challenge's service tests share: the service on a clock the test moves, with a
// key for the day's tickets, and a daily run started in the game with its player's ticket.
namespace gulpo::test {

inline const std::string kDailyKey = "a test key of the daily tickets, 32+ bytes";

// Before the service, which reads it from its start.
struct MovableClock {
    std::atomic<int64_t> now;
};

class DailyService : public MovableClock, public ServiceUnderTest {
  public:
    DailyService(const std::string& storage, int64_t start)
        : MovableClock{start}, ServiceUnderTest(storage, ConfigOn(now)) {}

  private:
    static leaderboard::LeaderboardService::Config ConfigOn(std::atomic<int64_t>& clock) {
        leaderboard::LeaderboardService::Config c;
        c.clock = [&clock] { return clock.load(); };
        c.ticketKey = kDailyKey;
        return c;
    }
};

// Starts that day's challenge in the game for the player, with the ticket the service gives it,
// and runs frames until the run is being recorded.
inline RunRecorder& StartDailyRun(TestGame& game, const std::string& player, const std::string& day) {
    CloudOneServices::Instance->localPlayerId = player;
    DailyChallenge::Instance->KeepTicket(day, leaderboard::DailyTickets(kDailyKey).Ticket(player, day));
    game.scene->FindByName(UiNames::kDailyButton)->Require<platform::UIButton>().Click();
    Reference::Instance->UIManager->TapToPlayBtn();
    RunRecorder& recorder = *RunRecorder::Instance;
    for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
    return recorder;
}

}  // namespace gulpo::test
