// Update and drawing time per frame of the real game scene. Run: build/release/gulpo_bench
// (set DISPLAY to draw into a real window, e.g. under Xvfb; without it drawing goes offscreen).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "platform/Log.hpp"
#include "platform/Physics.hpp"
#include "platform/PrefsStore.hpp"
#include "platform/Renderer.hpp"
#include "platform/Scene.hpp"
#include "platform/SpriteLibrary.hpp"
#include "platform/Window.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "scene/GameScene.hpp"

namespace {

struct BenchGame {
    BenchGame() {
        platform::Log::SetEcho(false);
        dir = std::filesystem::temp_directory_path() / ("gulpo-bench-" + std::to_string(::getpid()));
        prefs.Open(dir.string());
        scene.random().Seed(11);
        scene.drawEnabled = false;
        scene.SetPrefs(&prefs);
        sprites.LoadFolder(std::string(GULPO_ASSET_DIR) + "/sprites");
        gulpo::GameScene::Build(scene, sprites);
        scene.Frame();
        gulpo::Reference::Instance->UIManager->StartPlaying();
    }
    ~BenchGame() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Flies with a touch pattern that climbs and sinks, like a player.
    void Frame() {
        scene.input().SetTouchCount((frame++ / 40) % 2);
        scene.Frame();
    }
    std::filesystem::path dir;
    platform::PrefsStore prefs;
    platform::SpriteLibrary sprites;
    platform::Scene scene;
    int frame = 0;
};

// From nothing to the first menu frame: sprites read, scene built, first frame run (the window's
// sprite rasterising is reported by the game's log as "Sprites ready in N ms").
void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        BenchGame g;
        benchmark::DoNotOptimize(g.scene.objectCount());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlyingPlayerUpdate(benchmark::State& state) {
    BenchGame g;
    for (int i = 0; i < 600; ++i) g.Frame();  // warm: the world has filled ahead
    for (auto _ : state) g.Frame();
    state.counters["objects"] = double(g.scene.objectCount());
}
BENCHMARK(BM_FlyingPlayerUpdate)->Unit(benchmark::kMicrosecond);

// Box2D alone stepping the same bodies, for comparison with the whole update.
void BM_Box2DStepOnly(benchmark::State& state) {
    BenchGame g;
    for (int i = 0; i < 600; ++i) g.Frame();
    b2World& world = g.scene.physics().world();
    for (auto _ : state) world.Step(platform::Scene::kFixedStep, 8, 3);
    state.counters["bodies"] = world.GetBodyCount();
}
BENCHMARK(BM_Box2DStepOnly)->Unit(benchmark::kMicrosecond);

// A run at its busiest for the HUD: food on screen, burning at the top border (one floating text
// per frame) and the eaten food's floating score texts.
void BM_RunWhileBurning(benchmark::State& state) {
    BenchGame g;
    for (int i = 0; i < 600; ++i) g.Frame();
    auto& player = *gulpo::Reference::Instance->PlayerMotor;
    for (auto _ : state) {
        player.SetPosition({player.transform().position().x, 50, 1});
        gulpo::TheGameManager::Instance->SetHP(30);
        g.scene.Frame();
    }
    state.counters["objects"] = double(g.scene.objectCount());
}
BENCHMARK(BM_RunWhileBurning)->Unit(benchmark::kMicrosecond);

// After a run: the vomiting stream at its peak (about a thousand items lying on the ground).
void BM_AfterRunVomitingPeak(benchmark::State& state) {
    BenchGame g;
    for (int i = 0; i < 600; ++i) g.Frame();
    gulpo::TheGameManager::Instance->GulpoExtraLives = 0;
    gulpo::TheGameManager::Instance->SetHP(0);
    for (int i = 0; i < 60 * 60 * 6; ++i) g.scene.Frame();
    for (auto _ : state) g.scene.Frame();
    state.counters["items"] = double(g.scene.FindAllWithTag("VomitingAlkohol").size());
}
BENCHMARK(BM_AfterRunVomitingPeak)->Unit(benchmark::kMicrosecond);

void BM_DrawFrame(benchmark::State& state) {
    BenchGame g;
    for (int i = 0; i < 600; ++i) g.Frame();
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::Renderer::Offscreen> offscreen;
    SDL_Renderer* target = nullptr;
    if (std::getenv("DISPLAY")) {
        window = std::make_unique<platform::Window>();
        if (window->Open()) target = window->renderer();
    }
    if (!target) {
        offscreen = platform::Renderer::CreateOffscreen(1280, 622);
        target = offscreen ? offscreen->renderer() : nullptr;
    }
    if (!target) {
        state.SkipWithError("no drawing target");
        return;
    }
    {
        platform::Renderer renderer(target, g.scene);
        renderer.Preload(g.sprites);
        for (auto _ : state) {
            renderer.OnDraw();
            if (window) window->Present();
        }
        state.counters["sprites"] = double(renderer.drawnLastFrame());
        state.SetLabel(window ? "window" : "offscreen");
    }
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
