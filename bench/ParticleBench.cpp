// Particle update cost per frame: many small effects at once, and one large one.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace {

// Systems that keep about `each` particles alive: a stream whose rate replaces what dies.
void RunEffects(benchmark::State& state, int systems, int each) {
    platform::Log::SetEcho(false);
    platform::Scene scene;
    scene.drawEnabled = false;
    scene.random().Seed(3);
    std::vector<platform::ParticleSystem*> effects;
    for (int i = 0; i < systems; ++i) {
        auto& obj = scene.CreateObject("Fx");
        obj.transform().SetPosition({float(i), 0, 0});
        auto& fx = obj.AddComponent<platform::ParticleSystem>();
        fx.burst = each / 2;
        fx.lifetime = 0.8f;
        fx.ratePerSecond = float(each) / fx.lifetime;
        fx.duration = 0;
        fx.gravity = 9.8f;
        fx.spin = 180;
        fx.maxParticles = each * 2;
        fx.Play();
        effects.push_back(&fx);
    }
    for (int i = 0; i < 120; ++i) scene.Frame();  // warm: births and deaths balance
    size_t live = 0;
    for (auto _ : state) {
        scene.Frame();
        benchmark::DoNotOptimize(live = effects.back()->particles().size());
    }
    live = 0;
    for (auto* fx : effects) live += fx->particles().size();
    state.counters["particles"] = double(live);
}

void BM_ParticlesTwentyEffectsOfAHundred(benchmark::State& state) {
    RunEffects(state, 20, 100);
}
BENCHMARK(BM_ParticlesTwentyEffectsOfAHundred)->Unit(benchmark::kMicrosecond);

void BM_ParticlesOneEffectOfAThousand(benchmark::State& state) {
    RunEffects(state, 1, 1000);
}
BENCHMARK(BM_ParticlesOneEffectOfAThousand)->Unit(benchmark::kMicrosecond);

}  // namespace
