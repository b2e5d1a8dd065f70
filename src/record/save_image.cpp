#include "record/save_image.h"

#include <new>

namespace {

std::int32_t checkedSize(std::int64_t size)
{
    if (size < 0 || size > SaveImage::MaxSize)
        throw EImageSizeError("ファイルの大きさ " + IntToStr(size) + " バイトは扱えません");
    return static_cast<std::int32_t>(size);
}

} // namespace

SaveImage::SaveImage(std::int64_t size)
    : m_size(checkedSize(size))
    // Not value-initialised: the read fills it.
    , m_block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m_size)])
{
    if (!m_block)
        throw EOutOfMemory("メモリが足りません");
}

void SaveImage::Fill(std::int64_t bytesRead)
{
    m_filled = bytesRead == m_size;
    if (!m_filled)
        throw EReadError("ファイルの読み込みが " + IntToStr(bytesRead) + " / " + IntToStr(m_size)
            + " バイトで終わりました");
}

std::span<std::uint8_t> SaveImage::Bytes()
{
    if (!m_filled)
        throw EReadError("ファイルが読み込まれていません");
    return { m_block.get(), static_cast<std::size_t>(m_size) };
}

std::span<const std::uint8_t> SaveImage::Bytes() const
{
    if (!m_filled)
        throw EReadError("ファイルが読み込まれていません");
    return { m_block.get(), static_cast<std::size_t>(m_size) };
}
