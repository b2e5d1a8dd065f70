#include "save/image_block.h"

#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

std::size_t pageSize()
{
    static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t mappedSize(std::size_t size)
{
    const std::size_t page = pageSize();
    return size == 0 ? page : (size + page - 1) / page * page;
}

std::uint8_t* mapBlock(std::size_t size, int flags)
{
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(block);
}

std::uint8_t* take(std::size_t size)
{
    const std::size_t length = mappedSize(size);
    // Small blocks: mapped with their pages in one call.
    if (length < hugePage)
        return mapBlock(length, MAP_POPULATE);
    // Larger ones on a huge page boundary (huge pages are only used for aligned stretches), the
    // slack before and after given back at once.
    std::uint8_t* wide = mapBlock(length + hugePage, 0);
    if (!wide)
        return nullptr;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(wide);
    std::uint8_t* block = wide + ((hugePage - at % hugePage) % hugePage);
    if (block > wide)
        ::munmap(wide, std::size_t(block - wide));
    if (std::uint8_t* end = block + length; end < wide + length + hugePage)
        ::munmap(end, std::size_t(wide + length + hugePage - end));
    // Both are only advice: without them the read faults the pages in as before.
    ::madvise(block, length, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    if (::madvise(block, length, MADV_POPULATE_WRITE) != 0 && errno != EINVAL) {
        // The system cannot give the pages: the memory is not there.
        ::munmap(block, length);
        return nullptr;
    }
#endif
    return block;
}

void give(std::uint8_t* block, std::size_t size)
{
    if (block)
        ::munmap(block, mappedSize(size));
}

const BlockSource systemBlocks = { take, give };

} // namespace

const BlockSource& SystemBlocks()
{
    return systemBlocks;
}
