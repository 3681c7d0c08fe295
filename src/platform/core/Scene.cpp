/*
 * Owns the game objects and drives them through a fixed order of steps each frame. A new component
 * goes through Awake, waits in toStart_, gets Start, and from then on is called from the hook
 * lists it asked for, which are sorted by object serial and attach order. Those lists hold raw
 * pointers, so destruction is only marked during the frame and DoRemovals clears the lists before
 * it frees objects. Changes made while a list is being walked are held back until the walk ends.
 * Objects behind the parking line leave the lists until the line moves back over them.
 */
#include "platform/core/Scene.hpp"

#include <algorithm>
#include <string>

#include "platform/core/Log.hpp"

namespace platform {

Scene::Scene() = default;

Scene::~Scene() {
    // Sequence frames first: they may point at components.
    for (auto& r : sequences_)
        if (r.handle) r.handle.destroy();
    sequences_.clear();
    // Children before parents is not needed: ownership is flat; drop the list in reverse order of
    // creation so later objects (which may refer to earlier ones) go first.
    updates_.clear();
    lateUpdates_.clear();
    fixedUpdates_.clear();
    joinLater_.clear();
    toStart_.clear();
    dormant_.clear();
    while (!objects_.empty()) objects_.pop_back();
    // The parts the scene owns (the physics world) go after the objects, last adopted first.
    for (auto it = adopted_.rbegin(); it != adopted_.rend(); ++it) {
        // The lookup cannot fail, because Place takes a type out of adopted_ whenever it erases
        // that part. The system is unlisted before its owner lets go, so systems_ does not keep a
        // pointer to a freed one.
        Part& p = parts_.at(*it);
        if (p.system) RemoveSystem(p.system);
        p.owned.reset();
    }
}

// Registers a part under its type, replacing an earlier one of the same type; a null part just
// removes it. A replaced part is unlisted as a system and released before the new one goes in.
void Scene::Place(const std::type_info& info, void* part, FrameSystem* system, bool stepsFirst,
                  std::shared_ptr<void> owned) {
    const std::type_index type(info);
    auto it = parts_.find(type);
    if (it != parts_.end()) {
        if (it->second.system) RemoveSystem(it->second.system);
        it->second.owned.reset();
        parts_.erase(it);
        adopted_.erase(std::remove(adopted_.begin(), adopted_.end(), type), adopted_.end());
    }
    if (part) parts_.emplace(type, Part{part, system, std::move(owned), &info});
    // quick_ is a flat copy of parts_ and must be rebuilt after every change to the map.
    quick_.clear();
    for (const auto& [t, p] : parts_) quick_.emplace_back(p.info, p.part);
    if (!part) return;
    const bool own = parts_.at(type).owned != nullptr;
    if (own) adopted_.push_back(type);
    if (!system) return;
    // Inserting now would shift the vector under the running walk, so the system waits and
    // WalkSystems adds it at the end.
    if (walkingSystems_)
        joiningSystems_.emplace_back(system, stepsFirst);
    else if (stepsFirst)
        systems_.insert(systems_.begin(), system);
    else
        systems_.push_back(system);
}

void Scene::ReportFault(const char* where, const char* what) {
    Log::Error(std::string(what) + " (in " + where + ")");
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    // Serials rise with creation and objects are appended, so objects_ stays sorted by serial.
    // RunStarts relies on this when it takes the last object's serial as the highest.
    auto obj = std::make_shared<GameObject>(*this, std::move(name), nextSerial_++);
    obj->self_ = obj;
    objects_.push_back(obj);
    if (parent) obj->transform().SetParent(parent, false);
    return *obj;
}

namespace {
// Copies the shape of the tree without its components. Instantiate adds those in a second pass,
// once every object of the copy exists.
void CopyTree(Scene& scene, const GameObject& src, GameObject& dst) {
    dst.tag = src.tag;
    dst.parkable = src.parkable;
    dst.transform().SetLocalPosition(src.transform().localPosition());
    dst.transform().SetLocalRotation(src.transform().localRotation());
    dst.transform().SetLocalScale(src.transform().localScale());
    for (int i = 0; i < src.transform().childCount(); ++i) {
        const GameObject* child = src.transform().GetChild(i);
        if (!child || child->IsBeingDestroyed()) continue;
        GameObject& c = scene.CreateObject(child->name, &dst);
        c.SetActive(child->activeSelf());
        CopyTree(scene, *child, c);
    }
}
}  // namespace

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position, float rotationZ,
                               GameObject* parent) {
    // Build the copy inactive so no creation hook sees a half-made tree.
    GameObject& root = CreateObject(original.name, parent);
    root.active_ = false;
    CopyTree(*this, original, root);
    std::vector<std::pair<const GameObject*, GameObject*>> stack{{&original, &root}};
    while (!stack.empty()) {
        auto [src, dst] = stack.back();
        stack.pop_back();
        for (const auto& c : src->components_) {
            if (c->removed_) continue;
            auto copy = c->Clone();
            copy->owner_ = dst;
            copy->self_ = copy;
            copy->attachOrder_ = nextAttachOrder_++;
            dst->components_.push_back(copy);
        }
        // j counts only the children that CopyTree copied. If the middle one of three is being
        // destroyed, source children 0 and 2 match copies 0 and 1. The skip test must stay the
        // same as in CopyTree, or components land on the wrong objects.
        for (int i = 0, j = 0; i < src->transform().childCount(); ++i) {
            const GameObject* sc = src->transform().GetChild(i);
            if (!sc || sc->IsBeingDestroyed()) continue;
            stack.push_back({sc, dst->transform().GetChild(j++)});
        }
    }
    root.transform().SetPosition(position);
    root.transform().SetRotation(rotationZ);
    // The root ends up active whatever the original's own flag was. Awake runs only now, with
    // position, rotation and components in place, and only if the parents are active too.
    root.active_ = true;
    if (root.ActiveInHierarchy()) AwakeTree(root);
    return root;
}

