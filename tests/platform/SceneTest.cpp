/*
 * Drives a scene frame by frame and checks when hooks, sequences, delayed calls and removals take
 * effect. Small components and systems append their calls to one shared list, and the tests
 * compare that list, or a filtered part of it, with the exact order expected. Nothing here sleeps:
 * a frame advances game time by 1/60 s at time scale 1, so waits are counted in frames.
 * Transforms, template copies and object handles are checked directly. The last test leaves the
 * scene aside and checks how the log replaces a large file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <string>
#include <vector>

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/input/Input.hpp"

namespace {

using platform::Component;
using platform::GameObject;
using platform::Scene;
using platform::Sequence;
using platform::WaitSeconds;

// One list for all recorders and systems, so that the order between different objects shows as
// well. SceneTest::SetUp empties it; a test that cares only about later frames clears it again
// itself.
std::vector<std::string> g_calls;

class Recorder : public platform::Behaviour<Recorder> {
  public:
    // Set after AddComponent has returned, so a hook that ran during the adding would be recorded
    // without a name.
    std::string id;
    int value = 0;
    void Awake() override { g_calls.push_back(id + ".Awake"); }
    void Start() override { g_calls.push_back(id + ".Start"); }
    void Update() override { g_calls.push_back(id + ".Update"); }
    void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
    void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
};

class Waiter : public platform::Behaviour<Waiter> {
  public:
    int steps = 0;
    double resumedAt = -1;
    // Adds one to steps before the wait and one after it, so a test can tell a waiting sequence
    // from a finished one: a full run adds 2.
    Sequence WaitThenStep(float seconds) {
        ++steps;
        co_await WaitSeconds{seconds};
        ++steps;
        resumedAt = scene().gameTime();
    }
    // Each link counts, waits for the end of the frame and starts the next link, whose count runs
    // at once. The chain has no end of its own, so count must stay valid for as long as frames are
    // run.
    Sequence EndOfFrameChain(int* count) {
        ++*count;
        co_await platform::EndOfFrame{};
        StartSequence(EndOfFrameChain(count));
    }
};

class Thrower : public platform::Behaviour<Thrower> {
  public:
    platform::Ref<GameObject> missing;
    // Stays 0 when the exception leaves Update before the increment, which shows that the rest of
    // the callback was skipped.
    int after = 0;
    void Update() override {
        missing->SetActive(true);  // never set: a wiring fault
        ++after;
    }
};

class SceneTest : public ::testing::Test {
  protected:
    // The call list and the log outlive a single test, so both are emptied here; otherwise the
    // checks on exact calls and error counts would see leftovers.
    void SetUp() override {
        g_calls.clear();
        platform::Log::SetEcho(false);
        platform::Log::Clear();
    }
    Scene scene;
};

TEST_F(SceneTest, HooksRunInFrameOrderAndCreationOrder) {
    // Loading holds the creation hooks back, which leaves time to set both ids before Awake
    // records them.
    scene.BeginLoading();
    auto& a = scene.CreateObject("a").AddComponent<Recorder>();
    a.id = "a";
    auto& b = scene.CreateObject("b").AddComponent<Recorder>();
    b.id = "b";
    EXPECT_TRUE(g_calls.empty()) << "creation hooks wait for the end of loading";
    scene.FinishLoading();
    scene.Frame();  // 1/60 s: no physics step yet
    scene.Frame();  // 2/60 s > 0.02 s: one physics step
    // Each hook runs for all objects before the next hook begins. In the second frame the physics
    // step comes ahead of Update, and Start does not run again.
    std::vector<std::string> want = {"a.Awake",       "b.Awake",       "a.Start",      "b.Start",
                                     "a.Update",      "b.Update",      "a.LateUpdate", "b.LateUpdate",
                                     "a.FixedUpdate", "b.FixedUpdate", "a.Update",     "b.Update",
                                     "a.LateUpdate",  "b.LateUpdate"};
    EXPECT_EQ(g_calls, want);
}

// Components added while the frame runs keep the frame's order: objects in creation order, then
// each object's components in the order they were added; one added during a walk waits a frame.
class Adder : public platform::Behaviour<Adder> {
  public:
    GameObject* early = nullptr;
    // Must be set before the first frame, as Start uses it without a check; early may stay null.
    GameObject* later = nullptr;
    void Start() override {
        g_calls.push_back("adder.Start");
        later->AddComponent<Recorder>().id = "later2";  // an object not yet passed: starts now
    }
    void Update() override {
        g_calls.push_back("adder.Update");
        // The frame check limits this to a single addition; without it each Update would add one
        // more recorder.
        if (early && scene().frameCount() == 1) early->AddComponent<Recorder>().id = "early2";
    }
};

TEST_F(SceneTest, ComponentsAddedDuringTheFrameKeepTheFrameOrder) {
    GameObject& early = scene.CreateObject("early");
    early.AddComponent<Recorder>().id = "early1";
    GameObject& middle = scene.CreateObject("middle");
    GameObject& later = scene.CreateObject("later");
    later.AddComponent<Recorder>().id = "later1";
    // Added after later1, yet it runs before it, because its object was created earlier: the order
    // of objects comes first.
    auto& adder = middle.AddComponent<Adder>();
    adder.early = &early;
    adder.later = &later;
    scene.Frame();
    scene.Frame();
    std::vector<std::string> updates;
    // Awake and LateUpdate are dropped, so the comparison covers just the two passes whose order
    // is in question.
    for (const std::string& c : g_calls)
        if (c.ends_with(".Start") || c.ends_with(".Update")) updates.push_back(c);
    std::vector<std::string> want = {
        "early1.Start", "adder.Start",  "later1.Start",  "later2.Start",  // frame 1
        "early1.Update", "adder.Update", "later1.Update", "later2.Update",
        "early2.Start",                                                  // frame 2
        "early1.Update", "early2.Update", "adder.Update", "later1.Update", "later2.Update"};
    EXPECT_EQ(updates, want);
}

TEST_F(SceneTest, PhysicsStepsFollowGameTimeAndStopAtTimeScaleZero) {
    auto& r = scene.CreateObject("r").AddComponent<Recorder>();
    r.id = "r";
    // Counts from the start of the test, not per frame, so an unchanged total means that no
    // further step ran.
    auto fixedCount = [] {
        int n = 0;
        for (auto& c : g_calls) n += c == "r.FixedUpdate";
        return n;
    };
    for (int i = 0; i < 60; ++i) scene.Frame();
    // 60 frames of 1/60 s make one second, and 1 / 0.02 = 50.
    EXPECT_EQ(fixedCount(), 50);  // one second of 0.02 s steps
    scene.timeScale = 0;
    for (int i = 0; i < 60; ++i) scene.Frame();
    EXPECT_EQ(fixedCount(), 50);
    EXPECT_EQ(scene.deltaTime(), 0.0f);
}

TEST_F(SceneTest, SequenceRunsFirstStepsAtOnceAndWaitsInGameTime) {
    auto& w = scene.CreateObject("w").AddComponent<Waiter>();
    scene.Frame();
    w.StartSequence(w.WaitThenStep(2));
    EXPECT_EQ(w.steps, 1);
    // Two seconds are 120 frames, so after 119 the sequence must still be waiting.
    for (int i = 0; i < 119; ++i) scene.Frame();
    EXPECT_EQ(w.steps, 1);
    scene.Frame();
    EXPECT_EQ(w.steps, 2) << "resumes on the 120th frame after the start";

    // Time scale 0 holds the wait; it goes on once time runs again.
    w.StartSequence(w.WaitThenStep(1));
    scene.timeScale = 0;
    for (int i = 0; i < 600; ++i) scene.Frame();
    // The first run left steps at 2 and starting the second made it 3. 600 frames at time scale 0
    // add nothing to the wait, so its full 60 frames are still to come.
    EXPECT_EQ(w.steps, 3);
    scene.timeScale = 1;
    for (int i = 0; i < 60; ++i) scene.Frame();
    EXPECT_EQ(w.steps, 4);
}

TEST_F(SceneTest, SequenceEndsSilentlyWithItsObject) {
    GameObject& o = scene.CreateObject("w");
    auto& w = o.AddComponent<Waiter>();
    w.StartSequence(w.WaitThenStep(0.5f));
    EXPECT_EQ(scene.runningSequences(), 1u);
    scene.Destroy(o);
    scene.Frame();
    EXPECT_EQ(scene.runningSequences(), 0u);
    // One second of frames, longer than the 0.5 s wait: a sequence that had outlived its object
    // would have come due in this time.
    for (int i = 0; i < 60; ++i) scene.Frame();
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST_F(SceneTest, EndOfFrameChainPollsOncePerFrame) {
    auto& w = scene.CreateObject("w").AddComponent<Waiter>();
    int count = 0;
    w.StartSequence(w.EndOfFrameChain(&count));
    EXPECT_EQ(count, 1);
    for (int i = 0; i < 5; ++i) scene.Frame();
    // One count at the start and one per frame: 1 + 5 = 6. A link started at the end of a frame
    // waits for the end of the next one; were it resumed in the same pass, the chain would never
    // let the frame finish.
    EXPECT_EQ(count, 6);
}

TEST_F(SceneTest, DelayedCallRunsOnce) {
    auto& w = scene.CreateObject("w").AddComponent<Waiter>();
    int calls = 0;
    w.Invoke([&] { ++calls; }, 0.1f);
    // The delay of 0.1 s is 6 frames; after 5 only about 0.083 s have passed.
    for (int i = 0; i < 5; ++i) scene.Frame();
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 60; ++i) scene.Frame();
    EXPECT_EQ(calls, 1);
}

TEST_F(SceneTest, TemplateCopyIsDeepAndTakesCurrentFieldValues) {
    GameObject& tmpl = scene.CreateObject("Food");
    tmpl.tag = "GoodFood";
    // Switched off before the recorder is added, so that no Awake runs on the template itself.
    tmpl.SetActive(false);
    auto& rec = tmpl.AddComponent<Recorder>();
    rec.id = "t";
    GameObject& child = scene.CreateObject("Shine", &tmpl);
    child.transform().SetLocalPosition({0, 1, 0});
    EXPECT_TRUE(g_calls.empty()) << "an inactive template never wakes";

    rec.value = 42;  // a change to the template shows in later copies
    GameObject& copy = scene.Instantiate(tmpl, {5, 2, 0});
    // The copy is active although its template is not; the inactive flag is the one thing here
    // that is not carried over.
    EXPECT_TRUE(copy.activeSelf());
    EXPECT_EQ(copy.tag, "GoodFood");
    ASSERT_NE(copy.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(copy.GetComponent<Recorder>()->value, 42);
    EXPECT_NE(copy.GetComponent<Recorder>(), &rec);
    ASSERT_EQ(copy.transform().childCount(), 1);
    // The child keeps its local offset under the copy's new place: (5, 2, 0) + (0, 1, 0) = (5, 3,
    // 0).
    EXPECT_EQ(copy.transform().GetChild(0)->transform().position(), (platform::Vec3{5, 3, 0}));
    // Awake has run by the time Instantiate returns, without a frame, and it already sees the
    // copied id.
    EXPECT_EQ(g_calls, std::vector<std::string>{"t.Awake"});
    EXPECT_EQ(scene.FindAllWithTag("GoodFood").size(), 1u) << "templates are not found by tag";
}

TEST_F(SceneTest, RemovalAtEndOfFrameAndHandlesTellItIsGone) {
    GameObject& parent = scene.CreateObject("p");
    GameObject& child = scene.CreateObject("c", &parent);
    auto& rec = child.AddComponent<Recorder>();
    rec.id = "c";
    platform::Ref<GameObject> pRef = parent.ref();
    platform::Ref<GameObject> cRef = child.ref();
    platform::Ref<Recorder> compRef = rec.SelfRef<Recorder>();
    scene.Destroy(parent);
    EXPECT_TRUE(pRef.Alive()) << "removal waits for the end of the frame";
    scene.Frame();
    EXPECT_FALSE(pRef.Alive());
    EXPECT_FALSE(cRef.Alive()) << "children go with their parent";
    EXPECT_FALSE(compRef.Alive());
    // Going through a handle whose component is gone throws instead of touching the removed
    // component.
    EXPECT_THROW(compRef->value++, platform::NullReference);
}

TEST_F(SceneTest, ScheduledRemovalCountsGameTime) {
    GameObject& o = scene.CreateObject("text");
    auto ref = o.ref();
    scene.Destroy(o, 1.0f);
    // One second is 60 frames: the object is still there after 59 and goes in the 60th.
    for (int i = 0; i < 59; ++i) scene.Frame();
    EXPECT_TRUE(ref.Alive());
    scene.Frame();
    EXPECT_FALSE(ref.Alive());
}

TEST_F(SceneTest, InactiveParentHidesChildrenFromUpdatesAndSearch) {
    GameObject& screen = scene.CreateObject("screen");
    GameObject& label = scene.CreateObject("label", &screen);
    label.tag = "Label";
    auto& rec = label.AddComponent<Recorder>();
    rec.id = "l";
    scene.Frame();
    // The first frame ran the label's hooks; clearing them means that whatever is recorded from
    // here on happened under the hidden parent.
    g_calls.clear();
    screen.SetActive(false);
    EXPECT_FALSE(label.ActiveInHierarchy());
    // Hiding the parent leaves the child's own flag alone; only the state combined along the
    // hierarchy changes.
    EXPECT_TRUE(label.activeSelf());
    scene.Frame();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(scene.FindWithTag("Label"), nullptr);
}

class Opener : public platform::Behaviour<Opener> {
  public:
    // Must be set before the opener's first frame, since Start uses it unchecked.
    GameObject* target = nullptr;
    void Start() override {
        g_calls.push_back("open.Start");
        target->SetActive(true);
    }
};

// Components that wait for their Start on inactive objects are not looked at every frame, yet
// each starts in the frame its object becomes active in its hierarchy (by SetActive of it or of
// a parent, from a hook or between frames, or by a new parent), in the frame's order.
TEST_F(SceneTest, ComponentsOnInactiveObjectsStartTheFrameTheyAreActive) {
    GameObject& opener = scene.CreateObject("opener");
    GameObject& screen = scene.CreateObject("screen");
    GameObject& label = scene.CreateObject("label", &screen);
    GameObject& box = scene.CreateObject("box");
    GameObject& lost = scene.CreateObject("lost", &box);
    GameObject& stray = scene.CreateObject("stray", &box);
    GameObject& panel = scene.CreateObject("panel");
    label.AddComponent<Recorder>().id = "l";
    lost.AddComponent<Recorder>().id = "b";
    stray.AddComponent<Recorder>().id = "s";
    panel.AddComponent<Recorder>().id = "p";
    // A second component on the same object, held back by its own enabled flag and not only by the
    // object's state.
    auto& off = panel.AddComponent<Recorder>();
    off.id = "off";
    off.enabled = false;
    screen.SetActive(false);
    box.SetActive(false);
    panel.SetActive(false);
    // The Start calls of a frame, and whether each started component also had its Update then.
    auto frame = [&] {
        g_calls.clear();
        scene.Frame();
        std::vector<std::string> out;
        // Updates of "s" are left out of this filter, so stray shows up by its Start alone.
        for (const std::string& c : g_calls)
            if (c.ends_with(".Start") || c == "l.Update" || c == "b.Update" || c == "p.Update" || c == "off.Update")
                out.push_back(c);
        return out;
    };
    using Calls = std::vector<std::string>;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(), Calls{});
    // Between frames, by its parent: it starts in the next frame; a disabled one once enabled.
    panel.SetActive(true);
    EXPECT_EQ(frame(), (Calls{"p.Start", "p.Update"}));
    off.enabled = true;
    // The new Start comes before every Update of the frame, even that of the component ahead of it
    // on the same object.
    EXPECT_EQ(frame(), (Calls{"off.Start", "p.Update", "off.Update"}));
    // From a Start earlier in the frame's order: later in the same pass, before the updates.
    opener.AddComponent<Opener>().target = &screen;
    // The opener's object was created before the label, so the starting pass has not yet reached
    // the label when the screen is shown.
    EXPECT_EQ(frame(), (Calls{"open.Start", "l.Start", "l.Update", "p.Update", "off.Update"}));
    // A new parent takes it out of the inactive box, keeping its place in the world or not.
    EXPECT_EQ(frame(), (Calls{"l.Update", "p.Update", "off.Update"}));
    lost.transform().SetParent(nullptr);
    stray.transform().SetParent(nullptr, false);
    // Losing the parent does not move an object in the order: both still come after the label and
    // before the panel, as created.
    EXPECT_EQ(frame(), (Calls{"b.Start", "s.Start", "l.Update", "b.Update", "p.Update", "off.Update"}));
    // And back into the inactive box, then out again as the box is shown.
    lost.transform().SetParent(&box);
    EXPECT_EQ(frame(), (Calls{"l.Update", "p.Update", "off.Update"}));
    box.SetActive(true);
    // Start runs once in a component's life: "b" started before it went back into the box, so it
    // only resumes its updates.
    EXPECT_EQ(frame(), (Calls{"l.Update", "b.Update", "p.Update", "off.Update"}));
}

TEST_F(SceneTest, WiringFaultIsLoggedAndSkipsOnlyThatCallback) {
    auto& t = scene.CreateObject("t").AddComponent<Thrower>();
    auto& r = scene.CreateObject("r").AddComponent<Recorder>();
    r.id = "r";
    scene.Frame();
    EXPECT_EQ(t.after, 0);
    ASSERT_EQ(platform::Log::Errors().size(), 1u);
    EXPECT_NE(platform::Log::Errors()[0].find("NullReference"), std::string::npos);
    // The recorder's object was created after the thrower's, so its Update is proof that the frame
    // went on past the fault.
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "r.Update"), g_calls.end());
}

TEST_F(SceneTest, RemovedComponentStopsAndGoesAtEndOfFrame) {
    GameObject& o = scene.CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    r.id = "r";
    scene.Frame();
    o.RemoveComponent(r);
    // Cleared after the removal, so a hook that still ran for the removed component in the next
    // frame would show.
    g_calls.clear();
    scene.Frame();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
}

TEST_F(SceneTest, ParentedTransformsComposeRotationAndScale) {
    GameObject& p = scene.CreateObject("p");
    p.transform().SetPosition({10, 0, 0});
    p.transform().SetLocalRotation(90);
    p.transform().SetLocalScale({2, 2, 1});
    GameObject& c = scene.CreateObject("c", &p);
    c.transform().SetLocalPosition({1, 0, 0});
    platform::Vec3 w = c.transform().position();
    // From the inside out: (1, 0) scaled by 2 is (2, 0), turned by 90 degrees is (0, 2), and moved
    // by the parent's position is (10, 2).
    EXPECT_NEAR(w.x, 10, 1e-5);
    EXPECT_NEAR(w.y, 2, 1e-5);
    c.transform().SetPosition({10, -4, 0});
    // Setting a world position undoes the parent's steps in reverse: (10, -4) less (10, 0) is (0,
    // -4), turned back by 90 degrees is (-4, 0), and halved is (-2, 0).
    EXPECT_NEAR(c.transform().localPosition().x, -2, 1e-5);
    EXPECT_NEAR(c.transform().localPosition().y, 0, 1e-5);
}

}  // namespace

namespace {

// Systems joining or leaving inside a step: the walk never reads a moved or a gone one.
struct StepLog : platform::FrameSystem {
    std::string id;
    // Runs after the call has been recorded, so what it changes cannot alter that entry; when
    // empty, the step only records.
    std::function<void()> beforeInput;
    explicit StepLog(std::string i) : id(std::move(i)) {}
    void BeforeInput() override {
        g_calls.push_back(id + ".BeforeInput");
        if (beforeInput) beforeInput();
    }
    void OnInput() override { g_calls.push_back(id + ".OnInput"); }
};

TEST_F(SceneTest, SystemsJoiningOrLeavingInAStepDoSoAfterIt) {
    StepLog a("a"), b("b"), c("c");
    scene.AddSystem(&a);
    scene.AddSystem(&b);
    a.beforeInput = [&] {
        scene.AddSystem(&c);
        scene.RemoveSystem(&b);
        // The input made inside the step still latches this frame's touch.
        platform::Input::Of(scene).SetTouchCount(1);
        a.beforeInput = nullptr;
    };
    scene.Frame();
    // The removed "b" is skipped although its turn in the step was still to come. The added "c"
    // misses the step it joined in, but takes part in the next step of the same frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.BeforeInput", "a.OnInput", "c.OnInput"}));
    EXPECT_TRUE(platform::Input::Of(scene).IsTouching());
    EXPECT_EQ(&platform::Input::Of(scene), scene.Find<platform::Input>()) << "one input per scene";
}

TEST(LogTest, ALargeLogFileIsKeptAsTheOneBeforeAndANewOneBegins) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("gulpo-log-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "gulpo.log").string();
    {
        // The inner block closes the stream, so all 3 MiB are written before the log opens the
        // file.
        std::ofstream big(path);
        big << std::string(3 * 1024 * 1024, 'x');
    }
    platform::Log::OpenFile(path);
    platform::Log::Info("fresh start");
    platform::Log::CloseFile();
    // The new file holds little more than the one message; had the log appended to the old file,
    // it would be over 3 MiB.
    EXPECT_LT(fs::file_size(path), 1024u);
    // The bound means at least 3 MiB, so the old content was kept whole under the ".1" name.
    EXPECT_GT(fs::file_size(path + ".1"), 3u * 1024 * 1024 - 1);
    fs::remove_all(dir);
}

}  // namespace
