// How long `zevk compile --html` takes to draw: the HTML report (layout by
// Graphviz included) of the benchmark's generated models of 100 and 1,000
// instances, compiled once beforehand. The aim is under a second for 1,000.
#include <benchmark/benchmark.h>

#include "bench/model_mix.h"
#include "tools/zevk/compile/compile.h"
#include "tools/zevk/report/picture.h"

namespace {

void BM_HtmlReport(benchmark::State& state) {
    const auto model =
        zevk::cli::parseModel(zevk::bench::generateModel(static_cast<int>(state.range(0))), "bench.json");
    const auto compiled = zevk::cli::compileModel(model);
    if (compiled["errors"] != 0) {
        state.SkipWithError("the generated model does not compile clean");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(zevk::cli::htmlReport(compiled));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_HtmlReport)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
