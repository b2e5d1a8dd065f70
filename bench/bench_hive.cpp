// The hive's parse at one binary value of 3,200 and of 32,000 continuation lines (the second
// just under the reader's bound): medians of 7, and their ratio, which stays near 10 while the
// parse is linear in a value's lines (a join per line would give about 100).
#include "settings/registry_hive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

QByteArray hiveOf(int lines)
{
    QByteArray bytes = "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
                       "\"Blob\"=hex:00,\\\r\n";
    for (int i = 0; i < lines; ++i)
        bytes += "  00,00,00,00,00,00,00,00,\\\r\n";
    return bytes + "  00\r\n\"Top\"=dword:00000001\r\n";
}

double medianSeconds(const QByteArray& bytes)
{
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const RegistryHive hive = RegistryHive::Parse(bytes);
        const auto end = std::chrono::steady_clock::now();
        if (!hive.Find(QStringLiteral("SOFTWARE\\TALQEN\\VELDANOX\\UNIT8"), QStringLiteral("Top")))
            std::fprintf(stderr, "the hive did not parse\n");
        runs.push_back(std::chrono::duration<double>(end - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main()
{
    const QByteArray small = hiveOf(3200), large = hiveOf(32000);
    const double anchor = medianSeconds(small), measured = medianSeconds(large);
    std::printf("hive of %lld bytes, 3,200 lines: %.3f ms\n", qlonglong(small.size()), anchor * 1e3);
    std::printf("hive of %lld bytes, 32,000 lines: %.3f ms\n", qlonglong(large.size()), measured * 1e3);
    std::printf("hive 32000/3200 lines: %.1f\n", measured / anchor);
    return 0;
}
