#pragma once

#include "save/save_backups.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

// What the list can say of a backup beside the save as it was read.
enum class Sameness {
    Pending, // not compared yet
    Same, // the very bytes of the save
    Different,
    Unknown, // the save could not be read
    Unreadable, // the backup could not be read
    TooLarge, // larger than any save the program can handle: never read
};

// Compares a save's backups with the save, away from the caller's thread: the save is read once,
// then each backup of its size is read and compared block by block, stopping at the first
// difference; the others are answered from the listing's size alone. Answers come in the order of
// `backups`, on the comparison's own thread.
class BackupComparison {
public:
    using Answer = std::function<void(std::size_t index, Sameness sameness)>;

    // Looks at the save's identity at once; the reads start on the comparison's thread.
    BackupComparison(const QString& fileName, std::vector<SaveBackup> backups, Answer answered);
    // Stops and waits for the thread.
    ~BackupComparison();
    BackupComparison(const BackupComparison&) = delete;
    BackupComparison& operator=(const BackupComparison&) = delete;

    // The save's first look, taken at once; none when nothing is at its name.
    const std::optional<FileIdentity>& IdentityAtOpen() const { return save_.identity; }
    // What the listing alone tells: TooLarge, Different where the size is not the save's, else Pending.
    Sameness FromListing(const SaveBackup& backup) const;
    // The save as it was read; waits for the read.
    const SaveAtOpen& Save();
    // Stops the comparing and waits for it; no answer comes meanwhile. Resume goes on with the
    // backups not yet answered.
    void Pause();
    void Resume();

private:
    void run(std::stop_token stop);
    void readSave();
    Sameness compare(const SaveBackup& backup, std::stop_token stop) const;

    QString fileName_;
    std::vector<SaveBackup> backups_;
    Answer answered_;
    SaveAtOpen save_;
    std::mutex mutex_;
    std::condition_variable saveRead_;
    bool read_ = false;
    std::size_t next_ = 0; // the first backup not answered
    std::jthread thread_; // last: stopped and joined before the rest goes
};
