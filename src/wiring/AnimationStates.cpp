#include "wiring/AnimationStates.hpp"

#include <functional>
#include <map>

#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"

namespace gulpo {
namespace {

using Clip = platform::AnimationClip;
using platform::Color;
using platform::Vec3;

Clip Base(const char* name, float length, bool loop = false, bool unscaled = false) {
    Clip c;
    c.name = name;
    c.length = length;
    c.loop = loop;
    c.unscaledTime = unscaled;
    return c;
}

// A quick grow-and-settle, the everyday "look here".
Clip Pulse(const char* name, float length, float peak, bool unscaled = false) {
    Clip c = Base(name, length, false, unscaled);
    c.scale = {{0, {1, 1, 1}}, {length * 0.35f, {peak, peak, 1}}, {length, {1, 1, 1}}};
    return c;
}

// A floating text: fades in, rises and fades out, and stays faded until it is played again.
Clip Float(const char* name, float length, float rise, bool unscaled = false) {
    Clip c = Base(name, length, false, unscaled);
    c.restoreAtEnd = false;
    c.alpha = {{0, 0}, {length * 0.12f, 1}, {length * 0.7f, 1}, {length, 0}};
    c.offset = {{0, {0, 0, 0}}, {length, {0, rise, 0}}};
    c.scale = {{0, {0.6f, 0.6f, 1}}, {length * 0.15f, {1.15f, 1.15f, 1}}, {length * 0.3f, {1, 1, 1}}};
    return c;
}

// A tint flash that ends on white (the untinted look).
Clip Flash(const char* name, float length, Color tint, int blinks = 1) {
    Clip c = Base(name, length);
    float step = length / float(blinks * 2);
    for (int i = 0; i < blinks; ++i) {
        c.color.push_back({step * float(2 * i), Color::White()});
        c.color.push_back({step * float(2 * i + 1), tint});
    }
    c.color.push_back({length, Color::White()});
    return c;
}

// Children shown for a moment while the object pops and rises.
Clip Popup(const char* name, float length, float rise) {
    Clip c = Base(name, length);
    c.active = {{0, true}, {length, false}};
    c.offset = {{0, {0, 0, 0}}, {length, {0, rise, 0}}};
    c.scale = {{0, {0.5f, 0.5f, 1}}, {length * 0.15f, {1.2f, 1.2f, 1}}, {length * 0.3f, {1, 1, 1}}};
    c.restoreAtEnd = true;
    return c;
}

// Long on purpose: one entry per named state, so a state is found by its name in one place.
const std::map<std::string, std::function<Clip()>>& Table() {
    static const std::map<std::string, std::function<Clip()>> table = {
        // HP bar
        {"BarGoGreenOnStart",
         [] {
             return Flash("BarGoGreenOnStart", 0.8f, {0.5f, 1, 0.5f, 1}, 2);
         }},
        {"HpBarGoodFood",
         [] {
             Clip c = Flash("HpBarGoodFood", 0.35f, {0.6f, 1, 0.6f, 1});
             c.scale = {{0, {1, 1, 1}}, {0.12f, {1, 1.45f, 1}}, {0.35f, {1, 1, 1}}};
             return c;
         }},
        {"HpBarBadFood",
         [] {
             Clip c = Flash("HpBarBadFood", 0.4f, {1, 0.25f, 0.2f, 1}, 2);
             c.offset = {{0, {0, 0, 0}},
                         {0.05f, {6, 0, 0}},
                         {0.1f, {-6, 0, 0}},
                         {0.15f, {4, 0, 0}},
                         {0.2f, {0, 0, 0}}};
             return c;
         }},
        {"HpBarPigEffect",
         [] {
             return Flash("HpBarPigEffect", 0.2f, {0.75f, 0.35f, 0.9f, 1});
         }},
        // The burn flashes are asked for every frame while he burns: each runs to its end and
        // the next request starts the next one, so the flash blinks instead of staying white.
        {"HpBarBurningAnimation",
         [] {
             Clip c = Flash("HpBarBurningAnimation", 0.15f, {1, 0.55f, 0.1f, 1});
             c.restartOnPlay = false;
             return c;
         }},
        // Asked for every frame while drunk: one pulse runs on and repeats, and the bar settles
        // within a pulse once he is sober.
        {"HpBarLowHp",
         [] {
             Clip c = Base("HpBarLowHp", 0.6f);
             c.restartOnPlay = false;
             c.color = {{0, Color::White()}, {0.3f, {1, 0.3f, 0.25f, 1}}, {0.6f, Color::White()}};
             c.scale = {{0, {1, 1, 1}}, {0.3f, {1, 1.25f, 1}}, {0.6f, {1, 1, 1}}};
             return c;
         }},
        // In-game texts and icons
        {"ScoreNewStageAnimation",
         [] {
             // A peak that keeps clear of the multiplier under the score.
             Clip c = Pulse("ScoreNewStageAnimation", 0.9f, 1.25f);
             c.color = {{0, Color::White()}, {0.2f, {1, 0.9f, 0.3f, 1}}, {0.9f, Color::White()}};
             return c;
         }},
        {"GameUIMoneyTextAnimation", [] { return Pulse("GameUIMoneyTextAnimation", 0.35f, 1.4f); }},
        {"GameUIBlurEffectAnimation",
         [] {
             Clip c = Base("GameUIBlurEffectAnimation", 2.4f, true);
             c.alpha = {{0, 0.55f}, {1.2f, 1}, {2.4f, 0.55f}};
             c.scale = {{0, {1, 1, 1}}, {1.2f, {1.04f, 1.06f, 1}}, {2.4f, {1, 1, 1}}};
             return c;
         }},
        {"GameUIGulpoOnUltimateBar", [] { return Pulse("GameUIGulpoOnUltimateBar", 0.4f, 1.5f); }},
        {"GulpoOnHpBarAnimation",
         [] {
             Clip c = Pulse("GulpoOnHpBarAnimation", 0.6f, 1.6f);
             c.offset = {{0, {0, 0, 0}}, {0.2f, {0, 18, 0}}, {0.6f, {0, 0, 0}}};
             return c;
         }},
        {"NewHpTextAnimation", [] { return Float("NewHpTextAnimation", 0.9f, 70); }},
        {"NewUltimateHpText", [] { return Float("NewUltimateHpText", 0.9f, 70); }},
        {"UltimateBarScoreAnimation", [] { return Float("UltimateBarScoreAnimation", 1.0f, 90); }},
        {"NewRecordTextAnimation", [] { return Popup("NewRecordTextAnimation", 1.8f, 60); }},
        {"TarmunTextAnimation", [] { return Popup("TarmunTextAnimation", 1.2f, -80); }},
        {"ZumbarAnimation", [] { return Popup("ZumbarAnimation", 0.9f, 80); }},
        {"KaznaAnimation", [] { return Popup("KaznaAnimation", 1.6f, 40); }},
        {"GameUIToxicFlashing",
         [] {
             Clip c = Base("GameUIToxicFlashing", 0.5f, true);
             c.alpha = {{0, 0.35f}, {0.25f, 0.9f}, {0.5f, 0.35f}};
             return c;
         }},
        // Whole-screen and menu
        // A short rise: the message lives on the bottom edge, just below the controls.
        {"ShopSkinBoughtMessage", [] { return Float("ShopSkinBoughtMessage", 2.2f, 16, true); }},
        // A flash of the screen that fades away and stays away until the next switch.
        {"TransitionImageAnimation",
         [] {
             Clip c = Base("TransitionImageAnimation", 0.35f, false, true);
             c.alpha = {{0, 0.85f}, {0.35f, 0}};
             c.restoreAtEnd = false;
             return c;
         }},
        {"EpicTitleAnimation",
         [] {
             Clip c = Base("EpicTitleAnimation", 2.0f, true, true);
             c.scale = {{0, {1, 1, 1}}, {1.0f, {1.06f, 1.06f, 1}}, {2.0f, {1, 1, 1}}};
             c.offset = {{0, {0, 0, 0}}, {1.0f, {0, 10, 0}}, {2.0f, {0, 0, 0}}};
             return c;
         }},
        {"WinningTextAnimation", [] { return Pulse("WinningTextAnimation", 0.8f, 1.5f, true); }},
        {"GulpoTransitionAnimation", [] { return Pulse("GulpoTransitionAnimation", 0.5f, 1.3f); }},
        // The player
        {"PlayerGoGreen",
         [] {
             return Flash("PlayerGoGreen", 0.6f, {0.45f, 1, 0.35f, 1}, 2);
         }},
        {"PlayerGoRed",
         [] {
             Clip c = Flash("PlayerGoRed", 0.12f, {1, 0.35f, 0.25f, 1});
             c.restartOnPlay = false;
             return c;
         }},
        {"PlayerGoWhite",
         [] {
             Clip c = Base("PlayerGoWhite", 2.0f);
             for (int i = 0; i < 10; ++i) {
                 c.alpha.push_back({0.2f * float(i), 1});
                 c.alpha.push_back({0.2f * float(i) + 0.1f, 0.35f});
             }
             c.alpha.push_back({2.0f, 1});
             return c;
         }},
        {"PlayerUltimateBar",
         [] {
             Clip c = Base("PlayerUltimateBar", 0.5f, true);
             c.color = {{0, Color::White()}, {0.25f, {1, 0.85f, 0.35f, 1}}, {0.5f, Color::White()}};
             return c;
         }},
    };
    return table;
}

}  // namespace

std::shared_ptr<const platform::AnimationClip> AnimationStates::Make(const std::string& name) {
    auto it = Table().find(name);
    if (it == Table().end()) return nullptr;
    return std::make_shared<const Clip>(it->second());
}

void AnimationStates::Add(platform::GameObject& object, std::initializer_list<const char*> states) {
    auto* animator = object.GetComponent<platform::Animator>();
    if (!animator) animator = &object.AddComponent<platform::Animator>();
    for (const char* s : states) {
        if (auto clip = Make(s))
            animator->AddState(clip);
        else
            platform::Log::Error(std::string("No animation state named ") + s);
    }
}

}  // namespace gulpo
