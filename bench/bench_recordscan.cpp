// The scan with the hooks the run uses, against memrchr over the same image, at each size
// given with --sizes (MiB; default 1, 20 and 256), plain and narrowed by an earlier save. An image that fits
// the cache stays hot from one iteration to the next, a larger one comes from memory.
#include "bench_support.h"
#include "record/find_last_pair.h"
#include "record/poll_pacer.h"
#include "record/record_scan.h"
#include "record/save_image.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Never in the image, so memrchr has to read all of it.
constexpr std::uint8_t absent = 0xFF;
constexpr std::uint8_t hpKey = 0x2C;
constexpr std::uint8_t maxHpKey = 0x01;

std::map<int, std::vector<std::uint8_t>> images;

std::vector<std::uint8_t>& image(int mib)
{
    auto& bytes = images[mib];
    if (bytes.empty()) {
        bytes.resize(std::size_t(mib) << 20);
        FillImage(bytes.data(), bytes.size(), 20261220);
    }
    return bytes;
}

// The image as an earlier save of the same game: the same bytes, read separately, so the
// narrowing reads memory of its own.
std::map<int, std::vector<std::uint8_t>> earlierImages;

std::vector<std::uint8_t>& earlierImage(int mib)
{
    auto& bytes = earlierImages[mib];
    if (bytes.empty())
        bytes = image(mib);
    return bytes;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The scan with the run's settings (a poll about every 2 ms, the progress hook only on a
// change, every candidate skipped), each time right beside memrchr over the same image, so
// that a busy neighbour slows both: the ratio is the median of those pairs. Narrowed, the earlier
// save holds the same records with another HP, so every candidate is dropped.
void Scan(benchmark::State& state, int mib, PairSearch search, bool narrowed)
{
    auto& bytes = image(mib);
    const Narrowing narrowing { earlierImage(mib), std::uint8_t(hpKey ^ 0x10), maxHpKey };
    std::int64_t candidates = 0;
    std::int64_t polls = 0;
    std::int64_t percentages = 0;
    std::vector<double> scanTimes, memrchrTimes, ratios;
    for (auto _ : state) {
        const auto anchor = [&] {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(memrchr(bytes.data(), absent, bytes.size()));
            return seconds(std::chrono::steady_clock::now() - start);
        };
        // Each goes first every other time, so neither always finds the cache warmed by the other.
        const bool anchorFirst = scanTimes.size() % 2 == 0;
        const double before = anchorFirst ? anchor() : 0;

        const auto start = std::chrono::steady_clock::now();
        RunFlags flags;
        PollPacer pacer(std::chrono::milliseconds(2));
        ScanHooks hooks;
        hooks.candidate = [&](std::int32_t) { ++candidates; };
        hooks.poll = [&](std::int32_t offset) {
            ++polls;
            const std::int32_t budget = pacer.Next(offset);
            pacer.Polled();
            return budget;
        };
        hooks.progress = [&](int percent) {
            ++percentages;
            benchmark::DoNotOptimize(percent);
        };
        hooks.progressOnChange = true;
        const ScanEnd end
            = RecordScan(bytes, hpKey, maxHpKey, flags, hooks, search, narrowed ? &narrowing : nullptr);
        benchmark::DoNotOptimize(end);
        const double scan = seconds(std::chrono::steady_clock::now() - start);

        const double limit = anchorFirst ? before : anchor();
        state.SetIterationTime(scan);
        scanTimes.push_back(scan);
        memrchrTimes.push_back(limit);
        ratios.push_back(limit / scan);
    }
    const double n = double(state.iterations());
    const double size = double(bytes.size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["candidates"] = double(candidates) / n;
    state.counters["polls"] = double(polls) / n;
    state.counters["percentages"] = double(percentages) / n;
    state.counters["scan_GBps"] = size / median(scanTimes) / 1e9;
    state.counters["memrchr_GBps"] = size / median(memrchrTimes) / 1e9;
    state.counters["scan_per_memrchr"] = median(ratios);
}

// The plain form: every hook at every offset.
void ScanExact(benchmark::State& state, int mib)
{
    auto& bytes = image(mib);
    for (auto _ : state) {
        RunFlags flags;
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

// "avx2", "sse2": the benchmarks' names.
std::string wayName(PairSearch search)
{
    std::string name = PairSearchName(search);
    std::transform(
        name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<int> sizes = TakeSizes(argc, argv, { 1, 20, 256 });
    for (const int mib : sizes) {
        image(mib);
        // The way the scan takes at this size, and every other way beside it, for comparison.
        earlierImage(mib);
        for (const bool narrowed : { false, true })
            benchmark::RegisterBenchmark(
                (std::string(narrowed ? "scan_narrowed/" : "scan/") + MiB(mib)).c_str(), Scan, mib,
                PairSearchFor(std::int64_t(mib) << 20), narrowed)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        for (const PairSearch other : { PairSearch::Avx2, PairSearch::Sse2 }) {
            if (PairSearchRuns(other))
                benchmark::RegisterBenchmark(
                    ("scan_" + wayName(other) + "/" + MiB(mib)).c_str(), Scan, mib, other, false)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
        }
    }
    // Slow by nature: at the smallest size only.
    const int smallest = *std::min_element(sizes.begin(), sizes.end());
    benchmark::RegisterBenchmark(("scan_exact/" + MiB(smallest)).c_str(), ScanExact, smallest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Medians over the repetitions.
    double lowest = 0;
    bool any = false;
    std::printf("medians of the repetitions, each way beside memrchr:\n");
    for (const int mib : sizes) {
        const std::string scan = "scan/" + MiB(mib) + "/manual_time";
        const double ratio = reporter.Median(scan, "scan_per_memrchr");
        if (ratio <= 0)
            continue;
        std::printf("%5d MiB: scan by %s %6.2f GB/s, memrchr %6.2f GB/s, scan/memrchr %.2f", mib,
            PairSearchName(PairSearchFor(std::int64_t(mib) << 20)), reporter.Median(scan, "scan_GBps"),
            reporter.Median(scan, "memrchr_GBps"), ratio);
        for (const PairSearch other : { PairSearch::Avx2, PairSearch::Sse2 }) {
            if (const double r = reporter.Median(
                    "scan_" + wayName(other) + "/" + MiB(mib) + "/manual_time", "scan_per_memrchr");
                r > 0)
                std::printf(" (%s %.2f)", PairSearchName(other), r);
        }
        std::printf(", narrowed %.2f\n",
            reporter.Median("scan_narrowed/" + MiB(mib) + "/manual_time", "scan_per_memrchr"));
        lowest = any ? std::min(lowest, ratio) : ratio;
        any = true;
    }
    if (any)
        std::printf("scan/memrchr: %.2f\n", lowest);
    // The rule, and what it gives on this processor.
    std::printf("scan way: %s up to %.1f MiB (the largest cache), %s above (this processor runs up to %s)\n",
        PairSearchName(PairSearchFor(0)), double(PairSearchCachedSize()) / (1 << 20),
        PairSearchName(PairSearchFor(SaveImage::MaxSize)), PairSearchName(BestPairSearch()));
    return 0;
}
