/*
 * Creates the scene objects and UI components from which the screens are put together. Node makes
 * each object, and the larger helpers combine it with Text, Image and an input component. They
 * return the new object so that the caller can keep a handle or change it further.
 */
#include "wiring/ui/UiBuilder.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIImage.hpp"

namespace gulpo {

using platform::Color;
using platform::GameObject;
using platform::UIText;
using platform::Vec2;
using platform::Vec3;

GameObject& UiBuilder::Node(const std::string& name, GameObject& parent, Vec3 at) {
    GameObject& o = scene.CreateObject(name, &parent);
    o.transform().SetLocalPosition(at);
    return o;
}

UIText& UiBuilder::Text(GameObject& o, const std::string& text, float size, Color color, UIText::Align align,
                        float outline) {
    auto& t = o.AddComponent<UIText>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.align = align;
    t.outline = outline;
    return t;
}

platform::UIImage& UiBuilder::Image(GameObject& o, const char* sprite, Vec2 size, Color color, Vec2 pivot) {
    auto& img = o.AddComponent<platform::UIImage>();
    // With no sprite the image is a plain rectangle in `color`.
    img.sprite = sprite ? sprites.Get(sprite) : nullptr;
    img.size = size;
    img.color = color;
    img.pivot = pivot;
    return img;
}

GameObject& UiBuilder::Button(const std::string& name, GameObject& parent, Vec3 at,
                              const std::string& caption, const char* art, Vec2 size) {
    GameObject& b = Node(name, parent, at);
    Image(b, art, size);
    b.AddComponent<platform::UIButton>().size = size;
    // The caption is the button's first child, and callers reach it with GetChild(0) to change its
    // size, so nothing may be added before it. Its size follows the height: 130 gives 52.
    Text(Node("Caption", b, {0, 6, 0}), caption, size.y * 0.4f, kUiCream, UIText::Align::Center, 4);
    return b;
}

GameObject& UiBuilder::Blocker(const std::string& name, GameObject& panel) {
    GameObject& blocker = Node(name, panel);
    Image(blocker, nullptr, kUiWholeCanvas, kUiModalDim);
    // No handler is attached; the button is there to take the presses meant for whatever lies
    // behind.
    blocker.AddComponent<platform::UIButton>().size = kUiWholeCanvas;
    return blocker;
}

GameObject& UiBuilder::Checkbox(const std::string& name, GameObject& parent, Vec3 at,
                                const std::string& label, bool on) {
    GameObject& row = Node(name, parent, at);
    auto& box = row.AddComponent<platform::UICheckbox>();
    box.size = {90, 90};
    box.isOn = on;
    // The label is a child of `parent`, not of the row, so hiding the returned object leaves the
    // label visible. A box at x -420 has its label at -350.
    Text(Node("Label", parent, {at.x + 70, at.y, 0}), label, 46, kUiInk, UIText::Align::Left, 0);
    return row;
}

}  // namespace gulpo
