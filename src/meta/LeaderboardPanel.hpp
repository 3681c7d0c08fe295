#pragma once

#include <string>
#include <vector>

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

    void OpenPanel();
    void ClosePanel();
    // A new nickname from the game's own list, sent to the service.
    void NewName();
    void Rename(const std::string& name);
    void SayNoRenameOffline();
    void Awake() override;
    void Update() override;

  private:
    void Show();
    void Say(platform::GameObject* text, const std::string& line);
    size_t nameIndex = 0;
    float refreshIn = 0;
};

}  // namespace gulpo
