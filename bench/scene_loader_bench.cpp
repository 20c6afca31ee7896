// Loading a panel with many children: the duplicate-name check and every path
// look-up go through an index, so the time per object stays flat as the panel
// grows (the figures per size should scale by the size, Complexity ~ N).
#include <benchmark/benchmark.h>

#include <string>

#include "game/components.h"
#include "platform/scene_loader.h"

namespace {

// One panel with n label children, each button showing the one before it, so
// every binding resolves a path through the wide panel.
std::string wideScene(std::int64_t n) {
    std::string text = R"({"objects": [{"name": "Wide", "children": [)";
    for (std::int64_t i = 0; i < n; ++i) {
        if (i > 0) text += ",";
        text += R"({"name": "K)" + std::to_string(i) + R"(", "kind": "button", "onPress": [{"show": "Wide/K)" +
                std::to_string(i > 0 ? i - 1 : 0) + R"("}]})";
    }
    return text + "]}]}";
}

void BM_LoadWidePanel(benchmark::State& state) {
    const std::string text = wideScene(state.range(0));
    for (auto _ : state) {
        auto result = platform::loadSceneText(text, "wide.json", ".", game::components());
        if (!result.scene) state.SkipWithError("the scene did not load");
        benchmark::DoNotOptimize(result.scene);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadWidePanel)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
