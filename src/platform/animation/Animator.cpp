/*
 * Plays keyframe clips on a game object by writing its scale, position, tint and its children's
 * active flags. Play undoes the previous state's pose, lets Begin record the base values and
 * applies the first pose; after that Update advances time_ and LateUpdate has Apply write the
 * pose. The base is a property's value without the animation, the written value is the last pose.
 * Comparing the live value with the written one reveals changes by other code, which Apply adopts
 * as the base and Restore leaves in place.
 */
#include "platform/animation/Animator.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"

namespace platform {
namespace {

float& Axis(Vec3& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
float Axis(const Vec3& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

float& Channel(Color& c, int i) {
    switch (i) {
        case 0:
            return c.r;
        case 1:
            return c.g;
        case 2:
            return c.b;
        default:
            return c.a;
    }
}

float Lerp(float a, float b, float u) {
    return a + (b - a) * u;
}
Vec3 Lerp(Vec3 a, Vec3 b, float u) {
    return {Lerp(a.x, b.x, u), Lerp(a.y, b.y, u), Lerp(a.z, b.z, u)};
}
Color Lerp(Color a, Color b, float u) {
    return {Lerp(a.r, b.r, u), Lerp(a.g, b.g, u), Lerp(a.b, b.b, u), Lerp(a.a, b.a, u)};
}

// Gives the first key later than t. With keys at 0, 1 and 3 and t = 1 that is the key at 3, so the
// one before it is in force at t.
template <class Key>
auto Segment(const std::vector<Key>& keys, float t) {
    return std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
}

// Keys must be sorted by time and the track not empty.
template <class Key, class V>
V Sample(const std::vector<Key>& keys, V Key::*value, float t) {
    // Outside the track the end keys hold, which also keeps both neighbours below in range.
    if (t <= keys.front().time) return keys.front().*value;
    if (t >= keys.back().time) return keys.back().*value;
    auto next = Segment(keys, t);
    const Key& b = *next;
    const Key& a = *(next - 1);
    float span = b.time - a.time;
    // Keys of value 1 at time 0 and value 3 at time 2 give, at t = 0.5, the fraction 0.25 and the
    // value 1.5.
    return Lerp(a.*value, b.*value, span > 0 ? (t - a.time) / span : 1.0f);
}

template <class Key>
bool SortedByTime(const std::vector<Key>& keys) {
    return std::is_sorted(keys.begin(), keys.end(),
                          [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Stable, so keys with equal times keep their authored order; inside a track such a pair makes a
// jump from the first value to the second.
template <class Key>
void SortByTime(std::vector<Key>& keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

}  // namespace

void Animator::AddState(std::shared_ptr<const AnimationClip> clip) {
    if (!clip) return;
    // The clip is shared and const, so an unsorted one is sorted in a copy and the caller's stays
    // as it was.
    if (!SortedByTime(clip->scale) || !SortedByTime(clip->offset) || !SortedByTime(clip->color) ||
        !SortedByTime(clip->alpha) || !SortedByTime(clip->active)) {
        auto sorted = std::make_shared<AnimationClip>(*clip);
        SortByTime(sorted->scale);
        SortByTime(sorted->offset);
        SortByTime(sorted->color);
        SortByTime(sorted->alpha);
        SortByTime(sorted->active);
        clip = sorted;
    }
    // An axis counts as animated only if some key departs from the neutral value, 1 for scale and
    // 0 for offset. A clip that scales x alone leaves y and z to other code.
    State s;
    for (const auto& k : clip->scale)
        for (int i = 0; i < 3; ++i)
            if (Axis(k.scale, i) != 1) s.scaleAxes[i] = true;
    for (const auto& k : clip->offset)
        for (int i = 0; i < 3; ++i)
            if (Axis(k.offset, i) != 0) s.offsetAxes[i] = true;
    s.clip = std::move(clip);
    std::string name = s.clip->name;
    states_[name] = std::move(s);
}

bool Animator::HasState(const std::string& name) const {
    return states_.count(name) > 0;
}

bool Animator::Play(const std::string& name) {
    auto it = states_.find(name);
    if (it == states_.end()) {
        Log::Error("Animator on " + gameObject().name + " has no state " + name);
        return false;
    }
    // Repeating the call for a running loop, or for a running clip without restartOnPlay, succeeds
    // and leaves time_ alone.
    if (playing_ && currentName_ == name && (current_.clip->loop || !current_.clip->restartOnPlay))
        return true;
    // Back to the base first, so restarting a state every frame cannot make it drift, and a
    // state that ended in a kept pose (a text faded out) starts again from the authored look,
    // not from that pose.
    if (playing_ || holding_) Restore();
    holding_ = false;
    // Must follow Restore, which reads the old current_. It is a copy, so AddState with the same
    // name does not disturb the state being played.
    current_ = it->second;
    currentName_ = name;
    time_ = 0;
    playing_ = true;
    ++playCounts_[name];
    Begin();
    Apply(0);
    return true;
}

// Does not undo a pose held from a finished clip; holding_ stays set, so the next successful Play
// does.
void Animator::Stop() {
    if (playing_) Restore();
    playing_ = false;
    currentName_.clear();
}

const std::string& Animator::currentState() const {
    return currentName_;
}

bool Animator::isPlaying() const {
    return playing_;
}

int Animator::playCount(const std::string& name) const {
    auto it = playCounts_.find(name);
    return it == playCounts_.end() ? 0 : it->second;
}

void Animator::Update() {
    if (!playing_) return;
    time_ += current_.clip->unscaledTime ? Scene::kFrameTime : scene().deltaTime();
}

void Animator::LateUpdate() {
    if (!playing_) return;
    const AnimationClip& clip = *current_.clip;
    if (clip.loop) {
        // With length 2 and time_ 5 the pose is that of time 1. A loop of no length stays at 0, as
        // fmod by zero gives NaN.
        Apply(clip.length > 0 ? std::fmod(time_, clip.length) : 0);
    } else if (time_ >= clip.length) {
        Apply(clip.length);
        if (clip.restoreAtEnd)
            Restore();
        else
            holding_ = true;
        playing_ = false;
    } else {
        Apply(time_);
    }
}

// Looked up afresh on each use, so a component that has gone gives null and is skipped.
Color* Animator::TintOf(int kind) const {
    GameObject& o = gameObject();
    switch (kind) {
        case 0:
            if (auto* c = o.GetComponent<SpriteRenderer>()) return &c->color;
            break;
        case 1:
            if (auto* c = o.GetComponent<UIImage>()) return &c->color;
            break;
        default:
            if (auto* c = o.GetComponent<UIText>()) return &c->color;
            break;
    }
    return nullptr;
}

void Animator::Begin() {
    const AnimationClip& clip = *current_.clip;
    Transform& t = transform();
    // Base and written start equal, so the first Apply sees no outside change.
    baseScale_ = writtenScale_ = t.localScale();
    basePosition_ = writtenPosition_ = t.localPosition();
    bool tinted = !clip.color.empty() || !clip.alpha.empty();
    for (int k = 0; k < kTintKinds; ++k) {
        Color* c = tinted ? TintOf(k) : nullptr;
        tints_[k].present = c != nullptr;
        if (c) tints_[k].base = tints_[k].written = *c;
    }
    childBase_.clear();
    if (!clip.active.empty())
        for (int i = 0; i < t.childCount(); ++i) {
            GameObject* child = t.GetChild(i);
            // A null child still takes a slot, which keeps list positions equal to child indexes.
            childBase_.push_back(child && child->activeSelf());
        }
    childWritten_ = childBase_;
}

void Animator::Apply(float time) {
    const AnimationClip& clip = *current_.clip;
    Transform& t = transform();
    // On each keyed property: adopt what the game wrote since the last frame as the new base.
    if (!clip.scale.empty()) {
        Vec3 s = t.localScale();
        Vec3 k = Sample(clip.scale, &AnimationClip::ScaleKey::scale, time);
        for (int i = 0; i < 3; ++i) {
            if (!current_.scaleAxes[i]) continue;
            // Base 2 with key 1.5 writes 3. If other code then sets 4, that differs from 3 and
            // becomes the base, and the same key now writes 6.
            if (Axis(s, i) != Axis(writtenScale_, i)) Axis(baseScale_, i) = Axis(s, i);
            Axis(s, i) = Axis(baseScale_, i) * Axis(k, i);
        }
        writtenScale_ = s;
        t.SetLocalScale(s);
    }
    if (!clip.offset.empty()) {
        Vec3 p = t.localPosition();
        Vec3 k = Sample(clip.offset, &AnimationClip::OffsetKey::offset, time);
        for (int i = 0; i < 3; ++i) {
            if (!current_.offsetAxes[i]) continue;
            if (Axis(p, i) != Axis(writtenPosition_, i)) Axis(basePosition_, i) = Axis(p, i);
            Axis(p, i) = Axis(basePosition_, i) + Axis(k, i);
        }
        writtenPosition_ = p;
        t.SetLocalPosition(p);
    }
    if (!clip.color.empty() || !clip.alpha.empty()) {
        // Without a colour track only alpha is animated, so the loop starts at channel 3 and
        // leaves red, green and blue to other code.
        int first = clip.color.empty() ? 3 : 0;
        for (int kind = 0; kind < kTintKinds; ++kind) {
            Tint& tint = tints_[kind];
            Color* c = tint.present ? TintOf(kind) : nullptr;
            if (!c) continue;
            for (int i = first; i < 4; ++i)
                if (Channel(*c, i) != Channel(tint.written, i)) Channel(tint.base, i) = Channel(*c, i);
            Color out = *c;
            if (!clip.color.empty()) out = Sample(clip.color, &AnimationClip::ColorKey::color, time);
            // The alpha key multiplies: over a base alpha of 0.8 a key of 0.5 gives 0.4. With a
            // colour track the sampled alpha takes the base's place.
            if (!clip.alpha.empty())
                out.a = (clip.color.empty() ? tint.base.a : out.a) *
                        Sample(clip.alpha, &AnimationClip::AlphaKey::alpha, time);
            tint.written = *c = out;
        }
    }
    if (!clip.active.empty()) {
        // Before the first key the children keep their base flags. keyed also guarantees that a
        // key stands before the one Segment returns.
        bool keyed = time >= clip.active.front().time;
        bool value = keyed && (Segment(clip.active, time) - 1)->active;
        for (size_t i = 0; i < childBase_.size(); ++i) {
            GameObject* child = t.GetChild(int(i));
            if (!child) continue;
            if (child->activeSelf() != childWritten_[i]) childBase_[i] = child->activeSelf();
            bool want = keyed ? value : bool(childBase_[i]);
            childWritten_[i] = want;
            child->SetActive(want);
        }
    }
}

void Animator::Restore() {
    const AnimationClip& clip = *current_.clip;
    Transform& t = transform();
    // Whatever the game wrote after the last pose wins over the base.
    if (!clip.scale.empty()) {
        Vec3 s = t.localScale();
        // An axis last written as 3 over base 2 returns to 2 if it still reads 3; if it reads 4,
        // the 4 stays.
        for (int i = 0; i < 3; ++i)
            if (current_.scaleAxes[i] && Axis(s, i) == Axis(writtenScale_, i))
                Axis(s, i) = Axis(baseScale_, i);
        t.SetLocalScale(s);
    }
    if (!clip.offset.empty()) {
        Vec3 p = t.localPosition();
        for (int i = 0; i < 3; ++i)
            if (current_.offsetAxes[i] && Axis(p, i) == Axis(writtenPosition_, i))
                Axis(p, i) = Axis(basePosition_, i);
        t.SetLocalPosition(p);
    }
    if (!clip.color.empty() || !clip.alpha.empty()) {
        int first = clip.color.empty() ? 3 : 0;
        for (int kind = 0; kind < kTintKinds; ++kind) {
            Color* c = tints_[kind].present ? TintOf(kind) : nullptr;
            if (!c) continue;
            for (int i = first; i < 4; ++i)
                if (Channel(*c, i) == Channel(tints_[kind].written, i))
                    Channel(*c, i) = Channel(tints_[kind].base, i);
        }
    }
    // Without an active track the list is empty and the loop does nothing.
    for (size_t i = 0; i < childBase_.size(); ++i) {
        GameObject* child = t.GetChild(int(i));
        if (child && child->activeSelf() == childWritten_[i]) child->SetActive(childBase_[i]);
    }
    childBase_.clear();
    childWritten_.clear();
}

}  // namespace platform
