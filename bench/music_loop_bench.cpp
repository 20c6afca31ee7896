// Composing the music loop, which the game does once at start: it must take
// well under a second.
#include <benchmark/benchmark.h>

#include "services/music_loop.h"

namespace {

void ComposeLoop(benchmark::State& state) {
    for (auto _ : state) {
        music::Pcm pcm = music::composeLoop(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(pcm.samples.data());
    }
}
BENCHMARK(ComposeLoop)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

void WavFile(benchmark::State& state) {
    const music::Pcm pcm = music::composeLoop();
    for (auto _ : state) benchmark::DoNotOptimize(music::wavFile(pcm).data());
}
BENCHMARK(WavFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
