// Time of CallList::AddCalls as the queue grows: 50,000 devices, each reached by two recipients
// (100,000 recipients in all). Each run first queues one call per device for the first Q devices
// (Q = 1,000 or 50,000 queued calls), then times AddCalls of one recipient each:
//   Join:      the second recipient of a queued device, whose page joins that device's call;
//   NewDevice: a device that has no call yet, whose page opens a new one.
// A page finds the calls it may join through the call list's index, so the time per call should not
// depend on Q: the program ends with the ratio of the time at 50,000 to the time at 1,000 queued calls.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVNXGateway/flow/call_list.h"
#include "platform/sync/clock.h"

namespace {

constexpr int kDevices = 50'000;
constexpr int kSmallQueue = 1'000;
constexpr int kTimedCalls = 1'000;

std::string DeviceAddress(int device) {
  // Each device has its own provider entry, so each opens its own call.
  return "A/SNPP:pager" + std::to_string(device) + ".example.com:444/" + std::to_string(5550000 + device) +
         "///160/0/0/ffffff/ffffff";
}

std::unique_ptr<MessageRecord> OneRecipient(int device) {
  auto m = std::make_unique<MessageRecord>();
  m->Text = "Meeting moved to 3 pm, room 12. Please confirm.";
  m->NumericText = "312";
  m->From = "Ann";
  auto r = std::make_unique<RecipientRecord>();
  r->DeviceAddress = DeviceAddress(device);
  r->DisplayName = "Pager " + std::to_string(device);
  m->Recipients.push_back(std::move(r));
  return m;
}

class Run {
 public:
  explicit Run(int queued) : dir_(MakeDir()), calls_(dir_ / "MessageID.dat") {
    calls_.SetCounterDirectory(nullptr);
    for (int d = 0; d < queued; ++d) Add(d);
  }
  ~Run() { std::filesystem::remove_all(dir_); }

  void Add(int device) {
    messages_.push_back(OneRecipient(device));
    calls_.AddCalls("", "", messages_.back().get(), ids_);
  }
  // Messages made before the timing starts.
  void Prepare(const std::vector<int>& devices) {
    for (int d : devices) prepared_.push_back(OneRecipient(d));
  }
  void AddPrepared(size_t i) { calls_.AddCalls("", "", prepared_[i].get(), ids_); }
  int32_t Calls() { return calls_.GetCallCount(); }

 private:
  static std::filesystem::path MakeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvnx-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }

  std::filesystem::path dir_;
  CallList calls_;
  std::vector<std::unique_ptr<MessageRecord>> messages_;
  std::vector<std::unique_ptr<MessageRecord>> prepared_;
  std::string ids_;
};

void Timed(benchmark::State& state, Run& run, const std::vector<int>& devices) {
  run.Prepare(devices);
  size_t i = 0;
  for (auto _ : state) run.AddPrepared(i++);
  state.counters["queued_calls"] = run.Calls();
}

void BM_AddCallsJoin(benchmark::State& state) {
  const int queued = static_cast<int>(state.range(0));
  Run run(queued);
  std::vector<int> devices;
  // Second recipients spread over the whole queue (every device once when Q = 50,000).
  for (int i = 0; i < kTimedCalls; ++i) devices.push_back(static_cast<int>((int64_t{i} * 7919) % queued));
  Timed(state, run, devices);
}

void BM_AddCallsNewDevice(benchmark::State& state) {
  const int queued = static_cast<int>(state.range(0));
  Run run(queued);
  std::vector<int> devices;
  for (int i = 0; i < kTimedCalls; ++i) devices.push_back(kDevices + i);
  Timed(state, run, devices);
}

// The whole run of 100,000 recipients for 50,000 devices: all first recipients, then all second ones.
void BM_AddCallsWholeRun(benchmark::State& state) {
  for (auto _ : state) {
    Run run(0);
    for (int d = 0; d < kDevices; ++d) run.Add(d);
    for (int d = 0; d < kDevices; ++d) run.Add(d);
    if (run.Calls() != kDevices) state.SkipWithError("the second recipients did not join their calls");
  }
  state.counters["recipients"] = 2.0 * kDevices;
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Nine repetitions each; the ratio compares the fastest of them, which a busy machine disturbs least.
BENCHMARK(BM_AddCallsJoin)
    ->Arg(kSmallQueue)
    ->Arg(kDevices)
    ->Iterations(kTimedCalls)
    ->Repetitions(9)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddCallsNewDevice)
    ->Arg(kSmallQueue)
    ->Arg(kDevices)
    ->Iterations(kTimedCalls)
    ->Repetitions(9)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddCallsWholeRun)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps the time per AddCalls of every run (the fastest of its repetitions when there are several), to
// print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool fastest = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      if (r.run_type == Run::RT_Aggregate && !fastest) continue;
      double& slot = times_[r.run_name.function_name][r.run_name.args];
      if (fastest || slot == 0) slot = r.GetAdjustedRealTime();  // in microseconds
    }
  }
  void PrintRatios() const {
    for (const auto& [name, byArgs] : times_) {
      auto small = byArgs.find(std::to_string(kSmallQueue));
      auto large = byArgs.find(std::to_string(kDevices));
      if (small == byArgs.end() || large == byArgs.end() || small->second <= 0) continue;
      std::printf("%s: %.2f us per AddCalls at %d queued calls, %.2f us at %d; ratio %.2f\n", name.c_str(),
                  small->second, kSmallQueue, large->second, kDevices, large->second / small->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
