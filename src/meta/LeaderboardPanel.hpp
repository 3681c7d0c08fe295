#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "meta/CloudOneServices.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// The menu's leaderboard ("RANG LISTA"): the top rows around the player, his own rank and name, a
// new name on request, and what is going on while the service is away or a run is still checked.
class LeaderboardPanel : public platform::Behaviour<LeaderboardPanel> {
  public:
    static platform::Ref<LeaderboardPanel> Instance;

    platform::Ref<platform::GameObject> Panel;
    std::vector<platform::Ref<platform::GameObject>> RowTexts;
    platform::Ref<platform::GameObject> MeText;
    platform::Ref<platform::GameObject> StatusText;
    // NOVO IME: dimmed while the service cannot be reached (a press then says so).
    platform::Ref<platform::GameObject> RenameButton;
    // The tabs SVI, SEDMICA, DANAS: the all-time board, this week's, today's challenge's.
    std::vector<platform::Ref<platform::GameObject>> Tabs;
    static constexpr const char* kBoards[] = {"alltime", "weekly", "daily"};
    // GLEDAJ beside each row, shown for a row that names its run.
    std::vector<platform::Ref<platform::GameObject>> WatchButtons;
    // What a GLEDAJ press does with its row's run, its score and name (the scene joins it).
    std::function<void(const std::string& run, int64_t score, const std::string& name)> Watch;

    void OpenPanel();
    void ClosePanel();
    // A new nickname from the game's own list, sent to the service.
    void NewName();
    void Rename(const std::string& name);
    void SayNoRenameOffline();
    // Shows one of kBoards; the all-time board is the one the panel opens on.
    void ShowTab(const std::string& board);
    const std::string& tab() const { return tab_; }
    // A line that stands in the status until the panel closes or the tab changes (a watched
    // run's end, why a run cannot be watched); empty gives the status back.
    void SetNote(const std::string& line);
    const std::string& note() const { return note_; }
    // The row's run, watched (RunWatch).
    void WatchRow(size_t row);
    // The rows of the tab shown.
    const std::vector<CloudOneServices::Row>& rows() const;
    void Awake() override;
    void Update() override;

  private:
    void Show();
    void Say(platform::GameObject* text, const std::string& line);
    void LoadTab();
    std::string tab_ = "alltime";
    std::string note_;
    // The rows of the weekly or daily tab (the all-time rows are the service wrapper's).
    std::vector<CloudOneServices::Row> tabRows_;
    size_t nameIndex = 0;
    float refreshIn = 0;
};

}  // namespace gulpo
