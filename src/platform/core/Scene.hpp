#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/GameObject.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Sequence.hpp"

namespace platform {

// Engine services that take part in the frame (input, physics, the store, drawing, UI input).
class FrameSystem {
  public:
    virtual ~FrameSystem() = default;
    // Steps of Scene::Frame. Step 1, before the frame's touch state is latched: devices that feed
    // Input read theirs here.
    virtual void BeforeInput() {}
    // Step 1: the frame's touch state is latched (the input domain's own step).
    virtual void LatchInput() {}
    // Step 1: after input is latched (UI clicks call their handlers here).
    virtual void OnInput() {}
    // Step 1: after every system's OnInput (the store passes its writer's log lines on).
    virtual void AfterInput() {}
    // Step 1, the parking: each object of a tree parked or unparked (physics takes its bodies
    // out of the world or back).
    virtual void OnParked(GameObject&, bool /*parked*/) {}
    // Step 3: one fixed physics step, after the components' FixedUpdate hooks.
    virtual void OnPhysicsStep() {}
    // Step 7: drawing.
    virtual void OnDraw() {}
};

// The world: every scene object, the frame loop, time, randomness and the running sequences.
class Scene {
  public:
    static constexpr float kFrameTime = 1.0f / 60.0f;
    static constexpr float kFixedStep = 0.02f;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // --- objects
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Deep copy of a template (usually an inactive object): children, components and their current
    // field values. The copy is active and placed at the given world position and rotation.
    GameObject& Instantiate(const GameObject& original, Vec3 position, float rotationZ = 0,
                            GameObject* parent = nullptr);
    // Removal happens at the end of the frame; with a delay, after that many seconds of game time.
    void Destroy(GameObject& obj);
    void Destroy(GameObject& obj, float delaySeconds);

    // Active objects only, in creation order.
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    GameObject* FindByName(std::string_view name) const;
    size_t objectCount() const { return objects_.size(); }
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

    // While loading, creation hooks wait; FinishLoading runs them in creation order.
    void BeginLoading() { loading_ = true; }
    void FinishLoading();

    // --- parking: where the world behind stops costing anything
    // World x below which parkable root objects are parked, asked once a frame; unset, nothing is
    // parked. A line that moves back unparks what is ahead of it again.
    std::function<float()> parkingLine;

    // --- the frame
    // One frame, in this order (hooks in the order of their objects' creation, then of their
    // components' adding; parked, inactive, disabled and destroyed ones are skipped):
    //  1. Input: systems' BeforeInput, the frame's input latched (LatchInput), systems' OnInput
    //     (UI clicks call their handlers here), then their AfterInput; then objects behind the
    //     parking line are parked.
    //  2. Start of every woken component that has not had it.
    //  3. Physics: for each whole 0.02 s of frame time gathered (at time scale 1, five steps in
    //     six frames), every FixedUpdate, then one step of each system, physics first: the world
    //     step, then its trigger entries (OnTriggerEnter; see Physics).
    //  4. Update.  5. Sequences whose WaitSeconds is over (Invoke's calls among them).
    //  6. LateUpdate.  7. Drawing, while drawEnabled.  8. Sequences waiting for EndOfFrame.
    //  9. Removals: delayed Destroys whose time has come, then every destroyed object (with its
    //     children) and removed component is freed; sequences of freed owners end.
    // What a hook may call, and when it shows:
    //  - AddComponent, Instantiate, SetActive(true): Awake runs inside the call (while loading, at
    //    FinishLoading); Start at the next step 2, so this frame's when called in step 1, else the
    //    next frame's (an object made by a Start waits for the next frame too). No FixedUpdate,
    //    Update or LateUpdate comes before a component's Start. Bodies and colliders are in the
    //    world from their Awake: the next physics step sees them.
    //  - Destroy, SetActive(false): Start, FixedUpdate, Update and LateUpdate stop at once and the
    //    tag searches skip it (FindByName skips only destroyed ones); its bodies leave the world's
    //    work at the next physics step. Trigger entries already found and its running sequences
    //    still reach it. Destroy and RemoveComponent free at step 9 of the same frame.
    //  - Moving a transform or changing a body's or collider's settings: the world takes it at the
    //    next physics step, which then moves each awake body's object. SetVelocity and AddForce go
    //    to the body at once; a force acts in one step only.
    //  - StartSequence runs the sequence's first steps inside the call. WaitSeconds resumes at
    //    step 5 of a later frame than the one it began waiting in; EndOfFrame at the next step 8
    //    (this frame's, unless awaited in step 8 itself). Time scale 0 stops the physics steps
    //    and the waits in seconds; Update still runs.
    void Frame();
    // A system added or removed while the systems' step runs joins or leaves after that step.
    void AddSystem(FrameSystem* system);
    void RemoveSystem(FrameSystem* system);
    // True while the drawing step is wanted (a window, or a screenshot in headless runs).
    bool drawEnabled = true;

