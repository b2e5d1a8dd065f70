#include "record/record_scan.h"

#include "record/find_last_pair.h"
#include "record/save_image.h"
#include "record/stat_record.h"

#include <algorithm>

namespace {

// The percentage of a cursor, stepped: the division comes only when the cursor crosses the
// next threshold, at most 101 times in a scan.
class Percentage {
public:
    explicit Percentage(std::int32_t size)
        : size_(size)
    {
    }

    int At(std::int32_t cursor)
    {
        if (cursor <= below_) {
            // Right at the threshold of a file of 100 offsets or more the value is one up, which
            // spares the division: the scan of a small file is short enough for it to count.
            value_ = cursor == below_ && size_ >= 104 ? value_ + 1 : ScanPercentage(cursor, size_);
            const std::int64_t quotient = 100 - value_;
            const std::int64_t n = size_ - 4;
            // The largest cursor whose quotient (cursor * 100) / n is below this one's.
            below_ = quotient == 0 ? -1 : (quotient * n - 1) / 100;
        }
        return value_;
    }

    // A cursor above this one gives the value that At() last returned.
    std::int64_t Below() const { return below_; }

private:
    std::int32_t size_;
    std::int64_t below_ = INT32_MAX; // nothing reported yet
    int value_ = 0;
};

} // namespace

int ScanPercentage(std::int32_t cursor, std::int32_t size)
{
    const std::int64_t n = std::int64_t(size) - 4;
    if (n <= 0)
        return 100;
    return static_cast<int>(100 - std::int64_t(cursor) * 100 / n);
}

ScanEnd RecordScan(std::span<std::uint8_t> image, std::uint8_t hpKey, std::uint8_t maxHpKey,
    const RunFlags& flags, const ScanHooks& hooks, PairSearch search, const Narrowing* narrowing)
{
    if (image.size() > static_cast<std::size_t>(SaveImage::MaxSize))
        throw EImageSizeError("データが大きすぎます");
    const std::int32_t size = static_cast<std::int32_t>(image.size());
    const std::uint8_t* bytes = image.data();
    // The highest offset whose whole record lies inside the image.
    const std::int32_t lastRecord = size - StatRecord::Size;

    Percentage percentage(size);
    int reported = -1;
    std::int64_t pollFree = 0; // offsets that may still go by without a poll

    std::int32_t i = size - 3;
    while (i > 0) {
        // A silent stretch: offsets that need no poll; only a candidate among them stops it.
        if (pollFree > 0 && hooks.progressOnChange) {
            // Offset 1 is always polled, so a cancel request is seen before the scan runs out.
            const std::int64_t low = std::max(i - pollFree + 1, std::int64_t(2));
            if (low <= i) {
                const std::int32_t l = static_cast<std::int32_t>(low);
                std::int32_t found = l <= lastRecord
                    ? FindLastPair(bytes, l, std::min(i, lastRecord), maxHpKey, hpKey, search)
                    : -1;
                // A pair that the earlier save does not hold is no candidate: the search goes on below it.
                while (found >= 0 && narrowing && !narrowing->Holds(found))
                    found = found > l ? FindLastPair(bytes, l, found - 1, maxHpKey, hpKey, search) : -1;
                const std::int32_t next = found >= 0 ? found : l - 1;
                pollFree -= i - next;
                i = next;
                // The percentages that the cursor passed on the way, each once and in order.
                while (percentage.Below() >= i) {
                    reported = percentage.At(static_cast<std::int32_t>(percentage.Below()));
                    if (hooks.progress)
                        hooks.progress(reported);
                }
                if (found < 0)
                    continue;
            }
        }

        const bool candidate = i <= lastRecord && bytes[i] == maxHpKey && bytes[i + 2] == hpKey
            && (!narrowing || narrowing->Holds(i));
        if (candidate && hooks.candidate)
            hooks.candidate(i);
        if (candidate || pollFree <= 0 || i == 1) {
            pollFree = hooks.poll ? std::max<std::int32_t>(hooks.poll(i), 0) : 0;
            if (flags.aborted)
                return ScanEnd::Aborted;
            if (flags.rewritten)
                return ScanEnd::Rewritten;
        } else {
            --pollFree;
        }
        --i;
        const int percent = percentage.At(i);
        if (!hooks.progressOnChange || percent != reported) {
            reported = percent;
            if (hooks.progress)
                hooks.progress(percent);
        }
    }
    return ScanEnd::Exhausted;
}

ScanEnd RecordScan(std::span<std::uint8_t> image, std::uint8_t hpKey, std::uint8_t maxHpKey,
    const RunFlags& flags, const ScanHooks& hooks, const Narrowing* narrowing)
{
    return RecordScan(image, hpKey, maxHpKey, flags, hooks, BestPairSearch(), narrowing);
}

ScanEnd RecordScan(SaveImage& image, std::uint8_t hpKey, std::uint8_t maxHpKey, const RunFlags& flags,
    const ScanHooks& hooks, const Narrowing* narrowing)
{
    return RecordScan(image.Bytes(), hpKey, maxHpKey, flags, hooks, narrowing);
}