// Only marks the object. It stays in memory until DoRemovals at the end of the frame, so
// references held by hooks that are still running stay valid.
void Scene::Destroy(GameObject& obj) {
    obj.pendingDestroy_ = true;
    obj.transform().Touch();
    anyPendingDestroy_ = true;
}

void Scene::Destroy(GameObject& obj, float delaySeconds) {
    if (delaySeconds <= 0) return Destroy(obj);
    // The deadline is in game time, so it stands still while timeScale is zero. The object is held
    // weakly and may be gone before the deadline.
    scheduled_.push_back({obj.self_, gameTime_ + double(delaySeconds)});
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->tag == tag && !o->pendingDestroy_ && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->tag == tag && !o->pendingDestroy_ && o->ActiveInHierarchy()) out.push_back(o.get());
    return out;
}

// Unlike the tag searches, this one also returns inactive objects. With several matches the
// earliest created wins.
GameObject* Scene::FindByName(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->name == name && !o->pendingDestroy_) return o.get();
    return nullptr;
}

void Scene::AwakeComponent(Component& c) {
    if (loading_ || c.awoken_ || c.removed_) return;
    // Set before the hook runs, so an Awake that leads back here for the same component does not
    // run twice.
    c.awoken_ = true;
    Guard("Awake", [&] { c.Awake(); });
    // Awake may have removed its own component, which must then not enter the lists.
    if (!c.removed_) Enlist(c);
}

// Keeps the list sorted by object serial, then attach order. An unparked object is older than the
// list's end, so it needs the search to return to its former place.
void Scene::Insert(std::vector<Hooked>& list, Hooked h) {
    auto before = [](const Hooked& a, const Hooked& b) {
        return a.serial != b.serial ? a.serial < b.serial : a.order < b.order;
    };
    // Usually the newest object: the end of the list.
    if (list.empty() || before(list.back(), h))
        list.push_back(h);
    else
        list.insert(std::upper_bound(list.begin(), list.end(), h, before), h);
}

void Scene::Enlist(Component& c) {
    if (c.owner_->parked_) return;  // joins when its object is unparked
    const uint64_t serial = c.owner_->serial_;
    // An unparked component may have started long ago; RunStarts drops such entries without
    // calling Start again.
    toStart_.emplace(OrderKey{serial, c.attachOrder_}, &c);
    const unsigned hooks = c.Hooks();
    for (unsigned hook : {unsigned(Component::kUpdate), unsigned(Component::kLateUpdate),
                          unsigned(Component::kFixedUpdate)}) {
        if (!(hooks & hook)) continue;
        Hooked h{serial, c.attachOrder_, &c};
        if (walking_) {
            joinLater_.push_back({hook, h});
            continue;
        }
        Insert(hook == Component::kUpdate ? updates_ : hook == Component::kLateUpdate ? lateUpdates_ : fixedUpdates_, h);
    }
}

