/*
 * Moves the settings between their fields and the preferences store, and converts volumes to steps
 * and gains. Load passes each key through a volume or flag loader to ReadInt, which lets a field
 * change only for an accepted integer. Write uses the same keys, so a setting added to one belongs
 * in the other too.
 */
#include "state/Settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>

#include "platform/core/Log.hpp"
#include "platform/store/PrefsStore.hpp"

namespace gulpo {
namespace {

// True with the integer stored under key when there is one that `valid` accepts. A value that is
// there but wrong gets one line saying what was found and what is used instead.
bool ReadInt(const platform::PrefsStore& store, const char* key, bool (*valid)(int64_t), int fallback,
             int64_t& out) {
    auto it = store.values().find(key);
    // A missing key is no error, so it returns without a log line; out is written only on success.
    if (it == store.values().end()) return false;
    if (auto* n = std::get_if<int64_t>(&it->second)) {
        if (valid(*n)) {
            out = *n;
            return true;
        }
        platform::Log::Error(std::string("Settings: ") + key + " holds " + std::to_string(*n) +
                             ", which is not a valid value; using " + std::to_string(fallback));
        return false;
    }
    platform::Log::Error(std::string("Settings: ") + key + " holds text where a number belongs; using " +
                         std::to_string(fallback));
    return false;
}

bool ValidVolume(int64_t v) {
    return v >= 0 && v <= Settings::kMaxVolume && v % Settings::kVolumeStep == 0;
}
bool ValidFlag(int64_t v) {
    return v == 0 || v == 1;
}

void LoadVolume(const platform::PrefsStore& store, const char* key, int& field) {
    int64_t v = 0;
    // The field's current value doubles as the fallback named in the log, and stays untouched when
    // ReadInt returns false.
    if (ReadInt(store, key, ValidVolume, field, v)) field = int(v);
}
void LoadFlag(const platform::PrefsStore& store, const char* key, bool& field) {
    int64_t v = 0;
    if (ReadInt(store, key, ValidFlag, field ? 1 : 0, v)) field = v == 1;
}

}  // namespace

void Settings::Load(const platform::PrefsStore& store) {
    LoadVolume(store, "MusicVolume", MusicVolume);
    LoadVolume(store, "EffectVolume", EffectVolume);
    LoadFlag(store, "ShowSpeedometer", ShowSpeedometer);
    LoadFlag(store, "MuteEffects", MuteEffects);
    LoadFlag(store, "FullScreen", FullScreen);
    LoadFlag(store, "Ghosts", Ghosts);
}

void Settings::Write(platform::PrefsStore& store) const {
    store.SetInt("MusicVolume", MusicVolume);
    store.SetInt("EffectVolume", EffectVolume);
    store.SetInt("ShowSpeedometer", ShowSpeedometer ? 1 : 0);
    store.SetInt("MuteEffects", MuteEffects ? 1 : 0);
    store.SetInt("FullScreen", FullScreen ? 1 : 0);
    store.SetInt("Ghosts", Ghosts ? 1 : 0);
}

float Settings::VolumeGain(int percent) {
    const int p = std::clamp(percent, 0, kMaxVolume);
    // Silence needs its own case: the formula below would give -30 dB, a gain of about 0.03.
    if (p == 0) return 0.0f;
    if (p == kMaxVolume) return 1.0f;
    // For example, 50 % is five steps below full: -15 dB, a gain of about 0.18.
    const float db = -kVolumeStepDb * float(kMaxVolume - p) / float(kVolumeStep);
    return std::pow(10.0f, db / 20.0f);
}

int Settings::ToStep(int percent) {
    int p = std::clamp(percent, 0, kMaxVolume);
    // Adding half a step before the integer division rounds halves up: 44 gives 40, 45 gives 50.
    return (p + kVolumeStep / 2) / kVolumeStep * kVolumeStep;
}

}  // namespace gulpo
