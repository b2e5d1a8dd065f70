#pragma once

#include "record/exception.h"

#include <cstddef>
#include <cstdint>
#include <span>

// A size that a SaveImage cannot hold: negative, or 2 GiB and more.
class EImageSizeError : public Exception {
public:
    using Exception::Exception;
};

// The block could not be allocated.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// The read did not fill the image, or an image that was not filled was used.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// Where an image's block comes from and where it goes back. The default is the C++ heap; the
// system's own (save/image_block.h) hands the block over with its pages already there, so
// that the read does not fault page by page, and gives it back to the system at once.
struct BlockSource {
    // A block of `size` bytes (0 allowed), or nullptr when the memory cannot be had.
    std::uint8_t* (*take)(std::size_t size);
    // Takes back a block that `take` gave, with the same size.
    void (*give)(std::uint8_t* block, std::size_t size);
};

// new[] and delete[].
extern const BlockSource HeapBlocks;

// The whole save file in one block of exactly Size() bytes.
//
// Use:
//     SaveImage image(file.size());            // refuses < 0 and >= 2 GiB before allocating
//     const std::int64_t got = read(image.Block(), image.Size());
//     image.Fill(got);                         // raises EReadError unless got == Size()
//     ... RecordScan(image, ...) ...           // raises EReadError on an image not filled
//     write(image.Bytes().data(), image.Size());
//
// Block() is the raw, uncleared block for the one read; everything else reaches the bytes
// through Bytes(), which refuses an image that the read did not fill completely.
class SaveImage {
public:
    static constexpr std::int64_t MaxSize = INT32_MAX;

    // Raises EImageSizeError for size < 0 or size > MaxSize (nothing allocated), EOutOfMemory
    // when the block cannot be had.
    explicit SaveImage(std::int64_t size, const BlockSource& source = HeapBlocks);
    ~SaveImage();

    SaveImage(const SaveImage&) = delete;
    SaveImage& operator=(const SaveImage&) = delete;

    std::int32_t Size() const { return size_; }

    // The target of the read; its contents mean nothing before Fill().
    std::uint8_t* Block() { return block_; }

    // Records what one read of Size() bytes delivered (a negative count is a failed read).
    // Anything but Size() leaves the image unfilled and raises EReadError.
    void Fill(std::int64_t bytesRead);

    // Fill() with the count that read(Block(), Size()) returns.
    template <typename Read> void FillFrom(Read&& read) { Fill(read(Block(), Size())); }

    bool Filled() const { return filled_; }

    // The filled bytes, for the scan, the record and the write-back; raises EReadError when
    // the image is not filled.
    std::span<std::uint8_t> Bytes();
    std::span<const std::uint8_t> Bytes() const;

private:
    std::int32_t size_;
    const BlockSource* source_;
    std::uint8_t* block_;
    bool filled_ = false;
};