void Scene::AwakeTree(GameObject& root) {
    if (loading_) return;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->ActiveInHierarchy()) continue;
        // Hooks may add components; index over the growing list.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            // The shared pointer is copied because the hook may grow the vector and move its
            // elements, or remove this very component.
            auto keep = o->components_[i];
            AwakeComponent(*keep);
        }
        // Pushed last to first, so the first child is popped first and the tree is walked parent
        // before child, in sibling order.
        for (int i = o->transform().childCount() - 1; i >= 0; --i)
            if (GameObject* ch = o->transform().GetChild(i)) stack.push_back(ch);
    }
}

void Scene::FinishLoading() {
    loading_ = false;
    // Awake hooks may create objects, so the size is read anew on each turn. Components that
    // already woke on creation are skipped by their awoken_ flag.
    for (size_t i = 0; i < objects_.size(); ++i) {
        auto o = objects_[i];
        if (!o->ActiveInHierarchy()) continue;
        for (size_t k = 0; k < o->components_.size(); ++k) {
            auto keep = o->components_[k];
            AwakeComponent(*keep);
        }
    }
}

void Scene::AddSystem(FrameSystem* system) {
    if (walkingSystems_)
        joiningSystems_.emplace_back(system, false);
    else
        systems_.push_back(system);
}

void Scene::RemoveSystem(FrameSystem* system) {
    joiningSystems_.erase(std::remove_if(joiningSystems_.begin(), joiningSystems_.end(),
                                         [&](const auto& j) { return j.first == system; }),
                          joiningSystems_.end());
    if (walkingSystems_) {
        // During a walk the slot is blanked instead of erased, so the indexes of the systems still
        // to come do not shift. WalkSystems closes the gaps afterwards.
        std::replace(systems_.begin(), systems_.end(), system, static_cast<FrameSystem*>(nullptr));
        return;
    }
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

template <class F>
void Scene::RunHooks(std::vector<Hooked>& list, F&& call) {
    // Only components started before this walk are called; the ones that join meanwhile (none of
    // them started yet) wait in joinLater_ so the list does not move under the walk.
    ++walking_;
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i].c;
        GameObject* o = c->owner_;
        // Tested right before each call, because an earlier hook in the same walk may have
        // disabled, removed or destroyed this component.
        if (c->removed_ || !c->enabled || !c->started_ || o->pendingDestroy_ || !o->ActiveInHierarchy()) continue;
        call(*c);
    }
    // walking_ counts nested walks, and only the outermost one merges the newcomers. They are
    // swapped out first, so Insert works from a list that nothing else is touching.
    if (--walking_ == 0 && !joinLater_.empty()) {
        std::vector<std::pair<unsigned, Hooked>> later;
        later.swap(joinLater_);
        for (const auto& [hook, h] : later)
            Insert(hook == Component::kUpdate ? updates_ : hook == Component::kLateUpdate ? lateUpdates_ : fixedUpdates_,
                   h);
    }
}

namespace {
template <class F>
void ForTree(GameObject& root, F&& f) {
    f(root);
    for (int i = 0; i < root.transform().childCount(); ++i)
        if (GameObject* c = root.transform().GetChild(i)) ForTree(*c, f);
}
}  // namespace

// Moves components that RunStarts set aside as inactive back into toStart_, so the next start pass
// considers them again.
void Scene::Reawaken(GameObject& root) {
    if (dormant_.empty()) return;
    ForTree(root, [&](GameObject& o) {
        for (const auto& c : o.components_)
            if (auto it = dormant_.find(OrderKey{o.serial_, c->attachOrder_}); it != dormant_.end()) {
                toStart_.insert(*it);
                dormant_.erase(it);
            }
    });
}

