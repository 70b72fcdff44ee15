#pragma once
// The thread that owns the SQLite file once it is open. The main thread hands it copies of
// the changed keys and goes on; the commits and the checkpoints (where the disk syncs)
// happen here, so no frame ever waits for the disk.
#include "platform/store/profile_database.h"
#include "platform/store/profile_lock.h"
#include "platform/store/stored_value.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace store::detail {

class ProfileWriter {
public:
    ProfileWriter(std::filesystem::path path, std::unique_ptr<ProfileDatabase> database, ProfileLock lock);
    // Stores what was handed over (one last try for a batch that keeps failing), then stops.
    ~ProfileWriter();
    ProfileWriter(const ProfileWriter&) = delete;
    ProfileWriter& operator=(const ProfileWriter&) = delete;

    // Takes the batch and returns at once; batches are stored in the order handed over.
    // `everything`: the batch holds every value of the store, as wantsEverything() asks.
    void submit(WriteBatch batch, bool everything = false);
    // Waits until every batch handed over so far has been tried; true when all are stored.
    bool waitUntilStored();
    // Batches handed over and not yet stored.
    bool busy() const;

    // The file was removed or moved away while the game ran: the writer holds what it is
    // given and needs one batch of every value, to write a whole profile at the path again.
    bool wantsEverything() const { return wantsEverything_.load(std::memory_order_relaxed); }
    // Looks at the path now (for the last save at exit, which nothing else may have checked).
    bool fileGone() const;
    // What happened to the file since the last call, for the game's log.
    std::vector<std::string> takeNotices();

private:
    void run();
    void store(BatchQueue& batches, bool stopping);
    void checkpointIfDue(std::chrono::steady_clock::time_point now);
    void rememberIdentity();
    bool reattach(bool stopping);
    void tell(std::string notice);

    const std::filesystem::path path_;
    std::unique_ptr<ProfileDatabase> database_;
    ProfileLock lock_;
    // The file the database has open, to notice when the path no longer leads to it.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::atomic<bool> wantsEverything_{false};
    std::atomic<bool> hasNotices_{false};

    mutable std::mutex mutex_;
    std::condition_variable wake_, tried_;
    // Swapped with taken_ by the writer, so both keep their capacity and a hand-over never
    // reallocates once the queue has seen its usual length.
    BatchQueue queued_;
    uint64_t submitted_ = 0; // batches handed over
    uint64_t attempted_ = 0; // batches tried at least once
    bool unstored_ = false;  // the writer holds batches that failed
    bool stopping_ = false;
    bool everythingQueued_ = false;
    std::vector<std::string> notices_;

    // Writer thread only.
    BatchQueue taken_;
    WriteBatch failed_; // the latest write of each key in batches that failed
    bool failureReported_ = false;
    bool lost_ = false;          // the path no longer leads to the open file
    bool haveEverything_ = false; // a batch of every value came since the file was lost
    std::chrono::steady_clock::time_point retryAt_{};
    std::chrono::steady_clock::time_point firstUncheckpointedCommit_{};
    bool uncheckpointed_ = false;

    std::thread thread_; // last: starts once everything above exists
};

} // namespace store::detail
