// Random images, keys and dialog answers: the scan and the record stay inside the image and
// change nothing but the records whose edit was stored; the budgeted hooks see the same scan;
// narrowed by an earlier save, the scan reads nothing beyond that save's end and hands over only
// what it holds.
#include "record/find_last_pair.h"
#include "record/narrowing.h"
#include "record/record_scan.h"
#include "record/save_image.h"
#include "record/stat_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Aborting makes libFuzzer keep the input as a crash, and unlike assert it stays on when NDEBUG is
// defined. The do/while shell makes the macro one statement.
#define REQUIRE(condition)                                                                                   \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);                             \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

const char* const sampleTexts[] = { "0", "1", "42", " 42", "42 ", "  7", "300", "999", "65535", "65536", "-1",
    "", "   ", "4 2", "x", "+5", "2147483647", "2147483648" };

// The target casts a number from 0 to 3 to this type, so a new answer needs that range widened.
// EditAndSkip stores its texts but leaves flags.rewritten alone.
enum class Answer { Skip, Accept, Abort, EditAndSkip };

// What the dialog does at the n-th candidate: fixed by the input, the same in both runs.
struct Script {
    std::vector<Answer> answers;
    std::vector<StatTexts> texts;
    // The scan runs downwards, so the first poll at or below this offset raises the abort flag; -1
    // means no cancel.
    int cancelFrom = -1;

    Answer answer(std::size_t n) const
    {
        // Answers repeat in a cycle: with two of them, the sixth candidate (n = 5) gets
        // answers[1]. The empty case must be caught first, as the modulo would divide by zero.
        return answers.empty() ? Answer::Skip : answers[n % answers.size()];
    }
    // Needs at least one set of texts, or the modulo divides by zero; the target fills in three.
    const StatTexts& textsFor(std::size_t n) const { return texts[n % texts.size()]; }
};

struct Outcome {
    ScanEnd end = ScanEnd::Exhausted;
    // Set when a text could not be converted. The exception skips the assignment to end, which
    // then still reads Exhausted, so the two fields must be compared together.
    bool failed = false;
    std::vector<std::int32_t> candidates;
    std::vector<int> percentages;
    std::vector<std::uint8_t> image;
};

Outcome run(const std::vector<std::uint8_t>& original, std::uint8_t hpKey, std::uint8_t maxHpKey,
    const Script& script, bool budgeted, std::uint32_t budgetSeed, PairSearch search,
    const Narrowing* narrowing)
{
    const std::int32_t size = std::int32_t(original.size());
    // Exactly size bytes on the heap, so the sanitizer sees the first byte beyond.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[original.size() ? original.size() : 1]);
    std::copy(original.begin(), original.end(), block.get());
    std::span<std::uint8_t> image(block.get(), original.size());
    // Where an edit may have been stored; everything else must stay as read.
    std::vector<bool> editable(original.size(), false);

    Outcome out;
    RunFlags flags;
    std::int32_t lastExamined = size - 2;
    std::int32_t lastPoll = size - 2;
    std::int64_t allowed = 0;
    std::uint32_t random = budgetSeed;
    bool candidateWaits = false;

    ScanHooks hooks;
    hooks.candidate = [&](std::int32_t i) {
        REQUIRE(!candidateWaits && i >= 1 && i <= size - StatRecord::Size && i < lastExamined);
        candidateWaits = true;
        REQUIRE(image[i] == maxHpKey && image[i + 2] == hpKey);
        REQUIRE(!narrowing
            || (std::size_t(i) + StatRecord::Size <= narrowing->earlier.size()
                && narrowing->earlier[std::size_t(i)] == narrowing->maxHpKey
                && narrowing->earlier[std::size_t(i) + 2] == narrowing->hpKey));
        lastExamined = i;
        const std::size_t n = out.candidates.size();
        out.candidates.push_back(i);
        const StatTexts shown = StatRecordTexts(image, i);
        REQUIRE(std::all_of(shown.begin(), shown.end(), [](const std::string& t) { return !t.empty(); }));
        switch (script.answer(n)) {
        case Answer::Skip: break;
        case Answer::Abort: flags.aborted = true; break;
        case Answer::Accept:
        case Answer::EditAndSkip:
            for (int k = 0; k < StatRecord::Size; ++k)
                if (k != 5 && k != 7 && k != 9 && k != 11)
                    editable[i + k] = true;
            StoreStatRecordTexts(image, i, script.textsFor(n));
            if (script.answer(n) == Answer::Accept)
                flags.rewritten = true;
            break;
        }
    };
    hooks.poll = [&](std::int32_t i) -> std::int32_t {
        REQUIRE(i >= 1 && i <= size - 3 && i <= lastExamined);
        REQUIRE(lastPoll - i <= allowed + 1);
        // Right after a candidate, at its offset.
        REQUIRE(!candidateWaits || i == out.candidates.back());
        candidateWaits = false;
        lastExamined = i;
        lastPoll = i;
        if (script.cancelFrom >= 0 && i <= script.cancelFrom)
            flags.aborted = true;
        random = random * 1103515245u + 12345u;
        allowed = budgeted ? std::int32_t((random >> 8) % 300) : 0;
        return std::int32_t(allowed);
    };
    hooks.progress = [&](int p) {
        REQUIRE(p >= 0 && p <= 100);
        REQUIRE(out.percentages.empty() || p >= out.percentages.back());
        out.percentages.push_back(p);
    };
    hooks.progressOnChange = budgeted;

    try {
        out.end = RecordScan(image, hpKey, maxHpKey, flags, hooks, search, narrowing);
        REQUIRE(out.end != ScanEnd::Aborted || flags.aborted);
        REQUIRE(out.end != ScanEnd::Rewritten || (flags.rewritten && !flags.aborted));
        if (out.end == ScanEnd::Exhausted && size >= 4)
            REQUIRE(!out.percentages.empty() && out.percentages.back() == 100);
    } catch (const EConvertError&) {
        out.failed = true;
    }
    for (std::size_t k = 0; k < original.size(); ++k)
        REQUIRE(editable[k] || image[k] == original[k]);
    out.image.assign(image.begin(), image.end());
    return out;
}