void Scene::SetParked(GameObject& root, bool parked) {
    ForTree(root, [&](GameObject& o) {
        // The flag must change before Enlist is called below, since Enlist turns away components
        // of parked objects.
        o.parked_ = parked;
        for (FrameSystem* s : systems_) s->OnParked(o, parked);
        if (!parked)
            for (const auto& c : o.components_)
                if (c->awoken_ && !c->removed_) Enlist(*c);
    });
    // Parking clears the start maps here, while the three hook lists are left to ParkFarBehind,
    // which purges them once for the whole batch.
    if (!parked) return;
    ForTree(root, [&](GameObject& o) {
        for (const auto& c : o.components_) {
            toStart_.erase(OrderKey{o.serial_, c->attachOrder_});
            dormant_.erase(OrderKey{o.serial_, c->attachOrder_});
        }
    });
}

// A few objects a frame are looked at, so the cost does not grow with the world.
void Scene::ParkFarBehind() {
    if (!parkingLine) return;
    const float line = parkingLine();
    // Parked objects need checking only when the line moves back. One parked at x = 40 behind a
    // line at 50 returns when the line drops to 30.
    if (line < lastParkingLine_) {
        for (auto& w : parked_)
            if (auto o = w.lock(); o && o->transform().position().x >= line) {
                SetParked(*o, false);
                w.reset();
            }
        std::erase_if(parked_, [](const auto& w) { return w.expired(); });
    }
    lastParkingLine_ = line;
    constexpr size_t kLooksPerFrame = 64;
    bool any = false;
    for (size_t n = 0; n < kLooksPerFrame && n < objects_.size(); ++n) {
        // The cursor carries over between frames, so with 640 objects a full round takes ten
        // frames.
        if (parkCursor_ >= objects_.size()) parkCursor_ = 0;
        GameObject& o = *objects_[parkCursor_++];
        // Only active top-level objects are candidates; children are parked along with their root.
        if (!o.parkable || o.parked_ || o.pendingDestroy_ || o.transform().parent() || !o.active_) continue;
        if (o.transform().position().x >= line) continue;
        SetParked(o, true);
        parked_.push_back(o.self_);
        any = true;
    }
    if (!any) return;
    auto parked = [](const Hooked& h) { return h.c->owner_->parked_; };
    for (auto* list : {&updates_, &lateUpdates_, &fixedUpdates_}) std::erase_if(*list, parked);
    // Destroyed objects leave expired entries behind. They are swept out when the count hits a
    // multiple of 64 such as 128 or 192, not on every addition.
    if (parked_.size() > 64 && parked_.size() % 64 == 0)
        std::erase_if(parked_, [](const auto& w) { return w.expired(); });
}

void Scene::RunStarts() {
    if (toStart_.empty() || objects_.empty()) return;
    // Objects made by a Start hook wait for the next frame; components added meanwhile to an object
    // not yet passed start in this pass, as they would in a walk over the objects.
    const uint64_t lastSerial = objects_.back()->serial_;
    OrderKey at{0, 0};
    for (auto it = toStart_.begin(); it != toStart_.end() && it->first.first <= lastSerial;) {
        Component* c = it->second;
        GameObject* o = c->owner_;
        if (c->started_ || c->removed_) {
            it = toStart_.erase(it);
            continue;
        }
        // A disabled component stays in toStart_ and is looked at again next frame, so enabling it
        // later is enough to get its Start.
        if (!c->enabled || o->pendingDestroy_) {
            ++it;
            continue;
        }
        if (!o->ActiveInHierarchy()) {
            // Components of inactive objects move out of the map, so they are not scanned each
            // frame; Reawaken brings them back.
            dormant_.insert(*it);
            it = toStart_.erase(it);
            continue;
        }
        at = it->first;
        // Erased before the hook, because Start may add or remove entries and invalidate the
        // iterator. The walk then picks up at the first key above the one just handled, so an
        // entry added below that key waits for the next frame.
        toStart_.erase(it);
        c->started_ = true;
        auto keep = c->self_.lock();
        Guard("Start", [&] { c->Start(); });
        it = toStart_.upper_bound(at);
    }
}

void Scene::RunPhysics() {
    // Leftover time carries over: with 0.02 s steps, a frame of 0.05 s runs two steps and leaves
    // 0.01 s for the next. A frame delta of zero adds nothing.
    physicsAccumulator_ += double(frameDelta_);
    // A small tolerance so 0.02 s steps land on whole frames despite float frame times.
    while (physicsAccumulator_ >= double(kFixedStep) - 1e-7) {
        physicsAccumulator_ -= double(kFixedStep);
        inFixedStep_ = true;
        RunHooks(fixedUpdates_, [](Component& c) { Guard("FixedUpdate", [&] { c.FixedUpdate(); }); });
        WalkSystems("physics step", [](FrameSystem& s) { s.OnPhysicsStep(); });
        inFixedStep_ = false;
    }
}

