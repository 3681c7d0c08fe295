// gulpo_bench: the game's update time per frame in fixed scenes (median, p99 and max of single
// frames), each timed paced (a frame every 16.7 ms, sleeping between, as played: the caches go
// cold between frames) and back to back; bare Box2D stepping of the heavy scenes' bodies, the
// same way; frames with a save in them against those without; one long run; start-up to the
// first menu frame, the window's frame interval and memory in play, and the peak memory of a
// long run in a window.
//
//   build/release/gulpo_bench [--long-minutes N] [--memory-minutes N]
//                             [--only flight|heaviest|awake|falling|after-run|transition|long|start-up|memory]
//
// Run it under a display (xvfb-run -a) for the window figures; without one they are skipped.
// Every scene is built the same way each time: the game as the program builds it (GameSession,
// with the loopback mixer and the real clips), a fixed seed and a fixed autopilot.
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/GameSession.hpp"
#include "app/GameView.hpp"
#include "app/Options.hpp"
#include "events/Event.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/Ghost.hpp"
#include "meta/GhostPath.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/input/Input.hpp"
#include "platform/physics/BareWorld.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Window.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/GulpoTransition.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "presentation/WeaponShooter.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/ui/UiNames.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kSeed = 11;
// Paced: each timed frame starts 16.7 ms after the one before, as a played game's do.
bool g_paced = false;
constexpr auto kFrameInterval = std::chrono::microseconds(16667);
// Update times of the paced frames that handed a save to the store, and of those that did not.
std::vector<double> g_withSave, g_withoutSave;
// The processor time of the timed frames since the last row printed.
std::vector<double> g_cpu;

// This process's memory now and at its peak, in MB (Linux).
double MemoryMb(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
    return 0;
}

double Us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// This thread's processor time: tells a slow frame from one the machine took the processor from.
double ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

struct Stats {
    double median = 0, p99 = 0, max = 0, mean = 0;
    size_t n = 0;
};

Stats Summarise(std::vector<double> v) {
    Stats s;
    s.n = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]; };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = v.back();
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / double(v.size());
    return s;
}

void PrintRow(const char* scene, const Stats& s, const std::string& extra = "");

// With the processor time of the same frames: tells a busy machine from a slow frame.
void PrintRow(const char* scene, const Stats& s, const std::string& extra) {
    std::string cpu;
    if (!g_cpu.empty()) {
        Stats c = Summarise(g_cpu);
        char text[96];
        std::snprintf(text, sizeof text, "processor %.1f / %.1f / %.1f; ", c.median, c.p99, c.max);
        cpu = text;
    }
    g_cpu.clear();
    std::printf("| %-34s | %8.1f | %8.1f | %8.1f | %6zu | %s%s\n", scene, s.median, s.p99, s.max, s.n, cpu.c_str(),
                extra.c_str());
    std::fflush(stdout);
}

