#include "save/image_block.h"

#include <windows.h>

namespace {

// Committed memory of its own, given back to the system whole when the image goes; its pages
// come in with the read, as on the heap.
std::uint8_t* take(std::size_t size)
{
    return static_cast<std::uint8_t*>(
        ::VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void give(std::uint8_t* block, std::size_t)
{
    if (block)
        ::VirtualFree(block, 0, MEM_RELEASE);
}

const BlockSource systemBlocks = { take, give };

} // namespace

const BlockSource& SystemBlocks()
{
    return systemBlocks;
}
