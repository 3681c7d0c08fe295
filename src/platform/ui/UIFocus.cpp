/*
 * Keeps one focus among the buttons and checkboxes of the canvas and presses the control that
 * holds it. The reachable list is not cached: Refresh and Move rebuild it from the scene, and
 * Focus then carries the focused flag from the old control to the new one. Apply joins the two
 * reasons for showing the focus and drops it when neither holds.
 */
#include "platform/ui/UIFocus.hpp"

#include <cmath>
#include <limits>

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIRenderer.hpp"

namespace platform {
namespace {

// Controls that cannot take the focus are listed too, because they can still cover others.
struct Control {
    Component* component;
    UIRenderer::Placement at;
    Vec2 size;
    bool wanted;  // could take the focus, if nothing lies over it
};

bool Contains(const UIRenderer::Placement& at, Vec2 size, Vec2 point) {
    // Turning the offset back by the control's rotation allows a plain test against half extents:
    // size 200 x 100 at scale 0.5 reaches 50 and 25 from its position. A mirrored (negative) scale
    // works through fabs, and a zero extent holds no point.
    Vec2 d = Rotate(point - at.position, -at.rotation);
    float hw = std::fabs(size.x * at.scale.x) * 0.5f, hh = std::fabs(size.y * at.scale.y) * 0.5f;
    return hw > 0 && hh > 0 && std::fabs(d.x) <= hw && std::fabs(d.y) <= hh;
}

// A null control is fine here: both casts then give null.
void SetFlag(Component* c, bool on) {
    if (auto* b = dynamic_cast<UIButton*>(c)) b->focused = on;
    if (auto* x = dynamic_cast<UICheckbox*>(c)) x->focused = on;
}

}  // namespace

UIFocus::~UIFocus() {
    // With both reasons off, Apply drops the focus, so a control that outlives this object does
    // not keep its flag.
    padsShown_ = keysShown_ = false;
    Apply();
}

std::vector<UIFocus::Candidate> UIFocus::Reachable() const {
    // Every control on the canvas in drawing order; a later one lies over an earlier one.
    std::vector<Control> controls;
    UIRenderer::VisitCanvas(scene_, [&](GameObject& obj, const UIRenderer::Placement& at) {
        for (const auto& c : obj.components()) {
            if (!c->enabled || c->IsRemoved()) continue;
            if (auto* b = dynamic_cast<UIButton*>(c.get()))
                controls.push_back({b, at, b->size, b->navigable && b->Answers()});
            else if (auto* x = dynamic_cast<UICheckbox*>(c.get()))
                controls.push_back(
                    {x, at, x->size, x->interactable && x->navigable && !x->onValueChanged.empty()});
        }
    });
    std::vector<Candidate> out;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (!controls[i].wanted) continue;
        Vec2 centre = controls[i].at.position;
        bool covered = false;
        // Only later controls can lie on top. Just the centre is tested, so a control with a
        // covered edge stays reachable.
        for (size_t j = i + 1; j < controls.size() && !covered; ++j)
            covered = Contains(controls[j].at, controls[j].size, centre);
        if (!covered) out.push_back({controls[i].component, centre});
    }
    return out;
}

Component* UIFocus::focused() const {
    Component* c = focused_.Get();
    return c && !c->IsRemoved() ? c : nullptr;
}

void UIFocus::Focus(Component* control) {
    // This also ends the call when null is asked for and the focused control has been removed,
    // since focused() is null then.
    if (control == focused()) return;
    SetFlag(focused(), false);
    focused_ = control ? control->SelfRef<Component>() : Ref<Component>();
    SetFlag(control, true);
}

void UIFocus::SetShown(bool shown) {
    padsShown_ = shown;
    Apply();
}

void UIFocus::SetKeysShown(bool shown) {
    keysShown_ = shown;
    Apply();
}

void UIFocus::Apply() {
    shown_ = padsShown_ || keysShown_;
    if (shown_)
        Refresh();
    else
        Focus(nullptr);
}

void UIFocus::Refresh() {
    if (!shown_) return;
    std::vector<Candidate> reachable = Reachable();
    for (const Candidate& c : reachable)
        if (c.control == focused()) return;
    Focus(reachable.empty() ? nullptr : reachable.front().control);
}

bool UIFocus::Move(Vec2 direction) {
    if (!shown_) return false;
    std::vector<Candidate> reachable = Reachable();
    const Candidate* from = nullptr;
    for (const Candidate& c : reachable)
        if (c.control == focused()) from = &c;
    // Without a reachable starting point the direction is ignored and the first control takes the
    // focus.
    if (!from) {
        Focus(reachable.empty() ? nullptr : reachable.front().control);
        return focused() != nullptr;
    }
    float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (len <= 0) return false;
    Vec2 dir{direction.x / len, direction.y / len};
    // The nearest control ahead, sideways distance counting three times: a straight neighbour
    // wins over a closer one off to the side.
    const Candidate* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Candidate& c : reachable) {
        if (&c == from) continue;
        Vec2 d = c.centre - from->centre;
        float along = d.x * dir.x + d.y * dir.y;
        // Drops controls behind, level with or at most one unit ahead of the current one.
        if (along <= 1) continue;
        float side = std::fabs(d.x * dir.y - d.y * dir.x);
        // Moving right from (0, 0), a control at (100, 0) scores 100 and one at (50, 30) scores 50
        // + 90 = 140, so the farther but straight one wins.
        float score = along + 3 * side;
        if (score < bestScore) {
            bestScore = score;
            best = &c;
        }
    }
    if (!best) return false;
    Focus(best->control);
    return true;
}

bool UIFocus::Press() {
    if (!shown_) return false;
    // The canvas may have changed since the last refresh, so the press can land on a newly chosen
    // control.
    Refresh();
    Component* c = focused();
    if (!c) return false;
    if (auto* b = dynamic_cast<UIButton*>(c)) b->Click();
    if (auto* x = dynamic_cast<UICheckbox*>(c)) x->Click();
    return true;
}

}  // namespace platform
