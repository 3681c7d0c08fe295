#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CanvasBox.hpp"
#include "TestGame.hpp"
#include "cues/AnimationPlayer.hpp"
#include "events/Event.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/ShopManager.hpp"
#include "meta/SpiningManager.hpp"
#include "platform/core/Scene.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/SettingsManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameFacts.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/ui/LeaderboardLayout.hpp"
#include "wiring/ui/UiNames.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::test::Box;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using platform::GameObject;
using platform::UIRenderer;
using platform::UIText;
using platform::Vec2;

// 12 dp on a phone 360 dp high: the canvas's 1080 units fill those 360 dp.
constexpr float kSmallestReadable = 36;
// Texts drawn smaller on purpose, each with its reason.
struct SmallOnPurpose {
    const char* name;
    const char* why;
};
const SmallOnPurpose kSmallOnPurpose[] = {
    {"SpeedLabel", "the dial's needle shows the speed; the number is a detail that must fit inside its ring"},
};
// Texts that come as a stream, one a frame, the effect of a burn rather than each to be read:
// they may cross each other, never another text.
const char* const kStreams[] = {"PlayerBurningText"};
bool IsStream(const std::string& name) {
    for (const char* s : kStreams)
        if (name == s) return true;
    return false;
}
bool IsSmallOnPurpose(const std::string& name) {
    for (const SmallOnPurpose& s : kSmallOnPurpose)
        if (name == s.name) return true;
    return false;
}
// Below this alpha a text is fading in or out, not to be read.
constexpr float kReadableAlpha = 0.5f;

// A text's box measured from the font may stand half a unit past the edge it is laid against.
constexpr float kMeasureSlack = 0.5f;

// A text as the player sees it: its words, its drawn size, its box, and the panel it lies on.
struct Shown {
    const GameObject* obj;
    std::string text;
    float size;
    Box box;
    bool onPanel = false;
    Box panel;
};

// The same raster steps the UI drawer takes (a size is rounded up, at most 1/8, then scaled down).
int RasterSize(float pixels) {
    int n = std::max(1, int(std::ceil(pixels - 0.01f)));
    int step = 1;
    while (n / step >= 16) step *= 2;
    return std::min(512, (n + step - 1) / step * step);
}

int Width(platform::Font& font, int px, std::string_view s) {
    return font.Measure(px, s).value_or(platform::Font::TextSize{}).width;
}

// The lines as the drawer breaks them: at '\n', and at the last space that keeps a line within the width.
std::vector<std::string_view> Lines(platform::Font& font, int px, std::string_view text, float width) {
    std::vector<std::string_view> lines;
    for (size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1))
        lines.push_back(text.substr(0, nl));
    lines.push_back(text);
    if (width <= 0) return lines;
    std::vector<std::string_view> wrapped;
    for (std::string_view line : lines) {
        while (float(Width(font, px, line)) > width) {
            size_t cut = std::string_view::npos;
            for (size_t sp = line.find(' '); sp != std::string_view::npos; sp = line.find(' ', sp + 1)) {
                if (sp > 0 && float(Width(font, px, line.substr(0, sp))) > width) break;
                cut = sp;
            }
            if (cut == std::string_view::npos || cut == 0) break;
            wrapped.push_back(line.substr(0, cut));
            line.remove_prefix(cut + 1);
        }
        wrapped.push_back(line);
    }
    return wrapped;
}

// The panel image of a screen: the cream board the panel's texts stand on.
const platform::UIImage* PanelImage(const GameObject& o) {
    const auto* img = o.GetComponent<platform::UIImage>();
    return img && img->sprite && img->size.x >= 900 && img->size.y >= 700 ? img : nullptr;
}

// Every screen and panel as a 18.5 : 9 screen shows the canvas, and as a 16 : 9 one does (the
// canvas letterboxed to the width, so each unit is drawn smaller).
class LayoutTest : public gulpo::test::StartedGameOn<::testing::TestWithParam<float>> {
  protected:
    LayoutTest() : font(gulpo::GameFacts::FontPaths()) {
        o = GameObjects::Instance.Get();
    }
    // Output pixels per canvas unit for a 1080-pixel-high screen of that width.
    float Unit() const {
        float w = GetParam();
        return std::min(1.0f, w / gulpo::GameFacts::kCanvasWidth);
    }