// Every way of the block search against the plain loop: windows at the top, at the bottom and whole.
void checkFindLastPair(const std::vector<std::uint8_t>& image, std::uint8_t first, std::uint8_t third)
{
    const std::int32_t size = std::int32_t(image.size());
    // The pair spans three bytes, so a shorter image has no valid offset.
    if (size < 3)
        return;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[image.size()]);
    std::copy(image.begin(), image.end(), block.get());
    // The reference answer: the highest match with both bounds included, or -1. For bytes 5 0 5 0
    // 5 and both keys 5, the range 0 to 2 gives 2.
    const auto expected = [&](std::int32_t low, std::int32_t high) {
        for (std::int32_t j = high; j >= low; --j) {
            if (image[j] == first && image[j + 2] == third)
                return j;
        }
        return -1;
    };
    const std::int32_t top = size - 3;
    for (const PairSearch search : AllPairSearches) {
        if (!PairSearchRuns(search))
            continue;
        // Windows of 1 to 71 offsets ending at the last valid one, where a block read too far
        // would leave the allocation.
        for (std::int32_t low = std::max(0, top - 70); low <= top; ++low)
            REQUIRE(FindLastPair(block.get(), low, top, first, third, search) == expected(low, top));
        // The same lengths from offset 0, where a block reaching too low would read before the
        // allocation.
        for (std::int32_t high = 0; high <= std::min(top, 70); ++high)
            REQUIRE(FindLastPair(block.get(), 0, high, first, third, search) == expected(0, high));
        REQUIRE(FindLastPair(block.get(), 0, top, first, third, search) == expected(0, top));
    }
}

} // namespace

