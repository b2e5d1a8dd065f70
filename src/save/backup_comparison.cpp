/*
 * Tells for each backup whether it holds the same bytes as the save, working on one background
 * thread. The constructor takes the save's identity and starts that thread, which reads the save
 * once, wakes whoever waits in Save(), then compares the backups in order. The mutex guards only
 * the flag that the read is over; the position in the list passes from one thread to the next
 * through the join in Pause().
 */
#include "save/backup_comparison.h"

#include "record/save_image.h"
#include "save/read_only_file.h"

#include <cstring>
#include <exception>

namespace {

constexpr std::int64_t blockSize = 65536;

} // namespace

BackupComparison::BackupComparison(const QString& fileName, std::vector<SaveBackup> backups, Answer answered)
    : fileName_(fileName)
    , backups_(std::move(backups))
    , answered_(std::move(answered))
{
    // Set before the thread starts, since FromListing() reads it from both threads without a lock.
    save_.identity = IdentityOfPath(fileName_);
    Resume();
}

BackupComparison::~BackupComparison() = default;

Sameness BackupComparison::FromListing(const SaveBackup& backup) const
{
    // Comes first, so a backup that is too large is reported as such even when the save has no
    // identity.
    if (backup.size > SaveImage::MaxSize)
        return Sameness::TooLarge;
    if (!save_.identity)
        return Sameness::Unknown;
    if (backup.size != save_.identity->size)
        return Sameness::Different;
    return Sameness::Pending;
}

const SaveAtOpen& BackupComparison::Save()
{
    std::unique_lock lock(mutex_);
    saveRead_.wait(lock, [this] { return read_; });
    return save_;
}

void BackupComparison::Pause()
{
    // Assigning an empty jthread requests a stop and joins the old thread, so this must not be
    // called from the answer callback, which runs on that thread.
    thread_ = std::jthread();
}

void BackupComparison::Resume()
{
    if (!thread_.joinable())
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void BackupComparison::run(std::stop_token stop)
{
    bool read = false;
    {
        std::lock_guard lock(mutex_);
        read = read_;
    }
    if (!read) {
        // Out of memory for the save's bytes: the identity alone counts, as for an unreadable save.
        try {
            readSave();
        } catch (const std::exception&) {
            save_.bytes.reset();
        }
        {
            std::lock_guard lock(mutex_);
            // Set even when the read gave nothing, or Save() would wait forever.
            read_ = true;
        }
        saveRead_.notify_all();
    }
    try {
        for (; next_ < backups_.size(); ++next_) {
            const Sameness sameness = compare(backups_[next_], stop);
            // A comparison cut short is made again on Resume.
            if (stop.stop_requested())
                return;
            answered_(next_, sameness);
        }
    } catch (const std::exception&) {
        // Out of memory: the rows not answered keep 比べています….
    }
}

void BackupComparison::readSave()
{
    if (!save_.identity || save_.identity->size > SaveImage::MaxSize)
        return;
    const std::int64_t size = save_.identity->size;
    ReadOnlyFile file(fileName_);
    if (!file.IsOpen() || file.Size() != size)
        return;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    std::int64_t done = 0;
    while (done < size) {
        const std::int64_t n = file.Read(bytes.data() + done, std::min(blockSize * 16, size - done));
        if (n <= 0)
            return;
        done += n;
    }
    char more = 0;
    // Only a clean end of file (0) passes: a file that has grown gives 1.
    if (file.Read(&more, 1) != 0)
        return;
    // A write between the two looks shows as a change at the restore, never as sameness.
    if (IdentityOfPath(fileName_) != save_.identity)
        return;
    // Stored only here, so the bytes are either whole or absent.
    save_.bytes = std::move(bytes);
}

Sameness BackupComparison::compare(const SaveBackup& backup, std::stop_token stop) const
{
    const Sameness listed = FromListing(backup);
    if (listed != Sameness::Pending)
        return listed;
    if (!save_.bytes)
        return Sameness::Unknown;
    const QByteArray& save = *save_.bytes;
    ReadOnlyFile file(backup.path);
    if (!file.IsOpen())
        return Sameness::Unreadable;
    if (file.Size() != save.size())
        return Sameness::Different;
    char block[blockSize];
    std::int64_t done = 0;
    for (;;) {
        if (stop.stop_requested())
            return Sameness::Pending;
        const std::int64_t n = file.Read(block, blockSize);
        if (n < 0)
            return Sameness::Unreadable;
        if (n == 0)
            break;
        // The length test must come first, as it keeps memcmp inside the save: with 100000 bytes,
        // 34464 remain after one full block, and a longer read means Different.
        if (n > save.size() - done || std::memcmp(block, save.constData() + done, std::size_t(n)) != 0)
            return Sameness::Different;
        done += n;
    }
    // Fewer bytes than the file's size are never sameness.
    return done == save.size() ? Sameness::Same : Sameness::Different;
}
