// How the model compile scales: generated models (bench/model_mix.h) of 100
// to 10,000 instances. Time per instance should stay flat.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/model_mix.h"
#include "tools/zevk/compile/compile.h"

namespace {

using zevk::cli::Model;

using zevk::bench::generateModel;

// The JSON text is generated once, outside the timed loop, so each iteration measures only
// parseModel; range(0) instances are rounded down to whole groups of five.
void BM_ReadModel(benchmark::State& state) {
    const std::string text = generateModel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Model m = zevk::cli::parseModel(text, "bench.json");
        benchmark::DoNotOptimize(m.blocks.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_Compile(benchmark::State& state) {
    // Parsed once before the loop, so only compileModel is timed.
    const Model m = zevk::cli::parseModel(generateModel(static_cast<int>(state.range(0))), "bench.json");
    for (auto _ : state) {
        auto compiled = zevk::cli::compileModel(m);
        // A non-zero error count ends the run with an error instead of reporting times for a
        // failing compile.
        if (compiled["errors"] != 0) {
            state.SkipWithError("the generated model does not compile clean");
            break;
        }
        benchmark::DoNotOptimize(compiled);
    }
    state.SetComplexityN(state.range(0));
    // The instance count as an iteration-invariant rate, inverted, gives seconds per instance,
    // shown with 1000-based prefixes.
    state.counters["us_per_instance"] = benchmark::Counter(
        static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

BENCHMARK(BM_ReadModel)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Compile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
