/*
 * Fades HUD regions while the player's box overlaps them. Start makes sure the members present
 * have a UIGroup, and Update projects the player onto the canvas, moves each region's alpha a step
 * towards its target and writes it to the groups only when something changed.
 */
#include "presentation/HudFade.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/DeterministicMath.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIGroup.hpp"
#include "state/GameFacts.hpp"

namespace gulpo {

void HudFade::Start() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    for (Region& r : Regions)
        for (auto& m : r.members)
            if (m && !m->GetComponent<platform::UIGroup>()) m->AddComponent<platform::UIGroup>();
}

bool HudFade::PlayerOnCanvas(platform::Vec2& min, platform::Vec2& max) const {
    platform::Camera* cam = platform::Camera::Main(scene());
    if (!Player || !cam || cam->orthographicSize <= 0) return false;
    // Canvas units per world unit: orthographicSize is half the view's height, so it is matched
    // with half the canvas height.
    const float unit = GameFacts::kCanvasHeight * 0.5f / cam->orthographicSize;
    const platform::Transform& t = Player->transform();
    platform::Vec3 p = t.position(), eye = cam->transform().position();
    // Stands in for a player without a sprite: a box one world unit wide and high.
    platform::Vec2 half{0.5f, 0.5f};
    if (auto* look = Player->GetComponent<platform::SpriteRenderer>(); look && look->sprite) {
        platform::Vec3 s = t.lossyScale();
        half = {std::fabs(look->sprite->size.x * s.x) * 0.5f, std::fabs(look->sprite->size.y * s.y) * 0.5f};
    }
    // The box around him as he is tilted.
    float a = t.rotation() * platform::kDegToRad;
    float c = std::fabs(platform::Cos(a)), sn = std::fabs(platform::Sin(a));
    // Half extents of the upright box around the tilted one: halves of 0.5 at 45 degrees reach
    // about 0.71 each way.
    platform::Vec2 reach{half.x * c + half.y * sn, half.x * sn + half.y * c};
    platform::Vec2 centre{(p.x - eye.x) * unit, (p.y - eye.y) * unit};
    min = {centre.x - reach.x * unit, centre.y - reach.y * unit};
    max = {centre.x + reach.x * unit, centre.y + reach.y * unit};
    return true;
}

void HudFade::Update() {
    platform::Vec2 lo, hi;
    bool seen = PlayerOnCanvas(lo, hi);
    // Unscaled, so a display that faded while he flew is back at once after a pause.
    const float step = FadeSpeed * platform::Scene::kFrameTime;
    if (given_.size() != Regions.size()) given_.resize(Regions.size());
    for (size_t k = 0; k < Regions.size(); ++k) {
        Region& r = Regions[k];
        // Strict comparisons, so boxes that merely share an edge do not count as overlapping.
        bool under = seen && lo.x < r.max.x && hi.x > r.min.x && lo.y < r.max.y && hi.y > r.min.y;
        float target = under ? FadedAlpha : 1.0f;
        // The min and max stop the step at the target, so alpha cannot swing around it.
        r.alpha = r.alpha < target ? std::min(target, r.alpha + step) : std::max(target, r.alpha - step);
        Given& g = given_[k];
        // The -1 matches no alpha in the fade range, so a rebuilt entry gets its alpha written.
        if (g.groups.size() != r.members.size()) g = {std::vector<platform::Ref<platform::UIGroup>>(r.members.size()), -1};
        bool found = false;
        for (size_t i = 0; i < r.members.size(); ++i)
            if (!g.groups[i] && r.members[i]) {
                g.groups[i] = r.members[i]->GetRef<platform::UIGroup>();
                found = true;
            }
        // A newly found group needs the alpha even when the region's value has not moved.
        if (r.alpha == g.alpha && !found) continue;
        g.alpha = r.alpha;
        for (auto& group : g.groups)
            if (platform::UIGroup* u = group.Get()) u->alpha = r.alpha;
    }
}

}  // namespace gulpo
