#pragma once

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

    void OpenPanel();
    void ClosePanel();
    // A new nickname from the game's own list, sent to the service.
    void NewName();
    void Rename(const std::string& name);
    void SayNoRenameOffline();
    // Shows one of kBoards; the all-time board is the one the panel opens on.
    void ShowTab(const std::string& board);
    const std::string& tab() const { return tab_; }
    void Awake() override;
    void Update() override;

  private:
    void Show();
    void Say(platform::GameObject* text, const std::string& line);
    void LoadTab();
    std::string tab_ = "alltime";
    // The rows of the weekly or daily tab (the all-time rows are the service wrapper's).
    std::vector<CloudOneServices::Row> tabRows_;
    size_t nameIndex = 0;
    float refreshIn = 0;
};

}  // namespace gulpo