void Scene::RunUpdates() {
    RunHooks(updates_, [](Component& c) { Guard("Update", [&] { c.Update(); }); });
}

void Scene::RunLateUpdates() {
    RunHooks(lateUpdates_, [](Component& c) { Guard("LateUpdate", [&] { c.LateUpdate(); }); });
}

// Before doomed objects and removed components are freed: no list may point at them.
void Scene::ForgetDoomed() {
    auto doomed = [](const Component* c) { return c->removed_ || c->owner_->pendingDestroy_; };
    for (auto* list : {&updates_, &lateUpdates_, &fixedUpdates_})
        std::erase_if(*list, [&](const Hooked& h) { return doomed(h.c); });
    std::erase_if(joinLater_, [&](const auto& j) { return doomed(j.second.c); });
    std::erase_if(toStart_, [&](const auto& e) { return doomed(e.second); });
    std::erase_if(dormant_, [&](const auto& e) { return doomed(e.second); });
}

// Returns false after destroying a finished coroutine. The caller must then null the handle stored
// in sequences_, or it would be destroyed a second time.
bool Scene::Resume(Running& r) {
    Sequence::Handle h = r.handle;
    h.resume();
    if (h.done()) {
        h.destroy();
        return false;
    }
    return true;
}

// Takes over the coroutine and runs it at once up to its first wait, inside the caller's own step.
void Scene::StartSequence(Component& owner, Sequence seq) {
    Sequence::Handle h = seq.Release();
    if (!h) return;
    h.promise().scene = this;
    size_t index = sequences_.size();
    sequences_.push_back({owner.self_, h});
    // A copy is resumed because the coroutine may start further sequences and reallocate the
    // vector. The index stays good, as new entries go to the end.
    Running copy = sequences_[index];
    if (!Resume(copy)) sequences_[index].handle = nullptr;
}

void Scene::ResumeSequences(Sequence::promise_type::Wait kind) {
    using Wait = Sequence::promise_type::Wait;
    // Fixed before the loop, so sequences started by the ones resumed here are not resumed again
    // in this pass.
    size_t n = sequences_.size();
    for (size_t i = 0; i < n; ++i) {
        Running r = sequences_[i];
        if (!r.handle) continue;
        if (r.owner.expired()) {
            r.handle.destroy();
            sequences_[i].handle = nullptr;
            continue;
        }
        auto& p = r.handle.promise();
        if (p.wait != kind) continue;
        // A timed wait recorded in frame 10 resumes in frame 11 at the earliest, even for zero
        // seconds, while an end-of-frame wait may resume at the end of frame 10 itself. The small
        // tolerance absorbs rounding in the summed game time.
        bool ready = kind == Wait::Seconds ? (gameTime_ >= p.until - 1e-9 && frameCount_ > p.frameOfWait)
                                           : frameCount_ >= p.frameOfWait;
        if (!ready) continue;
        if (!Resume(r)) sequences_[i].handle = nullptr;
    }
    std::erase_if(sequences_, [](const Running& r) { return !r.handle; });
}

void Scene::CollectForRemoval(GameObject& obj, std::vector<GameObject*>& out) {
    out.push_back(&obj);
    for (int i = 0; i < obj.transform().childCount(); ++i)
        if (GameObject* c = obj.transform().GetChild(i)) CollectForRemoval(*c, out);
}

