#pragma once

#include <string>

namespace gulpo {

// Wiring by name. The builders under wiring/ui/ give every node a name; after all of them have
// run, and before the scene starts, GameScene::Build runs the wiring steps (UiLayout::Wire,
// WireShop and WireWheel, SettingsPanel::Wire, LeaderboardLayout::Wire), which find the objects
// below by these names through NamedWiring and hand them to the managers or hang handlers on
// their controls. Builder and wiring both take a name from here, so the two cannot drift.
// A name that finds nothing (or a control without its button or checkbox) logs one error line
// naming the object and what it was wired for; that field stays an empty handle, that control
// does nothing, and the rest of the wiring goes on. FindByName returns the first object of a
// name, so these names are unique in the scene. Other node names (captions, frames) are never
// looked up by the game; the screens themselves are taken by child index (presentation/Screen.hpp).
struct UiNames {
    // Menu.
    static constexpr const char* kPlayButton = "PlayButton";
    static constexpr const char* kShopButton = "ShopButton";
    static constexpr const char* kWheelButton = "WheelButton";
    static constexpr const char* kMenuSettingsButton = "MenuSettingsButton";
    static constexpr const char* kMenuLeaderboardButton = "MenuLeaderboardButton";

    // The daily challenge: its menu button and line, the in-game note and the note after the run.
    static constexpr const char* kDailyButton = "DailyButton";
    static constexpr const char* kDailyMenuText = "DailyMenuText";
    static constexpr const char* kDailyGameNote = "DailyGameNote";
    static constexpr const char* kDailyResetNote = "DailyResetNote";

    // Fortune wheel.
    static constexpr const char* kWheel = "Wheel";
    static constexpr const char* kWheelSpinButton = "WheelSpinButton";
    static constexpr const char* kWheelCloseButton = "WheelCloseButton";
    static constexpr const char* kWheelOddsText = "WheelOddsText";

    // Shop. Skin card k (0 to 11, the first two the plain looks), its price and its ribbon
    // (k - 1 for the eleven skins bought with money), the high-score cards by skin id.
    static constexpr const char* kShopUI = "ShopUI";
    static std::string ShopSkin(int k) { return "ShopSkin" + std::to_string(k); }
    static std::string ShopPrice(int skin) { return "ShopPrice" + std::to_string(skin); }
    static std::string ShopOwned(int skin) { return "ShopOwned" + std::to_string(skin); }
    static std::string ShopHighSkin(int id) { return "ShopHighSkin" + std::to_string(id); }
    static constexpr const char* kShopGulpo25KHighScore = "ShopUIGulpo25KHighScore";
    static constexpr const char* kShopGulpo50KHighScore = "ShopUIGulpo50KHighScore";
    static constexpr const char* kShopGulpo100KHighScore = "ShopUIGulpo100KHighScore";
    static constexpr const char* kShopGambleOddsText = "ShopUIGambleOddsText";
    static constexpr const char* kShopLifeButton = "ShopLifeButton";
    static constexpr const char* kShopX2Button = "ShopX2Button";
    static constexpr const char* kShopX3Button = "ShopX3Button";
    static constexpr const char* kShopX5Button = "ShopX5Button";
    static constexpr const char* kShopGambleButton = "ShopGambleButton";
    static constexpr const char* kShopCloseButton = "ShopCloseButton";

    // After the run.
    static constexpr const char* kPlayAgainButton = "PlayAgainButton";
    static constexpr const char* kResetHomeButton = "ResetHomeButton";

    // Pause panel.
    static constexpr const char* kResumeButton = "ResumeButton";
    static constexpr const char* kPauseSettingsButton = "PauseSettingsButton";

    // Adverts: the close control, shown once an advert may be closed.
    static constexpr const char* kAdvertCloseButton = "AdvertCloseButton";

    // Tap to play.
    static constexpr const char* kTapArea = "TapArea";

    // Settings panel. A volume row's label, buttons and value are its prefix plus "Label",
    // "Down", "Up" and "Text".
    static constexpr const char* kSettingsUI = "SettingsUI";
    static constexpr const char* kSettingsMusicVolume = "SettingsMusicVolume";
    static constexpr const char* kSettingsEffectVolume = "SettingsEffectVolume";
    static std::string VolumeLabel(const char* row) { return std::string(row) + "Label"; }
    static std::string VolumeDown(const char* row) { return std::string(row) + "Down"; }
    static std::string VolumeUp(const char* row) { return std::string(row) + "Up"; }
    static std::string VolumeText(const char* row) { return std::string(row) + "Text"; }
    static constexpr const char* kSettingsSpeedometerCheckbox = "SettingsSpeedometerCheckbox";
    static constexpr const char* kSettingsMuteCheckbox = "SettingsMuteCheckbox";
    static constexpr const char* kSettingsFullScreenCheckbox = "SettingsFullScreenCheckbox";
    static constexpr const char* kSettingsFullScreenRow = "SettingsFullScreenRow";
    static constexpr const char* kSettingsGhostsCheckbox = "SettingsGhostsCheckbox";
    static constexpr const char* kSettingsCloseButton = "SettingsCloseButton";

    // Leaderboard panel; row i of its table.
    static constexpr const char* kLeaderboardUI = "LeaderboardUI";
    static std::string LeaderboardRow(int i) { return "LeaderboardRow" + std::to_string(i); }
    static constexpr const char* kLeaderboardMe = "LeaderboardMe";
    static constexpr const char* kLeaderboardStatus = "LeaderboardStatus";
    static constexpr const char* kLeaderboardRenameButton = "LeaderboardRenameButton";
    static constexpr const char* kLeaderboardCloseButton = "LeaderboardCloseButton";
    // Its tabs, in the order of LeaderboardPanel::kBoards: SVI, SEDMICA, DANAS.
    static std::string LeaderboardTab(int i) { return "LeaderboardTab" + std::to_string(i); }
    // GLEDAJ of row i; over a watched run its NAZAD, its speed and whose run it is.
    static std::string LeaderboardWatch(int i) { return "LeaderboardWatch" + std::to_string(i); }
    static constexpr const char* kWatchUI = "WatchUI";
    static constexpr const char* kWatchBackButton = "WatchBackButton";
    static constexpr const char* kWatchSpeedButton = "WatchSpeedButton";
    static constexpr const char* kWatchNote = "WatchNote";
};

}  // namespace gulpo