// One line on what the ways of the block search are checked against: those this processor runs,
// and those it cannot.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string ran, lacked;
    // The conditional yields a reference to one of the two strings, so both appends land in the
    // chosen one.
    for (const PairSearch search : AllPairSearches)
        ((PairSearchRuns(search) ? ran : lacked) += " ") += PairSearchName(search);
    std::fprintf(stderr, "fuzz_recordscan: ways checked:%s; not run, this processor lacks them:%s\n",
        ran.c_str(), lacked.empty() ? " none" : lacked.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t length)
{
    FuzzedDataProvider input(data, length);
    std::uint8_t hpKey = input.ConsumeIntegral<std::uint8_t>();
    std::uint8_t maxHpKey = input.ConsumeIntegral<std::uint8_t>();
    Script script;
    const int answers = input.ConsumeIntegralInRange(0, 6);
    for (int k = 0; k < answers; ++k)
        script.answers.push_back(Answer(input.ConsumeIntegralInRange(0, 3)));
    for (int k = 0; k < 3; ++k) {
        StatTexts texts;
        for (std::string& text : texts)
            text = input.ConsumeBool()
                ? sampleTexts[input.ConsumeIntegralInRange<std::size_t>(0, std::size(sampleTexts) - 1)]
                : std::to_string(input.ConsumeIntegralInRange(0, 999));
        script.texts.push_back(texts);
    }
    const bool cancel = input.ConsumeIntegralInRange(0, 7) == 0;
    const std::uint32_t budgetSeed = input.ConsumeIntegral<std::uint32_t>();
    const bool spread = input.ConsumeBool();
    std::vector<std::uint8_t> image = input.ConsumeRemainingBytes<std::uint8_t>();
    // Few distinct values make candidates common.
    if (spread) {
        for (auto& byte : image)
            byte &= 0x03;
        hpKey &= 0x03;
        maxHpKey &= 0x03;
    }
    if (cancel && !image.empty())
        script.cancelFrom = budgetSeed % image.size();

    checkFindLastPair(image, maxHpKey, hpKey);

    // An earlier save from the same input, for one run in two: the image up to 32 bytes shorter
    // or 31 longer, some bytes changed, the HP key the same or one bit off. Exactly its size on the
    // heap, so the sanitizer sees a read beyond its end.
    std::unique_ptr<std::uint8_t[]> earlierBlock;
    std::optional<Narrowing> narrowing;
    if (budgetSeed & 0x10000000u) {
        const std::size_t size = std::size_t(
            std::max<std::int64_t>(0, std::int64_t(image.size()) + ((budgetSeed >> 16) & 0x3F) - 32));
        earlierBlock.reset(new std::uint8_t[size ? size : 1]);
        for (std::size_t k = 0; k < size; ++k)
            earlierBlock[k] = k < image.size() ? std::uint8_t(image[k] ^ ((k * 2654435761u) >> 30 == 0))
                                               : std::uint8_t(k);
        narrowing = Narrowing { { earlierBlock.get(), size }, std::uint8_t(hpKey ^ ((budgetSeed >> 24) & 1)),
            maxHpKey };
    }
    const Narrowing* narrowed = narrowing ? &*narrowing : nullptr;

    const Outcome exact = run(image, hpKey, maxHpKey, script, false, budgetSeed, PairSearch::Plain, narrowed);
    // The budgeted scan goes through the block search: every way of it sees the same scan.
    const Outcome fast = run(image, hpKey, maxHpKey, script, true, budgetSeed, PairSearch::Plain, narrowed);
    for (const PairSearch search : AllPairSearches) {
        if (search == PairSearch::Plain || !PairSearchRuns(search))
            continue;
        const Outcome other = run(image, hpKey, maxHpKey, script, true, budgetSeed, search, narrowed);
        REQUIRE(other.end == fast.end && other.failed == fast.failed && other.candidates == fast.candidates
            && other.percentages == fast.percentages && other.image == fast.image);
    }
    if (std::getenv("FUZZ_TRACE")) {
        for (const Outcome* o : { &exact, &fast }) {
            std::fprintf(stderr, "end %d failed %d size %zu cancel %d candidates", int(o->end), o->failed,
                image.size(), script.cancelFrom);
            for (auto c : o->candidates)
                std::fprintf(stderr, " %d", c);
            std::fprintf(stderr, "\n");
        }
    }
    if (script.cancelFrom >= 0) {
        // A later poll takes the waiting cancel request: at most one more candidate comes first,
        // and only its own failure may end the scan otherwise.
        REQUIRE(fast.candidates.size() >= exact.candidates.size()
            && fast.candidates.size() <= exact.candidates.size() + 1
            && std::equal(exact.candidates.begin(), exact.candidates.end(), fast.candidates.begin()));
        const bool oneMore = fast.candidates.size() > exact.candidates.size();
        REQUIRE((oneMore && fast.failed) || (exact.end == fast.end && exact.failed == fast.failed));
    } else {
        REQUIRE(exact.end == fast.end && exact.failed == fast.failed);
        REQUIRE(exact.candidates == fast.candidates);
        REQUIRE(exact.image == fast.image);
        std::vector<int> distinct = exact.percentages;
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        REQUIRE(distinct == fast.percentages);
    }

    // The image as the run holds it: refused unless one read filled it.
    SaveImage saved(std::int64_t(image.size()));
    std::copy(image.begin(), image.end(), saved.Block());
    RunFlags flags;
    bool called = false;
    ScanHooks hooks;
    hooks.poll = [&](std::int32_t) {
        called = true;
        return 0;
    };
    if (!image.empty()) {
        try {
            saved.Fill(std::int64_t(image.size()) - 1);
            REQUIRE(false);
        } catch (const EReadError&) {
        }
        try {
            RecordScan(saved, hpKey, maxHpKey, flags, hooks);
            REQUIRE(false);
        } catch (const EReadError&) {
        }
        REQUIRE(!called);
    }
    saved.Fill(std::int64_t(image.size()));
    RecordScan(saved, hpKey, maxHpKey, flags, hooks);
    REQUIRE(called == (image.size() >= 4));
    return 0;
}
