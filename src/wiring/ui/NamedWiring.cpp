/*
 * Attaches handlers to buttons and checkboxes that it looks up by name in one scene. The by-name
 * calls resolve the object through Find and hand it to the overload that takes a pointer, which
 * checks for the component and appends the handler. A miss at either step logs an error and adds
 * nothing, so one absent control does not stop the rest of the wiring.
 */
#include "wiring/ui/NamedWiring.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"

namespace gulpo {

using platform::GameObject;

platform::Ref<GameObject> NamedWiring::Find(const std::string& name, const std::string& purpose) {
    if (GameObject* o = scene_.FindByName(name)) return o->ref();
    platform::Log::Error("UI wiring: no object named " + name + " for " + purpose);
    return {};
}

void NamedWiring::OnClick(const std::string& name, const std::string& purpose, std::function<void()> fn) {
    platform::Ref<GameObject> o = Find(name, purpose);
    // Find has already logged a missing object, so going on with an empty handle would report the
    // same miss twice.
    if (o) OnClick(o.Get(), name, purpose, std::move(fn));
}

void NamedWiring::OnClick(GameObject* object, const std::string& name, const std::string& purpose,
                          std::function<void()> fn) {
    // A null object is treated like one without a button: one error line, and `fn` is dropped.
    auto* button = object ? object->GetComponent<platform::UIButton>() : nullptr;
    if (!button) {
        platform::Log::Error("UI wiring: no button " + name + " for " + purpose);
        return;
    }
    button->onClick.push_back(std::move(fn));
}

void NamedWiring::OnRefused(GameObject* object, const std::string& name, const std::string& purpose,
                            std::function<void()> fn) {
    auto* button = object ? object->GetComponent<platform::UIButton>() : nullptr;
    if (!button) {
        platform::Log::Error("UI wiring: no button " + name + " for " + purpose);
        return;
    }
    button->onRefused.push_back(std::move(fn));
}

platform::Ref<GameObject> NamedWiring::OnAnyPress(const std::string& name, const std::string& purpose,
                                                  std::function<void()> fn) {
    platform::Ref<GameObject> o = Find(name, purpose);
    if (!o) return o;
    // Passed as a copy, because the refusal list below needs `fn` too; only the last use may move
    // it.
    OnClick(o.Get(), name, purpose, fn);
    // No error here if the button is missing, as OnClick has just logged it. The object is still
    // returned in that case.
    if (auto* button = o->GetComponent<platform::UIButton>()) button->onRefused.push_back(std::move(fn));
    return o;
}

void NamedWiring::OnChange(GameObject* object, const std::string& name, const std::string& purpose,
                           std::function<void()> fn) {
    auto* box = object ? object->GetComponent<platform::UICheckbox>() : nullptr;
    if (!box) {
        platform::Log::Error("UI wiring: no checkbox " + name + " for " + purpose);
        return;
    }
    box->onValueChanged.push_back(std::move(fn));
}

}  // namespace gulpo