    // The texts a player can read now; what lies under an open panel's dimmed blocker is left out.
    std::vector<Shown> Texts() {
        std::vector<Shown> shown;
        UIRenderer::VisitCanvas(*game.scene, [&](GameObject& obj, const UIRenderer::Placement& at) {
            if (auto* b = obj.GetComponent<platform::UIButton>(); b && b->enabled && b->size.x >= 2000) {
                shown.clear();
                return;
            }
            const auto* t = obj.GetComponent<UIText>();
            if (!t || !t->enabled || t->text.empty() || t->fontSize <= 0) return;
            if (UIRenderer::Drawn(t->color, at).a < kReadableAlpha) return;
            Shown s{&obj, t->text, t->fontSize * std::fabs(at.scale.y), Measure(*t, at), false, {}};
            // The panel: the nearest board among the text's forebears and their children.
            for (const GameObject* up = obj.transform().parent(); up && !s.onPanel;
                 up = up->transform().parent()) {
                std::vector<const GameObject*> candidates{up};
                for (int i = 0; i < up->transform().childCount(); ++i)
                    candidates.push_back(up->transform().GetChild(i));
                for (const GameObject* c : candidates)
                    if (const auto* img = PanelImage(*c); img && c->ActiveInHierarchy()) {
                        UIRenderer::Placement p;
                        if (!Placed(*c, p)) continue;
                        Vec2 half{img->size.x * 0.5f * std::fabs(p.scale.x),
                                  img->size.y * 0.5f * std::fabs(p.scale.y)};
                        // Its cream, inside the dark rim (the art's 13 of 800 at the sides and top,
                        // 25 of 600 at the bottom, over its shadow).
                        s.panel = {{p.position.x - half.x * (1 - 26.0f / 800),
                                    p.position.y - half.y * (1 - 50.0f / 600)},
                                   {p.position.x + half.x * (1 - 26.0f / 800),
                                    p.position.y + half.y * (1 - 26.0f / 600)}};
                        s.onPanel = true;
                        break;
                    }
            }
            // A button standing beside its panel (RANG LISTA's tabs) carries its caption on its
            // own plate: the caption is judged by the canvas, not by the panel.
            if (const GameObject* up = obj.transform().parent(); s.onPanel && up) {
                UIRenderer::Placement p;
                if (const auto* b = up->GetComponent<platform::UIButton>(); b && Placed(*up, p)) {
                    Vec2 half{b->size.x * 0.5f * std::fabs(p.scale.x), b->size.y * 0.5f * std::fabs(p.scale.y)};
                    Box plate{{p.position.x - half.x, p.position.y - half.y}, {p.position.x + half.x, p.position.y + half.y}};
                    if (!plate.Overlaps(s.panel) && s.box.Inside(plate, kMeasureSlack)) s.onPanel = false;
                }
            }
            shown.push_back(s);
        });
        return shown;
    }
    bool Placed(const GameObject& which, UIRenderer::Placement& out) {
        bool found = false;
        UIRenderer::VisitCanvas(*game.scene, [&](GameObject& obj, const UIRenderer::Placement& at) {
            if (&obj == &which) {
                out = at;
                found = true;
            }
        });
        return found;
    }
    // The ink of the block of lines as drawn (from the highest glyph top to the lowest glyph
    // bottom, with its rim), in canvas units, turned with the text.
    Box Measure(const UIText& t, const UIRenderer::Placement& at) {
        int px = RasterSize(t.fontSize * std::fabs(at.scale.y) * Unit());
        const auto metrics = font.Metrics(px);
        if (!metrics) return {};
        auto lines = Lines(font, px, t.text, t.wrapWidth > 0 ? t.wrapWidth * float(px) / t.fontSize : 0);
        float w = 0;
        for (std::string_view l : lines) w = std::max(w, float(Width(font, px, l)));
        const int skip = metrics->lineSkip, ascent = metrics->ascent;
        const float blockH = float(skip * int(lines.size() - 1) + metrics->height);
        // From the block's top: the first line's highest ink and the last line's lowest.
        auto ink = [&](std::string_view line, bool top) {
            float best = top ? 1e9f : -1e9f;
            for (size_t i = 0; i < line.size();) {
                unsigned char c = line[i];
                int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                char32_t cp = n == 1 ? c : c & (0x7F >> n);
                for (int k = 1; k < n && i + k < line.size(); ++k) cp = (cp << 6) | (line[i + k] & 0x3F);
                i += n;
                const auto glyph = cp == ' ' ? std::nullopt : font.Glyph(px, cp);
                if (!glyph) continue;
                best = top ? std::min(best, float(ascent - glyph->maxY))
                           : std::max(best, float(ascent - glyph->minY));
            }
            return best;
        };
        float top = ink(lines.front(), true),
              bottom = float(skip * int(lines.size() - 1)) + ink(lines.back(), false);
        if (top > bottom) top = 0, bottom = blockH;
        float kx = t.fontSize * std::fabs(at.scale.x) / float(px),
              ky = t.fontSize * std::fabs(at.scale.y) / float(px);
        const float rim = t.outline * std::fabs(at.scale.y);
        float align = t.align == UIText::Align::Left ? 0 : t.align == UIText::Align::Center ? 0.5f : 1;
        float x0 = -align * w * kx - rim, x1 = (1 - align) * w * kx + rim;
        float y0 = (blockH * 0.5f - bottom) * ky - rim, y1 = (blockH * 0.5f - top) * ky + rim;
        Vec2 corners[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        Box b{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (Vec2 c : corners) {
            Vec2 p = at.position + platform::Rotate(c, at.rotation);
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
        }
        return b;
    }

    // Every readable text: big enough, inside the canvas and its panel, on no other text.
    void Check(const std::string& where, bool sizes = true) {
        SCOPED_TRACE(where);
        std::vector<Shown> texts = Texts();
        const Box canvas{{-gulpo::GameFacts::kCanvasWidth / 2, -gulpo::GameFacts::kCanvasHeight / 2},
                         {gulpo::GameFacts::kCanvasWidth / 2, gulpo::GameFacts::kCanvasHeight / 2}};
        // The topmost open board: the info message speaks for it and stays on it.
        const Shown* board = nullptr;
        for (const Shown& s : texts)
            if (s.onPanel) board = &s;
        for (size_t i = 0; i < texts.size(); ++i) {
            const Shown& s = texts[i];
            const std::string who = s.obj->name + " \"" + s.text + "\"";
            if (sizes && !IsSmallOnPurpose(s.obj->name)) {
                EXPECT_GE(s.size, kSmallestReadable) << who;
            }
            EXPECT_TRUE(s.box.Inside(canvas, kMeasureSlack)) << who << " " << s.box;
            if (s.onPanel) {
                EXPECT_TRUE(s.box.Inside(s.panel, kMeasureSlack)) << who << " " << s.box << " off " << s.panel;
            }
            if (s.obj == o->InfoMessage.Get() && board) {
                EXPECT_TRUE(s.box.Inside(board->panel, kMeasureSlack)) << who << " " << s.box << " off " << board->panel;
            }
            for (size_t j = i + 1; j < texts.size(); ++j) {
                if (s.obj->name == texts[j].obj->name && IsStream(s.obj->name)) continue;
                EXPECT_FALSE(s.box.Overlaps(texts[j].box))
                    << who << " " << s.box << " on " << texts[j].obj->name << " \"" << texts[j].text << "\" "
                    << texts[j].box;
            }
        }
        ++checked;
    }
    // Checks now and then while the floating texts and the message move; the sizes once the
    // texts that pop up have grown to theirs (a fifth of a second).
    void CheckFor(const std::string& where, int frames, int step = 6) {
        for (int f = 0; f <= frames; f += step) {
            Check(where + " at frame " + std::to_string(f), f >= 12);
            game.Frames(step);
        }
    }
    void CloseAll() {
        Reference::Instance->ShopManager->ShopUI->SetActive(false);
        Reference::Instance->SpiningManager->EnableWheel(false);
        Reference::Instance->SettingsManager->CloseSettings();
        gulpo::LeaderboardPanel::Instance->ClosePanel();
    }
    void Say(const std::string& m) { Reference::Instance->AnimationPlayer->PlayInfoMassageAnimation(m); }

    platform::Font font;
    GameObjects* o = nullptr;
    int checked = 0;
};

// The longest message each screen can show.
const char* const kLongMessage = "Nemas dovoljno para! Fali ti jos : 1.000.000KM, skupljaj dalje";

TEST_P(LayoutTest, MenusAndPanelsReadAndNothingOverlaps) {
    ASSERT_TRUE(font.ok());
    gulpo::TheGameManager& gm = *gulpo::TheGameManager::Instance;
    gm.SetMoney(1234567);
    gm.HighScore = 987654;
    ui->SetHighScore();
    ui->SetMoney();
    ui->EnableUI("menu");
    game.Frames(2);
    CheckFor("menu", 12);
    Say(kLongMessage);
    CheckFor("menu with a message", 120, 10);

    Reference::Instance->ShopManager->OpenShop();
    game.Frames(2);
    CheckFor("shop", 12);
    gm.SetMoney(3);
    game.Frames(2);
    game.scene->FindByName(gulpo::UiNames::kShopX5Button)->Require<platform::UIButton>().Click();
    CheckFor("shop refusing", 120, 10);
    Say(kLongMessage);
    CheckFor("shop with a long message", 120, 10);
    CloseAll();

    gm.LastRewardRecivedTime = "0";
    Reference::Instance->SpiningManager->EnableWheel(true);
    game.Frames(2);
    CheckFor("wheel", 12);
    Reference::Instance->SpiningManager->Award("1000");
    CheckFor("wheel's result", 120, 10);
    Say(kLongMessage);
    CheckFor("wheel with a long message", 120, 10);
    CloseAll();

    Reference::Instance->SettingsManager->OpenSettings();
    game.Frames(2);
    CheckFor("settings", 12);
    Reference::Instance->SettingsManager->SetMusicVolume(0);
    game.scene->FindByName("SettingsMusicVolumeDown")->Require<platform::UIButton>().Click();
    CheckFor("settings refusing", 120, 10);
    CloseAll();

    gulpo::LeaderboardPanel::Instance->OpenPanel();
    game.Frames(2);
    CheckFor("leaderboard", 12);
    game.scene->FindByName(gulpo::UiNames::kLeaderboardRenameButton)->Require<platform::UIButton>().Click();
    CheckFor("leaderboard refusing", 30);
    CloseAll();

    // Full rows, each with its GLEDAJ: the longest names, scores and advantages there are.
    auto& rows = gulpo::CloudOneServices::Instance->Rows;
    rows.clear();
    for (int i = 0; i < gulpo::LeaderboardLayout::kRows; ++i)
        rows.push_back({i + 1, "Šašavi Čvarak Đžž 99", 987654321 - i, i == 4, 5, 12, "a1b2c3d4e5f60718"});
    gulpo::LeaderboardPanel::Instance->OpenPanel();
    game.Frames(2);
    EXPECT_TRUE(game.scene->FindByName(gulpo::UiNames::LeaderboardWatch(9))->activeSelf());
    CheckFor("leaderboard with runs to watch", 12);
    gulpo::LeaderboardPanel::Instance->SetNote("Nema veze sa serverom, bolan. Vožnja se ne može gledati.");
    CheckFor("leaderboard saying a run cannot be watched", 12);
    CloseAll();
    rows.clear();
    // Over a watched run: its controls and whose run it is, the run's own texts under the blocker.
    ui->StartPlaying();
    game.scene->FindByName(gulpo::UiNames::kWatchUI)->SetActive(true);
    game.scene->FindByName(gulpo::UiNames::kWatchNote)->Require<UIText>().text = "GLEDAŠ Šašavi Čvarak Đžž 99: 987.654.321";
    game.Frames(2);
    CheckFor("a watched run", 12);
    game.scene->FindByName(gulpo::UiNames::kWatchUI)->SetActive(false);
    ui->HomeBtn();

    ui->EnableUI("taptoplayui");
    game.Frames(2);
    CheckFor("tap to play", 12);
    Say(kLongMessage);
    CheckFor("tap to play with a message", 120, 10);

    ui->StartPlaying();
    game.Frames(2);
    ui->PauseBtn();
    game.Frames(2);
    CheckFor("pause", 12);
    Reference::Instance->SettingsManager->OpenSettings();
    game.Frames(2);
    CheckFor("settings over the pause", 12);
    CloseAll();
    game.scene->FindByName("ResumeButton")->Require<platform::UIButton>().Click();
    game.Frames(2);

    gm.SetScore(1234567);
    ui->EnableUI("reset");
    ui->SetScore();
    o->ResetUINewImage->SetActive(true);
    game.Frames(2);
    CheckFor("after the run", 12);
    Say(kLongMessage);
    CheckFor("after the run with a message", 120, 10);
    EXPECT_GT(checked, 100);
}

// In a run: the "+N" texts, the power mode's bonus, the fine, the HP and power gains, the money
// texts and the multiplier all at once.
TEST_P(LayoutTest, TheFloatingTextsOfARunLandOnNoOtherText) {
    ASSERT_TRUE(font.ok());
    gulpo::TheGameManager& gm = *gulpo::TheGameManager::Instance;
    gm.ScoreMultiplier = 2;
    gm.GulpoExtraLives = 3;
    ui->StartPlaying();
    game.Frames(2);
    ui->SetScoreMultiplier();
    ui->SetGulpoExtraLife();
    gm.SetScore(123456);
    ui->SetScore();
    auto& cues = *Reference::Instance->AnimationPlayer;
    auto& ev = *Reference::Instance->Event;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 6; ++i) ev.GoodFoodOnTriggerEnter("baklava", "Player");
        cues.PlayUltimateScoreAnimation(460);
        cues.PlayKaznaAnimation();
        cues.PlayNewHPTextAnimation(12, '+');
        cues.PlayNewUltimateHPTextAnimation(10);
        cues.PlayZumbarTextAnimation("1.000");
        cues.PlayTarmunTextAnimation("1.000");
        cues.PlayNewHighScoreAnimation();
        game.Frames(1);
        CheckFor("a run", 96);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutTest, ::testing::Values(2220.0f, 1920.0f),
                         [](const ::testing::TestParamInfo<float>& p) {
                             return p.param > 2000 ? std::string("Wide18_5to9") : std::string("Screen16to9");
                         });

}  // namespace