    // --- time
    float timeScale = 1;
    // Frame time (1/60 s times the time scale); the fixed step inside physics hooks.
    float deltaTime() const { return inFixedStep_ ? kFixedStep : frameDelta_; }
    double gameTime() const { return gameTime_; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    // Where in the frame the caller is: between frames, or in one of the frame's steps.
    enum class Phase { Between, Input, Physics, Update, LateUpdate, Draw, EndOfFrame };
    Phase phase() const { return phase_; }
    // The clock's exact state, so a recorded moment can be resumed in another scene with the same
    // timing of physics steps and waits.
    struct Clock {
        double gameTime = 0;
        double physicsAccumulator = 0;
        float frameDelta = kFrameTime;
    };
    Clock clock() const { return {gameTime_, physicsAccumulator_, frameDelta_}; }
    void SetClock(const Clock& c);

    Random& random() { return random_; }

    // --- engine domains of this scene, one of each type (the input, the physics world, the
    // store), each reached through its own type: Input::Of(scene), Physics::Of(scene).
    template <class T>
    T* Find() const {
        // Asked many times a frame: the few parts by their type's address first, the map (which
        // compares type names) only for a type whose address differs.
        const std::type_info& type = typeid(T);
        for (const auto& [info, part] : quick_)
            if (info == &type) return static_cast<T*>(part);
        auto it = parts_.find(std::type_index(type));
        return it == parts_.end() ? nullptr : static_cast<T*>(it->second.part);
    }
    // The scene owns the part, freed after every object; a FrameSystem joins the frame, first of
    // all the systems when stepsFirst.
    template <class T>
    T& Adopt(std::unique_ptr<T> part, bool stepsFirst = false) {
        T& t = *part;
        Place(typeid(T), &t, SystemOf(&t), stepsFirst, std::shared_ptr<void>(std::move(part)));
        return t;
    }
    // A part owned by the caller, who keeps it alive while the scene runs (nullptr: none).
    template <class T>
    void Lend(T* part) {
        Place(typeid(T), part, SystemOf(part), false, nullptr);
    }

    // --- sequences (used by Component)
    void StartSequence(Component& owner, Sequence seq);
    size_t runningSequences() const { return sequences_.size(); }

    // Runs fn, turning a NullReference or other exception into one error line, so one faulty
    // callback is skipped and the frame goes on.
    template <class F>
    static void Guard(const char* where, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            ReportFault(where, e.what());
        }
    }
    static void ReportFault(const char* where, const char* what);

  private:
    template <class T>
    static FrameSystem* SystemOf(T* part) {
        if constexpr (std::is_base_of_v<FrameSystem, T>)
            return part;
        else
            return nullptr;
    }
    void Place(const std::type_info& info, void* part, FrameSystem* system, bool stepsFirst,
               std::shared_ptr<void> owned);
    template <class F>
    void WalkSystems(const char* where, F&& step);

    friend class GameObject;
    friend class Transform;
    struct Running {
        std::weak_ptr<Component> owner;
        Sequence::Handle handle;
    };
    struct Scheduled {
        std::weak_ptr<GameObject> object;
        double when;
    };
    // A component with a per-frame hook; lists are kept in the frame's order (objects in creation
    // order, then each object's components in the order they were added).
    struct Hooked {
        uint64_t serial;
        uint64_t order;
        Component* c;
    };
    using OrderKey = std::pair<uint64_t, uint64_t>;

    void AwakeTree(GameObject& root);
    void AwakeComponent(Component& c);
    // After its Awake: the component waits for its Start and joins the lists of its hooks.
    void Enlist(Component& c);
    void Insert(std::vector<Hooked>& list, Hooked h);
    template <class F>
    void RunHooks(std::vector<Hooked>& list, F&& call);
    void ForgetDoomed();
    void ParkFarBehind();
    void SetParked(GameObject& root, bool parked);
    void RunStarts();
    void RunPhysics();
    void RunUpdates();
    void RunLateUpdates();
    void ResumeSequences(Sequence::promise_type::Wait kind);
    void DoRemovals();
    void CollectForRemoval(GameObject& obj, std::vector<GameObject*>& out);
    bool Resume(Running& r);

    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<Running> sequences_;
    std::vector<Scheduled> scheduled_;
    std::vector<FrameSystem*> systems_;
    // Systems added during a walk of systems_ (true: first of all); removed ones leave a null.
    std::vector<std::pair<FrameSystem*, bool>> joiningSystems_;
    bool walkingSystems_ = false;
    struct Part {
        void* part;
        FrameSystem* system;
        std::shared_ptr<void> owned;
        const std::type_info* info;
    };
    std::map<std::type_index, Part> parts_;
    std::vector<std::pair<const std::type_info*, void*>> quick_;
    // Types in the order they were adopted: owned parts are freed in reverse.
    std::vector<std::type_index> adopted_;
    std::vector<Hooked> updates_, lateUpdates_, fixedUpdates_;
    // Hooked components that joined while a list was being walked; they join after the walk.
    std::vector<std::pair<unsigned, Hooked>> joinLater_;
    int walking_ = 0;
    // Woken components whose Start has not run yet.
    std::map<OrderKey, Component*> toStart_;
    // Those of them on objects found inactive in their hierarchy: none can start before its
    // object, or one above it, is shown or moved under another parent (Reawaken), so they are
    // not looked at every frame.
    std::map<OrderKey, Component*> dormant_;
    // The tree of an object now active in its hierarchy: its resting components wait again.
    void Reawaken(GameObject& root);
    uint64_t nextAttachOrder_ = 1;
    std::vector<std::weak_ptr<GameObject>> parked_;
    size_t parkCursor_ = 0;
    float lastParkingLine_ = 0;
    bool anyPendingDestroy_ = false;
    bool loading_ = false;
    bool inFixedStep_ = false;
    Phase phase_ = Phase::Between;
    uint64_t nextSerial_ = 1;
    float frameDelta_ = kFrameTime;
    double gameTime_ = 0;
    double physicsAccumulator_ = 0;
    uint64_t frameCount_ = 0;
    Random random_;
};

}  // namespace platform
