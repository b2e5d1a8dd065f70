#pragma once

#include "record/find_last_pair.h"
#include "record/narrowing.h"
#include "record/run_flags.h"

#include <cstdint>
#include <functional>
#include <span>

class SaveImage;

enum class ScanEnd { Aborted, Rewritten, Exhausted };

// The hooks of one scan.
//
// The scan examines the offsets size-3, size-4, ..., 1 (none for sizes 0 to 3). At each offset i:
//   1. if bytes[i] == maxHpKey, bytes[i+2] == hpKey and i <= size-13 (and, when the scan is
//      narrowed, the earlier save holds a matching record at i too): candidate(i)
//   2. poll(i)
//   3. flags.aborted set: the scan ends Aborted (looked at before rewritten)
//   4. flags.rewritten set: the scan ends Rewritten
//   5. the cursor moves to i-1 and progress(ScanPercentage(i-1, size)) is called
// When the cursor reaches 0 the scan ends Exhausted. A candidate above size-13 would run past the
// end of the image, and one that a narrowing drops, are examined like any offset but never
// handed over.
//
// That is the exact sequence, which the default settings give (poll returning 0, progressOnChange
// false). Hooks may loosen it to let the scan run at the speed of memory:
//
// - poll returns a budget B >= 0: the next B offsets may be examined without a poll; the poll
//   comes again after offset i-B-1 at the latest, and always right after every candidate (a
//   candidate's poll comes with its offset, as in step 2), and after the last offset, 1, so a
//   cancel request pending at the end is never lost. Steps 3 and 4 come with each poll
//   only, so a flag set by a hook ends the scan at the next poll, which follows the candidate
//   hook at once. A budget chosen by time is what PollPacer gives.
// - progressOnChange true: progress is called only when the percentage differs from the one
//   it last received (the first, 0, always), in the order of the exact sequence; those that a
//   stretch without polls passes come together at its end, before the hooks of its last offset.
//
// With those settings a scan calls each hook at the same offsets and with the same values
// as the exact sequence would, minus the calls that the settings allow it to leave out. So
// when the answers do not depend on how often a hook is called, it hands over the same
// candidates and ends the same way; a cancel request waiting in the queue is taken by a later
// poll, at most the next candidate's.
//
// A failure raised inside a hook leaves the scan at once. Hooks may change the image; the
// scan tests the bytes as they are when it reaches them.
// An empty hook does nothing (an empty poll returns 0).
struct ScanHooks {
    std::function<void(std::int32_t offset)> candidate;
    std::function<std::int32_t(std::int32_t offset)> poll;
    std::function<void(int percent)> progress;
    bool progressOnChange = false;
};

// The key byte that an entry searches for: its low 8 bits (44, 300, 556 and 812 give the same).
constexpr std::uint8_t ScanKey(std::int32_t entry)
{
    return static_cast<std::uint8_t>(entry);
}

// 100 - (cursor * 100) / (size - 4), in 64 bits; 100 for size 4. For 0 <= cursor <= size - 4.
int ScanPercentage(std::int32_t cursor, std::int32_t size);

// The scan only reads the run's aborted and rewritten flags; only the hooks set them. Raises
// EReadError when the image was not filled completely. A narrowing, when given, must outlive the
// scan; it costs nothing at the offsets that are no candidates anyway.
ScanEnd RecordScan(SaveImage& image, std::uint8_t hpKey, std::uint8_t maxHpKey, const RunFlags& flags,
    const ScanHooks& hooks, const Narrowing* narrowing = nullptr);

// The same over plain bytes (at most INT32_MAX of them, EImageSizeError beyond), its silent
// stretches searched the given way (by default BestPairSearch()).
ScanEnd RecordScan(std::span<std::uint8_t> image, std::uint8_t hpKey, std::uint8_t maxHpKey,
    const RunFlags& flags, const ScanHooks& hooks, const Narrowing* narrowing = nullptr);
ScanEnd RecordScan(std::span<std::uint8_t> image, std::uint8_t hpKey, std::uint8_t maxHpKey,
    const RunFlags& flags, const ScanHooks& hooks, PairSearch search, const Narrowing* narrowing = nullptr);