// The game as the program builds it, in a temporary data folder.
class Game {
  public:
    explicit Game(bool window = false) {
        dir_ = std::filesystem::temp_directory_path() /
               ("gulpo-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        gulpo::Options o;
        o.headless = !window;
        o.dataDir = dir_.string();
        o.seed = kSeed;
        session = std::make_unique<gulpo::GameSession>(o);
        // The clips are ready about 0.8 s after start, before a player can press play; the scenes
        // run faster than real time, so they wait for that moment.
        if (!window)
            while (!session->clips().preparedAll()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Game() {
        session.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    platform::Scene& scene() { return session->scene(); }
    gulpo::PlayerMotor& player() { return *gulpo::Reference::Instance->PlayerMotor; }

    void StartRun() {
        scene().Frame();
        gulpo::Reference::Instance->UIManager->StartPlaying();
        // He must not die in a scene that measures flight.
        gulpo::TheGameManager::Instance->GulpoExtraLives = 1000000;
    }
    // Today's challenge, from the menu's button, kept alive like StartRun's run.
    void StartDailyRun() {
        scene().Frame();
        scene().FindByName(gulpo::UiNames::kDailyButton)->Require<platform::UIButton>().Click();
        gulpo::Reference::Instance->UIManager->TapToPlayBtn();
        for (int i = 0; i < 200 && !gulpo::RunRecorder::Instance->recording(); ++i) scene().Frame();
        gulpo::TheGameManager::Instance->GulpoExtraLives = 1000000;
    }
    // Keeps him between the borders, like a player who holds and lets go.
    void Autopilot() {
        gulpo::PlayerMotor& p = player();
        float y = p.transform().position().y;
        float mid = 0.5f * (p.MinY + p.MaxY);
        if (y < mid - 0.5f) touching_ = true;
        if (y > mid + 0.5f) touching_ = false;
        platform::Input::Of(scene()).SetTouchCount(touching_ ? 1 : 0);
    }
    // One frame's update, timed. Untimed before it, the songs' decoder gets the lead the time
    // between a paced game's frames gives it; these frames follow each other at once.
    double Frame(bool timedPaced = true) {
        const bool paced = g_paced && timedPaced;
        if (paced) {
            auto now = Clock::now();
            if (next_ < now - kFrameInterval) next_ = now;  // the first, or after untimed frames
            std::this_thread::sleep_until(next_);
            next_ += kFrameInterval;
        }
        while (!session->audio().StreamsDecodedAhead()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        const uint64_t saves = session->prefs().handedOver();
        double c0 = ThreadCpuUs();
        auto t0 = Clock::now();
        scene().Frame();
        double wall = Us(Clock::now() - t0);
        lastCpuUs = ThreadCpuUs() - c0;
        if (timedPaced) g_cpu.push_back(lastCpuUs);
        if (paced) (session->prefs().handedOver() != saves ? g_withSave : g_withoutSave).push_back(wall);
        return wall;
    }
    // Untimed frames that bring a scene to its moment run back to back.
    void Untimed(int n) {
        for (int i = 0; i < n; ++i) {
            Autopilot();
            Frame(false);
        }
    }
    double FlyFrame(bool timed = true) {
        Autopilot();
        return Frame(timed);
    }

    std::unique_ptr<gulpo::GameSession> session;
    double lastCpuUs = 0;

  private:
    static inline int counter_ = 0;
    std::filesystem::path dir_;
    bool touching_ = false;
    Clock::time_point next_{};
};

void OrdinaryFlight() {
    Game g;
    g.StartRun();
    g.Untimed(600);
    std::vector<double> t;
    for (int i = 0; i < (g_paced ? 1800 : 3600); ++i) t.push_back(g.FlyFrame());
    PrintRow(g_paced ? "ordinary flight (30 s)" : "ordinary flight (1 min)", Summarise(t), std::to_string(g.scene().objectCount()) + " objects");
}

// The daily challenge's ghost: a real ten-minute daily flight's path (sampled as the service
// samples it while replaying), then the same flight against that path, paced, with the ghost's
// own update timed beside each frame's.
void DailyGhost() {
    std::string text;
    uint32_t flown = 0;
    {
        Game g;
        g.StartDailyRun();
        gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
        gulpo::GhostPath path;
        for (int i = 0; i < 10 * 3600 && recorder.recording(); ++i) {
            g.FlyFrame(false);
            if (recorder.RunFrame() % gulpo::GhostPath::kStep == 0) {
                const gulpo::PlayerMotor& p = g.player();
                auto* look = p.gameObject().GetComponent<platform::SpriteRenderer>();
                path.Add(recorder.RunFrame(), p.transform().position().x, p.transform().position().y,
                         look && look->sprite ? look->sprite->name : std::string());
            }
            flown = recorder.RunFrame();
        }
        text = path.Encode();
    }
    std::printf("%-34s %u frames flown (%.1f min): the path takes %zu bytes (goal: at most 8 kB)\n",
                "daily ghost path", flown, flown / 3600.0, text.size());
    Game g;
    g.StartDailyRun();
    gulpo::Ghost& ghost = *gulpo::Ghost::Instance;
    if (!ghost.SetPath(text)) {
        std::printf("daily ghost: the path did not decode\n");
        return;
    }
    std::vector<double> frames, ghosts;
    int shown = 0;
    for (int i = 0; i < 1800; ++i) {
        frames.push_back(g.FlyFrame());
        auto t0 = Clock::now();
        ghost.Update();
        ghosts.push_back(Us(Clock::now() - t0));
        shown += ghost.flying();
    }
    Stats f = Summarise(frames), k = Summarise(ghosts);
    char extra[200];
    std::snprintf(extra, sizeof extra, "ghost shown in %d of 1800 frames; its update %.2f us (%.2f%% of the frame; goal 2%%)",
                  shown, k.mean, f.mean > 0 ? 100.0 * k.mean / f.mean : 0.0);
    PrintRow("daily run with a ghost (30 s)", f, extra);
}

// Watching at 4x: four frames of play for each frame shown (only the last is drawn).
void WatchingFourTimes() {
    Game g;
    g.StartRun();
    g.Untimed(600);
    std::vector<double> shown;
    for (int i = 0; i < 900; ++i) {
        double sum = g.FlyFrame();
        for (int k = 0; k < 3; ++k) sum += g.FlyFrame(false);
        shown.push_back(sum);
    }
    PrintRow("watching at 4x, per shown frame", Summarise(shown), "four frames' update (goal: well inside 16.7 ms)");
}

// Box2D alone stepping a copy of the scene's bodies as many steps as the frames held (0.02 s
// steps, 1/60 s frames), paced like them (a step every 20 ms) or back to back; per frame.
double BarePerFrame(const platform::Physics& physics, int frames) {
    platform::BareWorld bare(physics);
    const int steps = frames * 5 / 6;
    std::vector<double> st;
    auto next = Clock::now();
    for (int i = 0; i < steps; ++i) {
        if (g_paced) {
            next += std::chrono::microseconds(20000);
            std::this_thread::sleep_until(next);
        }
        auto t0 = Clock::now();
        bare.Step();
        st.push_back(Us(Clock::now() - t0));
    }
    return Summarise(st).mean * double(steps) / double(frames);
}

std::string AgainstBare(const Stats& game, double bare, const platform::Physics& physics, size_t objects) {
    char extra[240];
    std::snprintf(extra, sizeof extra, "%zu objects, %d bodies (%d awake); bare Box2D %.1f us per frame: ratio %.2f",
                  objects, physics.bodyCount(), physics.awakeBodyCount(), bare, bare > 0 ? game.mean / bare : 0.0);
    return extra;
}

// The 1001 vomited items lying on the bottom, a burning player at the top border (one floating
// "-1" per frame), the power mode's projectiles and the food batches he flies through.
void HeaviestScene(bool fallingOnly) {
    Game g;
    g.StartRun();
    g.Untimed(600);
    gulpo::Reference::Instance->ParticleManager->SetPlayerVomitingAlkohol(true);
    g.player().gameObject().AddComponent<gulpo::WeaponShooter>();
    auto heavyFrame = [&](bool timed) {
        gulpo::PlayerMotor& p = g.player();
        platform::Vec3 at = p.transform().position();
        p.transform().SetPosition({at.x, p.MaxY + 0.05f, at.z});
        gulpo::TheGameManager& gm = *gulpo::TheGameManager::Instance;
        gm.SetHP(float(gm.MaxHP));
        platform::Input::Of(g.scene()).SetTouchCount(0);
        return g.Frame(timed);
    };
    const bool falling = fallingOnly;
    int frames = 0;
    std::vector<double> t;
    // While they still fall: the frames from the 600th item on until a second after the 1001st.
    int after = 0;
    while (frames < 60 * 60 * 6) {
        size_t n = g.scene().FindAllWithTag("VomitingAlkohol").size();
        if (n >= 1001 && (!falling || ++after > 60)) break;
        if (falling && n >= 600)
            t.push_back(heavyFrame(true));
        else
            heavyFrame(false);
        ++frames;
    }
    platform::Physics& physics = platform::Physics::Of(g.scene());
    if (falling) {
        Stats game = Summarise(t);
        PrintRow("1001 items while they fall", game,
                 AgainstBare(game, BarePerFrame(physics, int(t.size())), physics, g.scene().objectCount()));
        return;
    }
    const int measured = 1200;
    for (int i = 0; i < measured; ++i) t.push_back(heavyFrame(true));
    Stats game = Summarise(t);
    // The same bodies and shapes in a world of their own, with nothing of the game around them.
    PrintRow("heaviest scene, items at rest", game,
             AgainstBare(game, BarePerFrame(physics, measured), physics, g.scene().objectCount()));
}

// A moment heavy for physics: food batches with their pulsing and moving hazards awake, the power
// mode's projectiles and the magnet pulling every coin in reach, for 20 s.
void AwakeScene() {
    Game g;
    g.StartRun();
    g.Untimed(600);
    g.player().gameObject().AddComponent<gulpo::WeaponShooter>();
    std::vector<double> t;
    int awake = 0;
    const int measured = 1200;
    for (int i = 0; i < measured; ++i) {
        if (i % 60 == 0) gulpo::Reference::Instance->Event->MagnetOnTriggerEnter();
        gulpo::TheGameManager& gm = *gulpo::TheGameManager::Instance;
        gm.SetHP(float(gm.MaxHP));
        t.push_back(g.FlyFrame());
        awake += platform::Physics::Of(g.scene()).awakeBodyCount();
    }
    platform::Physics& physics = platform::Physics::Of(g.scene());
    Stats game = Summarise(t);
    PrintRow("awake: food, hazards, shots, magnet", game,
             AgainstBare(game, BarePerFrame(physics, measured), physics, g.scene().objectCount()) + ", " +
                 std::to_string(awake / measured) + " awake on average");
}

// The opening transition from launch to the menu: 528 figures with bodies, one more each frame,
// then all thrown apart for a second. Drawing is timed apart, offscreen (a software renderer: a
// window's is faster).
void OpeningTransition() {
    Game g;
    gulpo::GameScene::StartOpeningTransition(g.scene());
    auto* t = g.scene().FindByName(gulpo::GameScene::kTransitionObject)->GetComponent<gulpo::GulpoTransition>();
    auto target = platform::Renderer::CreateOffscreen(1110, 540);
    std::unique_ptr<gulpo::GameView> view;
    if (target) view = std::make_unique<gulpo::GameView>(target->renderer(), *g.session);
    std::vector<double> update, draw;
    int peak = 0;
    while (t->phase() != gulpo::GulpoTransition::Phase::Done && update.size() < 2000) {
        update.push_back(g.Frame());
        peak = std::max(peak, t->FiguresAlive());
        if (view) {
            auto t0 = Clock::now();
            view->renderer().OnDraw();
            draw.push_back(Us(Clock::now() - t0));
        }
    }
    view.reset();
    PrintRow("opening transition", Summarise(update), std::to_string(peak) + " figures at the peak");
    if (!draw.empty()) PrintRow("  its drawing, offscreen", Summarise(draw));
}

void AfterRun() {
    Game g;
    g.StartRun();
    g.Untimed(600);
    gulpo::TheGameManager::Instance->GulpoExtraLives = 0;
    gulpo::TheGameManager::Instance->SetHP(0);
    std::vector<double> t;
    for (int i = 0; i < 1200; ++i) t.push_back(g.Frame());
    PrintRow("after-run screen (first 20 s)", Summarise(t),
             std::to_string(g.scene().objectCount()) + " objects");
}

void LongRun(int minutes) {
    Game g;
    g.StartRun();
    g_cpu.clear();
    std::vector<double> all, cpu;
    all.reserve(size_t(minutes) * 3600);
    cpu.reserve(size_t(minutes) * 3600);
    std::vector<size_t> counts, bodies;
    for (int m = 1; m <= minutes; ++m) {
        for (int i = 0; i < 3600; ++i) {
            all.push_back(g.FlyFrame());
            cpu.push_back(g.lastCpuUs);
        }
        counts.push_back(g.scene().objectCount());
        bodies.push_back(size_t(platform::Physics::Of(g.scene()).bodyCount()));
    }
    auto window = [&](int minute) {
        // The whole minute: a shorter window would measure whichever mode he happens to be in.
        size_t end = size_t(minute) * 3600;
        return Summarise(std::vector<double>(all.begin() + ptrdiff_t(end - 3600), all.begin() + ptrdiff_t(end)));
    };
    g_cpu.clear();  // the rows below give the processor time themselves
    for (int m : {1, 10, 30}) {
        if (m > minutes) continue;
        PrintRow(("long run, minute " + std::to_string(m)).c_str(), window(m),
                 std::to_string(counts[size_t(m - 1)]) + " objects");
    }
    // GULPO_BENCH_SLOW=1 names the frames over the budget and gives every minute, to look into them.
    if (std::getenv("GULPO_BENCH_SLOW"))
        for (int m = 1; m <= minutes; ++m)
            std::printf("minute %d: median %.1f us, %zu objects, %zu bodies\n", m, window(m).median,
                        counts[size_t(m - 1)], bodies[size_t(m - 1)]);
    if (std::getenv("GULPO_BENCH_SLOW"))
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] > 4000) std::printf("slow frame %zu: %.0f us (%.0f us of processor)\n", i, all[i], cpu[i]);
    Stats whole = Summarise(all);
    size_t over = size_t(std::count_if(all.begin(), all.end(), [](double x) { return x > 4000; }));
    size_t overCpu = size_t(std::count_if(cpu.begin(), cpu.end(), [](double x) { return x > 4000; }));
    PrintRow(("long run, all " + std::to_string(minutes) + " min").c_str(), whole,
             std::to_string(over) + " frames over 4 ms");
    PrintRow("  the same, processor time only", Summarise(cpu),
             std::to_string(overCpu) + " frames over 4 ms (the rest: the machine was busy)");
    if (minutes >= 30)
        std::printf("minute 30 / minute 1 (median): %.2f\n", window(30).median / window(1).median);
}

// From nothing to the first menu frame in a window: mixer, clips, scene, window, sprites, one
// frame drawn and shown. Run twice: the second start finds what the first left in the cache.
void StartUp() {
    if (!std::getenv("DISPLAY")) {
        std::printf("start-up: no DISPLAY, skipped\n");
        return;
    }
    // A cache of our own: the first start rasterises, the second reads what the first kept.
    auto cache = std::filesystem::temp_directory_path() / ("gulpo-bench-cache-" + std::to_string(::getpid()));
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    for (int run = 1; run <= 2; ++run) {
        auto t0 = Clock::now();
        Game g(true);
        auto tSession = Clock::now();
        platform::Window window;
        if (!window.Open(gulpo::GameView::WindowConfig())) {
            std::printf("start-up: the window does not open\n");
            return;
        }
        auto tWindow = Clock::now();
        {
            gulpo::GameView view(window.renderer(), *g.session);
            auto tSprites = Clock::now();
            g.scene().Frame();
            window.Present();
            auto tFirst = Clock::now();
            std::printf("start-up to the first menu frame (start %d): %.1f ms (game %.1f, window %.1f, "
                        "sprites %.1f, first frame %.1f)\n",
                        run, Us(tFirst - t0) / 1000, Us(tSession - t0) / 1000, Us(tWindow - tSession) / 1000,
                        Us(tSprites - tWindow) / 1000, Us(tFirst - tSprites) / 1000);
            if (run == 2) {
                // The window at the menu for 2 s, then in play for 20 s: the paced loop's frame
                // intervals and the process's memory.
                for (int i = 0; i < 120 && window.PumpEvents(platform::Input::Of(g.scene())); ++i) {
                    g.scene().Frame();
                    window.Present();
                    window.WaitForNextFrame();
                }
                const double menuMb = MemoryMb("VmRSS:");
                g.StartRun();
                std::vector<double> intervals, updates, presents;
                double playMb = 0;
                auto last = Clock::now();
                for (int i = 0; i < 1200 && window.PumpEvents(platform::Input::Of(g.scene())); ++i) {
                    g.Autopilot();
                    auto t0 = Clock::now();
                    g.scene().Frame();
                    auto t1 = Clock::now();
                    updates.push_back(Us(t1 - t0));
                    window.Present();
                    presents.push_back(Us(Clock::now() - t1));
                    window.WaitForNextFrame();
                    auto now = Clock::now();
                    intervals.push_back(Us(now - last) / 1000);
                    last = now;
                    if (i % 60 == 0) playMb = std::max(playMb, MemoryMb("VmRSS:"));
                }
                Stats s = Summarise(intervals);
                size_t over20 = size_t(std::count_if(intervals.begin(), intervals.end(), [](double x) { return x > 20; }));
                std::printf("window frame interval in play (ms): median %.2f, p99 %.2f, max %.2f over %zu frames, "
                            "%.1f %% over 20 ms (goal: p99 <= 18)\n",
                            s.median, s.p99, s.max, s.n, 100.0 * double(over20) / double(std::max<size_t>(1, s.n)));
                Stats u = Summarise(updates);
                std::printf("  its update: median %.1f us, p99 %.1f us\n", u.median, u.p99);
                // A batching renderer draws the frame's sprites here, as it shows them.
                Stats p = Summarise(presents);
                std::printf("  its present (%s renderer): median %.1f us, p99 %.1f us\n", window.rendererName().c_str(),
                            p.median, p.p99);
                std::printf("window process memory: %.0f MB at the menu (goal: <= 150), %.0f MB in play\n", menuMb,
                            playMb);
            }
        }
        window.Close();
    }
    std::error_code ec;
    std::filesystem::remove_all(cache, ec);
    std::fflush(stdout);
}

// A run of that many minutes in a window (drawn, not paced), in a process of its own so that its
// peak memory is its own.
void PeakMemory(int minutes) {
    if (!std::getenv("DISPLAY")) {
        std::printf("peak memory: no DISPLAY, skipped\n");
        return;
    }
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        {
            Game g(true);
            platform::Window window;
            if (!window.Open(gulpo::GameView::WindowConfig())) _exit(1);
            {
                gulpo::GameView view(window.renderer(), *g.session);
                g.StartRun();
                for (int i = 0; i < minutes * 3600; ++i) {
                    window.PumpEvents(platform::Input::Of(g.scene()));
                    g.FlyFrame();
                    window.Present();
                }
            }
            window.Close();
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("peak memory of a %d-minute run in a window: %.0f MB%s\n", minutes,
                double(usage.ru_maxrss) / 1024.0, WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (failed)");
}

}  // namespace

void PrintHeader(const char* title) {
    std::printf("%s\n\n", title);
    std::printf("| %-34s | %8s | %8s | %8s | %6s |\n", "scene", "median", "p99", "max", "frames");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(8, '-').c_str());
}

// The window's figures come from a process of their own, as a player's game is: measured after
// the scenes above, in their process, they would count the heap those scenes left behind.
static void RunApart(const char* part, int memoryMinutes) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        const std::string minutes = std::to_string(memoryMinutes);
        execl("/proc/self/exe", "gulpo_bench", "--only", part, "--memory-minutes", minutes.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%s: its process failed\n", part);
}

int main(int argc, char** argv) {
    int longMinutes = 30, memoryMinutes = 10;
    std::string only;  // one scene by name, to look into it
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--long-minutes")) longMinutes = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--memory-minutes")) memoryMinutes = std::max(0, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
    }
    auto wanted = [&](const char* name) { return only.empty() || only == name; };
    platform::Log::SetEcho(false);
    const bool windowOnly = only == "start-up" || only == "memory";
    if (!windowOnly)
        std::printf("Update per frame in microseconds (everything but drawing), seed %llu\n\n",
                    (unsigned long long)kSeed);
    for (bool paced : {true, false}) {
        if (windowOnly) break;
        g_paced = paced;
        PrintHeader(paced ? "Paced: a frame every 16.7 ms, as played (goal: p99 <= 1000)"
                          : "Back to back: each frame at once after the one before");
        if (wanted("flight")) OrdinaryFlight();
        if (wanted("heaviest")) HeaviestScene(false);
        if (wanted("falling")) HeaviestScene(true);
        if (wanted("awake")) AwakeScene();
        if (wanted("after-run")) AfterRun();
        if (wanted("transition")) OpeningTransition();
        if (paced && wanted("ghost")) DailyGhost();
        if (paced && wanted("watch")) WatchingFourTimes();
        if (!paced && wanted("long")) LongRun(longMinutes);
        std::printf("\n");
        if (paced && !g_withSave.empty()) {
            Stats a = Summarise(g_withSave), b = Summarise(g_withoutSave);
            std::printf("paced frames with a save handed to the store: %zu, median %.1f, p99 %.1f, max %.1f us; "
                        "without: %zu, median %.1f, p99 %.1f, max %.1f us (goal: within 200 us)\n\n",
                        a.n, a.median, a.p99, a.max, b.n, b.median, b.p99, b.max);
        }
    }
    if (only.empty()) {
        RunApart("start-up", 0);
        if (memoryMinutes > 0) RunApart("memory", memoryMinutes);
        return 0;
    }
    if (wanted("start-up")) StartUp();
    if (memoryMinutes > 0 && wanted("memory")) PeakMemory(memoryMinutes);
    return 0;
}