void Scene::DoRemovals() {
    if (!scheduled_.empty()) {
        for (auto& s : scheduled_) {
            if (gameTime_ + 1e-9 < s.when) continue;
            if (auto o = s.object.lock()) Destroy(*o);
            // A time of -1 marks the entry as spent for the sweep below. The objects due are
            // marked by Destroy and go in this same pass.
            s.when = -1;
        }
        std::erase_if(scheduled_, [](const Scheduled& s) { return s.when < 0 || s.object.expired(); });
    }
    if (!anyPendingDestroy_) return;
    // Cleared before the work, so a Destroy called from a destructor below sets it again for the
    // next frame.
    anyPendingDestroy_ = false;
    std::vector<GameObject*> doomed;
    for (const auto& o : objects_)
        if (o->pendingDestroy_) CollectForRemoval(*o, doomed);
    // The mark spreads to whole subtrees first, because ForgetDoomed and the compaction below look
    // only at each object's own flag.
    for (GameObject* o : doomed) o->pendingDestroy_ = true;
    // Only a doomed object with a surviving parent is detached, so that the parent keeps no child
    // that is about to be freed.
    for (GameObject* o : doomed)
        if (GameObject* p = o->transform().parent(); p && !p->pendingDestroy_)
            o->transform().SetParent(nullptr, false);
    ForgetDoomed();
    // Keep the shared pointers until the list is compacted so destructors see a consistent scene.
    std::vector<std::shared_ptr<GameObject>> dying;
    dying.reserve(doomed.size());
    size_t keep = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        std::shared_ptr<GameObject>& o = objects_[i];
        if (o->pendingDestroy_) {
            dying.push_back(std::move(o));
            continue;
        }
        if (o->componentsRemoved_) {
            std::erase_if(o->components_, [](const std::shared_ptr<Component>& c) { return c->removed_; });
            o->componentsRemoved_ = false;
        }
        // Survivors slide down in order: with the middle one of three doomed, index 2 moves to
        // slot 1 and the list shrinks to two. Sorting by serial is kept.
        if (keep != i) objects_[keep] = std::move(o);
        ++keep;
    }
    objects_.resize(keep);
    while (!dying.empty()) dying.pop_back();
    // Runs after the objects are freed, because that is what makes the weak owner references
    // expire.
    std::erase_if(sequences_, [](Running& r) {
        if (r.handle && r.owner.expired()) {
            r.handle.destroy();
            r.handle = nullptr;
        }
        return !r.handle;
    });
}

void Scene::SetClock(const Clock& c) {
    gameTime_ = c.gameTime;
    physicsAccumulator_ = c.physicsAccumulator;
    frameDelta_ = c.frameDelta;
}

template <class F>
void Scene::WalkSystems(const char* where, F&& step) {
    // Systems that join or leave inside a step (a domain made on first use) do so after it.
    const bool outer = !walkingSystems_;
    walkingSystems_ = true;
    for (size_t i = 0; i < systems_.size(); ++i)
        if (FrameSystem* s = systems_[i]) Guard(where, [&] { step(*s); });
    if (!outer) return;
    walkingSystems_ = false;
    systems_.erase(std::remove(systems_.begin(), systems_.end(), nullptr), systems_.end());
    for (auto [system, first] : std::exchange(joiningSystems_, {})) {
        // Each goes to the very front, so of two such systems joining in one walk the later one
        // steps first.
        if (first)
            systems_.insert(systems_.begin(), system);
        else
            systems_.push_back(system);
    }
}

void Scene::Frame() {
    // A negative timeScale counts as zero. The frame counter advances even then, so waits measured
    // in frames still end while the game is paused.
    frameDelta_ = kFrameTime * std::max(0.0f, timeScale);
    gameTime_ += double(frameDelta_);
    ++frameCount_;
    // Controls that act before the input is latched act in the frame's input step all the same.
    phase_ = Phase::Input;
    WalkSystems("input", [](FrameSystem& s) { s.BeforeInput(); });
    WalkSystems("input", [](FrameSystem& s) { s.LatchInput(); });
    WalkSystems("input", [](FrameSystem& s) { s.OnInput(); });
    WalkSystems("input", [](FrameSystem& s) { s.AfterInput(); });
    // Parking comes before the starts, so a component parked in this frame does not get its Start
    // until its object returns.
    ParkFarBehind();
    phase_ = Phase::Update;
    RunStarts();
    phase_ = Phase::Physics;
    RunPhysics();
    phase_ = Phase::Update;
    RunUpdates();
    ResumeSequences(Sequence::promise_type::Wait::Seconds);
    phase_ = Phase::LateUpdate;
    RunLateUpdates();
    phase_ = Phase::Draw;
    if (drawEnabled) WalkSystems("draw", [](FrameSystem& s) { s.OnDraw(); });
    phase_ = Phase::EndOfFrame;
    ResumeSequences(Sequence::promise_type::Wait::EndOfFrame);
    // Comes last, after the hooks and sequences of this frame, when none of them still needs the
    // doomed objects.
    DoRemovals();
    phase_ = Phase::Between;
}

}  // namespace platform
