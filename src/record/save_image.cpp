/*
 * Holds a file's bytes in one block from a BlockSource and hands out spans of them only after a
 * complete read. The constructor checks the size and takes the block, Fill() compares the read's
 * count with that size, and Bytes() tests the result.
 */
#include "record/save_image.h"

#include "record/conversion.h"

#include <new>

namespace {

std::int32_t checkedSize(std::int64_t size)
{
    if (size < 0 || size > SaveImage::MaxSize)
        throw EImageSizeError("ファイルの大きさ " + IntToStr(size) + " バイトは扱えません");
    return static_cast<std::int32_t>(size);
}

// Not value-initialised: the read fills it.
std::uint8_t* takeFromHeap(std::size_t size)
{
    return new (std::nothrow) std::uint8_t[size];
}

void giveToHeap(std::uint8_t* block, std::size_t)
{
    delete[] block;
}

} // namespace

const BlockSource HeapBlocks = { takeFromHeap, giveToHeap };

// Members initialise in declaration order, so a refused size throws before take() is called.
SaveImage::SaveImage(std::int64_t size, const BlockSource& source)
    : size_(checkedSize(size))
    , source_(&source)
    , block_(source.take(static_cast<std::size_t>(size_)))
{
    // A throw here skips the destructor, so give() never receives this null block.
    if (!block_)
        throw EOutOfMemory("メモリが足りません");
}

SaveImage::~SaveImage()
{
    source_->give(block_, static_cast<std::size_t>(size_));
}

void SaveImage::Fill(std::int64_t bytesRead)
{
    filled_ = bytesRead == size_;
    if (!filled_)
        throw EReadError("ファイルの読み込みが " + IntToStr(bytesRead) + " / " + IntToStr(size_)
            + " バイトで終わりました");
}

std::span<std::uint8_t> SaveImage::Bytes()
{
    if (!filled_)
        throw EReadError("ファイルが読み込まれていません");
    return { block_, static_cast<std::size_t>(size_) };
}

std::span<const std::uint8_t> SaveImage::Bytes() const
{
    if (!filled_)
        throw EReadError("ファイルが読み込まれていません");
    return { block_, static_cast<std::size_t>(size_) };
}
