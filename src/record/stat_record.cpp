/*
 * Converts between the 13 bytes of a record inside an image, a StatRecord and the dialog's texts.
 * Reading goes from bytes to numbers to texts; storing goes from each text straight to its bytes.
 * Both check the offset before touching the image, and the SaveImage overloads pass their bytes on
 * to the span ones.
 */
#include "record/stat_record.h"

#include "record/conversion.h"
#include "record/save_image.h"

namespace {

void checkOffset(std::size_t size, std::int64_t offset)
{
    // In an image of 20 bytes the last offset accepted is 7, since 7 + 13 = 20.
    if (offset < 0 || offset + StatRecord::Size > static_cast<std::int64_t>(size))
        throw ERangeError("レコードの位置 " + IntToStr(offset) + " はデータの範囲外です");
}

std::uint16_t word(const std::uint8_t* at)
{
    // Joining single bytes works at odd addresses and on any byte order: 0x2C, 0x01 gives 0x012C,
    // 300.
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

void putWord(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

std::string FieldToText(std::uint32_t value)
{
    return IntToStr(value);
}

std::uint16_t TextToWord(std::string_view text)
{
    return static_cast<std::uint16_t>(StrToInt(Trim(text)));
}

std::uint8_t TextToByte(std::string_view text)
{
    return static_cast<std::uint8_t>(StrToInt(Trim(text)));
}

StatRecord ReadStatRecord(std::span<const std::uint8_t> image, std::int64_t offset)
{
    checkOffset(image.size(), offset);
    const std::uint8_t* at = image.data() + offset;
    // The values follow the member order of StatRecord, so MaxHp comes first.
    return { word(at), word(at + 2), at[4], at[6], at[8], at[10], at[12] };
}

StatTexts StatRecordTexts(std::span<const std::uint8_t> image, std::int64_t offset)
{
    const StatRecord r = ReadStatRecord(image, offset);
    // The texts put Hp before MaxHp, the reverse of the record.
    return { FieldToText(r.Hp), FieldToText(r.MaxHp), FieldToText(r.Beam), FieldToText(r.Impact),
        FieldToText(r.Explode), FieldToText(r.Scd), FieldToText(r.Move) };
}

void StoreStatRecordTexts(std::span<std::uint8_t> image, std::int64_t offset, const StatTexts& texts)
{
    checkOffset(image.size(), offset);
    std::uint8_t* at = image.data() + offset;
    // Each field goes in as soon as its text has converted.
    putWord(at + 2, TextToWord(texts[0]));
    // Texts 0 and 1 cross over: Hp went to bytes 2-3, MaxHp goes to bytes 0-1.
    putWord(at, TextToWord(texts[1]));
    at[4] = TextToByte(texts[2]);
    at[6] = TextToByte(texts[3]);
    at[8] = TextToByte(texts[4]);
    at[10] = TextToByte(texts[5]);
    at[12] = TextToByte(texts[6]);
}

StatRecord ReadStatRecord(const SaveImage& image, std::int64_t offset)
{
    return ReadStatRecord(image.Bytes(), offset);
}

StatTexts StatRecordTexts(const SaveImage& image, std::int64_t offset)
{
    return StatRecordTexts(image.Bytes(), offset);
}

void StoreStatRecordTexts(SaveImage& image, std::int64_t offset, const StatTexts& texts)
{
    StoreStatRecordTexts(image.Bytes(), offset, texts);
}
