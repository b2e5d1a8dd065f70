#pragma once

// What both benchmarks share: the sizes they run at, the image they run on, the medians they
// report.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// Takes "--sizes=1,20,256" (MiB) out of the arguments; `fallback` when it is not there.
inline std::vector<int> TakeSizes(int& argc, char** argv, std::vector<int> fallback)
{
    std::vector<int> sizes;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        for (const char* p = argv[i] + 8; *p;) {
            char* end = nullptr;
            const long mib = std::strtol(p, &end, 10);
            if (end == p || mib <= 0 || mib > 2047)
                break;
            sizes.push_back(int(mib));
            p = *end == ',' ? end + 1 : end;
        }
    }
    argc = kept;
    return sizes.empty() ? fallback : sizes;
}

// Bytes 0 to 254, the same for a seed every time: 255 never occurs.
inline void FillImage(std::uint8_t* bytes, std::size_t size, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t r = random();
        for (std::size_t k = i; k < std::min(size, i + 8); ++k, r >>= 8)
            bytes[k] = std::uint8_t((r & 0xFF) % 255);
    }
}

inline std::string MiB(int mib)
{
    return std::to_string(mib) + "MiB";
}

// The console table as usual, and the median over the repetitions of each benchmark: its time
// per iteration (the manual time where it has one) and its counters.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            auto& seen = seen_[run.benchmark_name()];
            seen["seconds"].push_back(run.real_accumulated_time / double(run.iterations));
            for (const auto& [name, counter] : run.counters)
                seen[name].push_back(counter.value);
        }
    }

    // 0 when the benchmark did not run.
    double Median(const std::string& benchmark, const std::string& value = "seconds") const
    {
        const auto b = seen_.find(benchmark);
        if (b == seen_.end())
            return 0;
        const auto v = b->second.find(value);
        if (v == b->second.end() || v->second.empty())
            return 0;
        std::vector<double> values = v->second;
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> seen_;
};

// Runs the benchmarks registered so far into `reporter`; false for an argument it does not know.
inline bool RunBenchmarks(int& argc, char** argv, MedianReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
