// The scan with the hooks the run uses, against memrchr over the same 64 MiB.
#include "record/poll_pacer.h"
#include "record/record_scan.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t imageSize = 64 << 20;
// Never in the image, so memrchr has to read all of it.
constexpr std::uint8_t absent = 0xFF;
constexpr std::uint8_t hpKey = 0x2C;
constexpr std::uint8_t maxHpKey = 0x01;

std::vector<std::uint8_t>& image()
{
    static std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(imageSize);
        std::mt19937_64 random(20261220);
        std::uniform_int_distribution<int> value(0, absent - 1);
        for (auto& byte : b)
            byte = static_cast<std::uint8_t>(value(random));
        return b;
    }();
    return bytes;
}

void BM_Memrchr(benchmark::State& state)
{
    auto& bytes = image();
    for (auto _ : state) {
        const void* found = memrchr(bytes.data(), absent, bytes.size());
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void BM_RecordScan(benchmark::State& state)
{
    auto& bytes = image();
    std::int64_t candidates = 0;
    std::int64_t polls = 0;
    std::vector<int> shown;
    for (auto _ : state) {
        ScanFlags flags;
        PollPacer pacer(std::chrono::milliseconds(2));
        shown.clear();
        ScanHooks hooks;
        hooks.candidate = [&](std::int32_t) { ++candidates; }; // skipped
        hooks.poll = [&](std::int32_t offset) {
            ++polls;
            return pacer.Next(offset);
        };
        hooks.progress = [&](int percent) { shown.push_back(percent); };
        hooks.progressOnChange = true;
        const ScanEnd end = RecordScan(bytes, hpKey, maxHpKey, flags, hooks);
        benchmark::DoNotOptimize(end);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["candidates"] = double(candidates) / double(state.iterations());
    state.counters["polls"] = double(polls) / double(state.iterations());
    state.counters["percentages"] = double(shown.size());
}

// No candidate at all: every poll comes from the pacer's budget.
void BM_RecordScanNoCandidates(benchmark::State& state)
{
    auto& bytes = image();
    std::int64_t polls = 0;
    std::chrono::nanoseconds longestGap {};
    for (auto _ : state) {
        ScanFlags flags;
        PollPacer pacer(std::chrono::milliseconds(2));
        auto last = std::chrono::steady_clock::now();
        ScanHooks hooks;
        hooks.poll = [&](std::int32_t offset) {
            ++polls;
            const auto now = std::chrono::steady_clock::now();
            longestGap = std::max(longestGap, std::chrono::nanoseconds(now - last));
            last = now;
            return pacer.Next(offset);
        };
        hooks.progress = [](int percent) { benchmark::DoNotOptimize(percent); };
        hooks.progressOnChange = true;
        const ScanEnd end = RecordScan(bytes, absent, absent, flags, hooks);
        benchmark::DoNotOptimize(end);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["polls"] = double(polls) / double(state.iterations());
    state.counters["longest_gap_ms"] = double(longestGap.count()) / 1e6;
}

// The plain form: every hook at every offset.
void BM_RecordScanExact(benchmark::State& state)
{
    auto& bytes = image();
    for (auto _ : state) {
        ScanFlags flags;
        int last = -1;
        ScanHooks hooks;
        hooks.candidate = [](std::int32_t) {};
        hooks.poll = [](std::int32_t) { return 0; };
        hooks.progress = [&](int percent) { last = percent; };
        const ScanEnd end = RecordScan(bytes, hpKey, maxHpKey, flags, hooks);
        benchmark::DoNotOptimize(end);
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

BENCHMARK(BM_Memrchr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordScanNoCandidates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordScanExact)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each benchmark's best throughput for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            double& best = throughput[run.run_name.function_name];
            best = std::max(best, double(it->second));
        }
    }
    std::map<std::string, double> throughput;
};

} // namespace

int main(int argc, char** argv)
{
    image();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double scan = reporter.throughput["BM_RecordScan"];
    const double limit = reporter.throughput["BM_Memrchr"];
    if (scan <= 0 || limit <= 0)
        return 0;
    std::printf("scan: %.2f GB/s, memrchr: %.2f GB/s\n", scan / 1e9, limit / 1e9);
    std::printf("scan/memrchr: %.2f\n", scan / limit);
    return 0;
}
