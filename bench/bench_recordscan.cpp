// The scan with the hooks the run uses, against memrchr over the same image, each way the
// processor runs, at the player's size (327 KB) and each size given with --sizes (MiB; default
// 1, 20 and 256), and narrowed by an earlier save the way it takes. Hot: the image read just
// before, in the cache as far as it fits. From memory: every line of the image (and of the earlier
// save) flushed out of the caches before each side.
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
#include <string>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#    include <immintrin.h>
#    define BENCH_FLUSH 1
#endif

namespace {

// Never in the image, so memrchr has to read all of it.
constexpr std::uint8_t absent = 0xFF;
constexpr std::uint8_t hpKey = 0x2C;
constexpr std::uint8_t maxHpKey = 0x01;
constexpr std::int64_t playerSize = 327'000;

// Where an image lies in memory moves memrchr's pace from memory by up to half, one placement
// against another: a small image has copies in several places, and the pairs take them in turn.
constexpr std::int64_t placedUpTo = std::int64_t(8) << 20;
constexpr std::size_t placements = 8;

std::map<std::int64_t, std::vector<std::vector<std::uint8_t>>> images;

std::vector<std::uint8_t>& image(std::int64_t size, std::size_t turn = 0)
{
    auto& copies = images[size];
    if (copies.empty()) {
        copies.resize(size <= placedUpTo ? placements : 1);
        for (auto& bytes : copies) {
            bytes.resize(std::size_t(size));
            FillImage(bytes.data(), bytes.size(), 20261220);
        }
    }
    return copies[turn % copies.size()];
}

// The image as an earlier save of the same game: the same bytes, read separately, so the
// narrowing reads memory of its own.
std::map<std::int64_t, std::vector<std::uint8_t>> earlierImages;

std::vector<std::uint8_t>& earlierImage(std::int64_t size)
{
    auto& bytes = earlierImages[size];
    if (bytes.empty())
        bytes = image(size);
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

// Hot: one pass over the bytes. From memory: their lines out of every cache.
void prepare(const std::vector<std::uint8_t>& bytes, bool hot)
{
    if (hot) {
        benchmark::DoNotOptimize(memrchr(bytes.data(), absent, bytes.size()));
        return;
    }
#if defined(BENCH_FLUSH)
    for (std::size_t i = 0; i < bytes.size(); i += 64)
        _mm_clflush(bytes.data() + i);
    _mm_clflush(bytes.data() + bytes.size() - 1);
    _mm_mfence();
#endif
}

// The scan with the run's settings (a poll about every 2 ms, the progress hook only on a
// change, every candidate skipped), each time right beside memrchr over the same image, in
// turns, so that a busy neighbour slows both: the ratio is the median of those pairs. Narrowed,
// the earlier save holds the same records with another HP, so every candidate is dropped.
void Scan(benchmark::State& state, std::int64_t size, PairSearch search, bool hot, bool narrowed)
{
    auto& earlier = earlierImage(size);
    const Narrowing narrowing { earlier, std::uint8_t(hpKey ^ 0x10), maxHpKey };
    std::vector<double> scanTimes, memrchrTimes, ratios;
    for (auto _ : state) {
        auto& bytes = image(size, scanTimes.size());
        const auto anchor = [&] {
            prepare(bytes, hot);
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(memrchr(bytes.data(), absent, bytes.size()));
            return seconds(std::chrono::steady_clock::now() - start);
        };
        const bool anchorFirst = scanTimes.size() % 2 == 0;
        const double before = anchorFirst ? anchor() : 0;

        prepare(bytes, hot);
        if (narrowed)
            prepare(earlier, hot);
        const auto start = std::chrono::steady_clock::now();
        RunFlags flags;
        PollPacer pacer(std::chrono::milliseconds(2));
        ScanHooks hooks;
        hooks.candidate = [](std::int32_t) {};
        hooks.poll = [&](std::int32_t offset) {
            const std::int32_t budget = pacer.Next(offset);
            pacer.Polled();
            return budget;
        };
        hooks.progress = [](int percent) { benchmark::DoNotOptimize(percent); };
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
    const double n = double(size);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
    state.counters["scan_GBps"] = n / median(scanTimes) / 1e9;
    state.counters["memrchr_GBps"] = n / median(memrchrTimes) / 1e9;
    state.counters["scan_per_memrchr"] = median(ratios);
}

// The plain form: every hook at every offset.
void ScanExact(benchmark::State& state, std::int64_t size)
{
    auto& bytes = image(size);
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

std::string lower(std::string name)
{
    std::transform(
        name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

std::string sizeName(std::int64_t size)
{
    return size % (1 << 20) == 0 ? MiB(int(size >> 20)) : std::to_string(size / 1000) + "KB";
}

std::string benchName(std::int64_t size, PairSearch search, bool hot, bool narrowed = false)
{
    return (narrowed ? "scan_narrowed_" : "scan_") + lower(PairSearchName(search)) + "/" + sizeName(size)
        + (hot ? "/hot" : "/memory");
}

// The largest cache, as the kernel describes cpu0's (glibc's figure can be far off under a
// hypervisor); 8 MiB where it says nothing.
std::int64_t cacheSize()
{
    static const std::int64_t size = [] {
        std::int64_t largest = 0;
        for (int index = 0; index < 10; ++index) {
            const std::string path
                = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size";
            if (std::FILE* file = std::fopen(path.c_str(), "r")) {
                long long value = 0;
                char unit = 0;
                if (std::fscanf(file, "%lld%c", &value, &unit) >= 1)
                    largest = std::max(largest,
                        std::int64_t(value)
                            * (unit == 'K'        ? 1024
                                    : unit == 'M' ? 1 << 20
                                    : unit == 'G' ? 1 << 30
                                                  : 1));
                std::fclose(file);
            }
        }
        return largest > 0 ? largest : std::int64_t(8) << 20;
    }();
    return size;
}

// Hot only where the image fits that cache.
std::vector<bool> modesFor(std::int64_t size)
{
    if (size <= cacheSize())
        return { false, true };
    return { false };
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::int64_t> sizes { playerSize };
    for (const int mib : TakeSizes(argc, argv, { 1, 20, 256 }))
        sizes.push_back(std::int64_t(mib) << 20);
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    std::vector<PairSearch> ways;
    for (const PairSearch search : AllPairSearches) {
        if (search != PairSearch::Plain && PairSearchRuns(search))
            ways.push_back(search);
    }
    for (const std::int64_t size : sizes) {
        image(size);
        earlierImage(size);
        for (const bool hot : modesFor(size)) {
            for (const PairSearch search : ways) {
                benchmark::RegisterBenchmark(
                    benchName(size, search, hot).c_str(), Scan, size, search, hot, false)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
            }
            benchmark::RegisterBenchmark(
                benchName(size, BestPairSearch(), hot, true).c_str(), Scan, size, BestPairSearch(), hot, true)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
    }
    // Slow by nature: at the player's size only.
    benchmark::RegisterBenchmark(("scan_exact/" + sizeName(playerSize)).c_str(), ScanExact, playerSize)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    MedianReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("medians of the repetitions, the way the scan takes first, then every way it could:\n");
    std::vector<std::string> goals;
    for (const std::int64_t size : sizes) {
        const PairSearch chosen = BestPairSearch();
        std::string goal = "scan/memrchr " + sizeName(size) + " by " + PairSearchName(chosen) + ":";
        for (const bool hot : modesFor(size)) {
            const std::string name = benchName(size, chosen, hot) + "/manual_time";
            const double ratio = reporter.Median(name, "scan_per_memrchr");
            if (ratio <= 0)
                continue;
            std::printf("%8s %-6s: %s %6.2f GB/s, memrchr %6.2f GB/s, scan/memrchr %.2f",
                sizeName(size).c_str(), hot ? "hot" : "memory", PairSearchName(chosen),
                reporter.Median(name, "scan_GBps"), reporter.Median(name, "memrchr_GBps"), ratio);
            for (const PairSearch other : ways) {
                if (const double r
                    = reporter.Median(benchName(size, other, hot) + "/manual_time", "scan_per_memrchr");
                    r > 0)
                    std::printf(" (%s %.2f)", PairSearchName(other), r);
            }
            std::printf(", narrowed %.2f\n",
                reporter.Median(benchName(size, chosen, hot, true) + "/manual_time", "scan_per_memrchr"));
            char figure[64];
            std::snprintf(figure, sizeof figure, " %s %.2f", hot ? "hot" : "memory", ratio);
            goal += figure;
        }
        goals.push_back(goal);
    }
    std::printf("scan way: %s at every size; the largest cache %.1f MiB\n", PairSearchName(BestPairSearch()),
        double(cacheSize()) / (1 << 20));
    for (const std::string& goal : goals)
        std::printf("%s (goals: memory 0.85 or more, hot 0.6 or more)\n", goal.c_str());
    return 0;
}
