#include "save/image_block.h"

#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

std::size_t pageSize()
{
    return std::size_t(sysconf(_SC_PAGESIZE));
}

// How many of the pages of [block, block + size) are in memory; -1 when the range is not mapped.
long residentPages(const std::uint8_t* block, std::size_t size)
{
    const std::size_t pages = (std::max<std::size_t>(size, 1) + pageSize() - 1) / pageSize();
    std::vector<unsigned char> in(pages);
    if (::mincore(const_cast<std::uint8_t*>(block), pages * pageSize(), in.data()) != 0)
        return errno == ENOMEM ? -1 : -2;
    return long(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

} // namespace

class tst_ImageBlock : public QObject {
    Q_OBJECT

private slots:
    void takenWholeGivenBack_data();
    void takenWholeGivenBack();
    void tooLargeIsRefused();
};

void tst_ImageBlock::takenWholeGivenBack_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("a page less one") << qint64(4095);
    QTest::newRow("a save of 327 KB") << qint64(327'000);
    QTest::newRow("a huge page less one") << qint64((2 << 20) - 1);
    QTest::newRow("a huge page") << qint64(2 << 20);
    QTest::newRow("20 MiB and 7 bytes") << qint64((20 << 20) + 7);
}

void tst_ImageBlock::takenWholeGivenBack()
{
    QFETCH(qint64, size);
    const BlockSource& source = SystemBlocks();
    std::uint8_t* block = source.take(std::size_t(size));
    QVERIFY(block);
    const std::size_t pages = (std::size_t(std::max<qint64>(size, 1)) + pageSize() - 1) / pageSize();
    // In memory before the read writes a byte: the read faults on none of them.
    QCOMPARE(residentPages(block, std::size_t(size)), long(pages));
    if (size >= (2 << 20))
        QCOMPARE(reinterpret_cast<std::uintptr_t>(block) % (2 << 20), std::uintptr_t(0));
    std::memset(block, 0x5A, std::size_t(size));
    QVERIFY(std::all_of(block, block + size, [](std::uint8_t b) { return b == 0x5A; }));
    source.give(block, std::size_t(size));
    // Back with the system: nothing of it is mapped any more.
    QCOMPARE(residentPages(block, std::size_t(size)), -1L);
}

void tst_ImageBlock::tooLargeIsRefused()
{
    // More than the address space holds: no block, and no failure beyond that.
    QCOMPARE(SystemBlocks().take(std::size_t(1) << 62), nullptr);
}

QTEST_APPLESS_MAIN(tst_ImageBlock)
#include "tst_imageblock.moc"
