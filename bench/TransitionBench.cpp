// The opening transition at its peak: 528 figures with physics bodies, built one per frame and
// then thrown apart. One iteration is the whole transition, from launch to the menu; the counters
// give the update time per frame (median and 99th percentile) over all its frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Log.hpp"
#include "platform/PrefsStore.hpp"
#include "platform/Scene.hpp"
#include "platform/SpriteLibrary.hpp"
#include "presentation/GulpoTransition.hpp"
#include "scene/GameScene.hpp"

namespace {

void BM_OpeningTransition(benchmark::State& state) {
    platform::Log::SetEcho(false);
    auto dir = std::filesystem::temp_directory_path() / ("gulpo-bench-transition-" + std::to_string(::getpid()));
    platform::SpriteLibrary sprites;
    sprites.LoadFolder(std::string(GULPO_ASSET_DIR) + "/sprites");
    std::vector<double> frameUs;
    int peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::PrefsStore prefs;
        prefs.Open(dir.string());
        platform::Scene scene;
        scene.random().Seed(5);
        scene.drawEnabled = false;
        scene.SetPrefs(&prefs);
        gulpo::GameScene::Build(scene, sprites);
        gulpo::GameScene::StartOpeningTransition(scene);
        auto* t = scene.FindByName(gulpo::GameScene::kTransitionObject)->GetComponent<gulpo::GulpoTransition>();
        state.ResumeTiming();
        while (t->phase() != gulpo::GulpoTransition::Phase::Done) {
            auto start = std::chrono::steady_clock::now();
            scene.Frame();
            frameUs.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            peak = std::max(peak, t->FiguresAlive());
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::sort(frameUs.begin(), frameUs.end());
    if (!frameUs.empty()) {
        state.counters["frameMedianUs"] = frameUs[frameUs.size() / 2];
        state.counters["frameP99Us"] = frameUs[std::min(frameUs.size() - 1, frameUs.size() * 99 / 100)];
    }
    state.counters["peakFigures"] = peak;
}
BENCHMARK(BM_OpeningTransition)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
