/*
 * Finds the topmost button or checkbox at a canvas point and clicks it. Click acts at once, while
 * Press only tests the point and queues it. OnInput then looks the control up afresh, so a queued
 * press goes to whatever lies there by that time.
 */
#include "platform/ui/UIInput.hpp"

#include <cmath>

#include "platform/core/GameObject.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIRenderer.hpp"

namespace platform {
namespace {

bool Contains(const UIRenderer::Placement& at, Vec2 size, Vec2 point) {
    Vec2 d = Rotate(point - at.position, -at.rotation);
    float hw = std::fabs(size.x * at.scale.x) * 0.5f, hh = std::fabs(size.y * at.scale.y) * 0.5f;
    return hw > 0 && hh > 0 && std::fabs(d.x) <= hw && std::fabs(d.y) <= hh;
}

}  // namespace

UIInput::UIInput(Scene& scene) : scene_(scene) {
    scene_.AddSystem(this);
}

UIInput::~UIInput() {
    // The scene was given a pointer to this object, so it must be taken back before the object
    // goes.
    scene_.RemoveSystem(this);
}

Component* UIInput::TopmostAt(Vec2 point) const {
    Component* top = nullptr;
    UIRenderer::VisitCanvas(scene_, [&](GameObject& obj, const UIRenderer::Placement& at) {
        for (const auto& c : obj.components()) {
            if (!c->enabled || c->IsRemoved()) continue;
            // Later visits overwrite earlier ones, so the last drawn control wins. Interactable is
            // not checked, so a dimmed button still blocks what lies under it.
            if (auto* b = dynamic_cast<UIButton*>(c.get()); b && Contains(at, b->size, point)) top = b;
            if (auto* x = dynamic_cast<UICheckbox*>(c.get()); x && Contains(at, x->size, point)) top = x;
        }
    });
    return top;
}

bool UIInput::Click(Vec2 point) {
    Component* top = TopmostAt(point);
    if (auto* b = dynamic_cast<UIButton*>(top)) return b->Click();
    if (auto* x = dynamic_cast<UICheckbox*>(top)) return x->Click();
    return false;
}

bool UIInput::Hit(Vec2 point) const {
    return TopmostAt(point) != nullptr;
}

bool UIInput::Press(Vec2 point) {
    if (!Hit(point)) return false;
    pending_.push_back(point);
    return true;
}

void UIInput::OnInput() {
    // Handlers may press again (or change the canvas); take this frame's presses first.
    std::vector<Vec2> presses;
    // Presses queued by a handler wait in pending_ for the next call.
    presses.swap(pending_);
    for (Vec2 p : presses) Click(p);
}

}  // namespace platform
