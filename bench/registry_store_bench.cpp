// Loading a hive file in which one key holds N subkeys (N = 7,500 to 60,000, as a directory of devices
// kept in the registry might), then finding the last of them, as every qvnx-reg call does. A subkey is
// found through its key's index, so the time per subkey should not depend on N: the benchmark fits the
// growth (expect "N" for linear; the store once looked each subkey up among all before it, "N^2") and
// the per_subkey counter stays flat.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/registry/store_format.h"

namespace {

using qvnx::registry::detail::KeyNode;
using qvnx::registry::detail::ParseHive;

std::string SubkeyName(int i) { return "Device" + std::to_string(100000 + i); }

std::string HiveWithSubkeys(int n) {
  std::string text = R"({"format": "qvnx-registry 1", "root": {"name": "", "keys": [{"name": "Big", "keys": [)";
  for (int i = 0; i < n; ++i) text += (i ? R"(,{"name": ")" : R"({"name": ")") + SubkeyName(i) + R"("})";
  return text + "]}]}}";
}

void BM_LoadAndFind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string text = HiveWithSubkeys(n);
  const std::string last = SubkeyName(n - 1);
  for (auto _ : state) {
    KeyNode root;
    if (!ParseHive(text, root)) state.SkipWithError("the hive did not load");
    const KeyNode* big = root.FindSubKey("big");
    benchmark::DoNotOptimize(big == nullptr ? nullptr : big->FindSubKey(last));
  }
  state.SetComplexityN(n);
  state.counters["per_subkey"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LoadAndFind)->Arg(7'500)->Arg(15'000)->Arg(30'000)->Arg(60'000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
