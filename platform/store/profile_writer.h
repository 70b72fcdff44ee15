#pragma once
// The thread that owns the SQLite file once it is open. The main thread hands it copies of
// the changed keys and goes on; the commits and the checkpoints (where the disk syncs)
// happen here, so no frame ever waits for the disk.
#include "platform/store/profile_database.h"
#include "platform/store/profile_lock.h"
#include "platform/store/stored_value.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace store::detail {

class ProfileWriter {
public:
    ProfileWriter(std::unique_ptr<ProfileDatabase> database, ProfileLock lock);
    // Stores what was handed over (one last try for a batch that keeps failing), then stops.
    ~ProfileWriter();
    ProfileWriter(const ProfileWriter&) = delete;
    ProfileWriter& operator=(const ProfileWriter&) = delete;

    // Takes the batch and returns at once; batches are stored in the order handed over.
    void submit(WriteBatch batch);
    // Waits until every batch handed over so far has been tried; true when all are stored.
    bool waitUntilStored();
    // Batches handed over and not yet stored.
    bool busy() const;

private:
    void run();
    void store(BatchQueue& batches);
    void checkpointIfDue(std::chrono::steady_clock::time_point now);

    std::unique_ptr<ProfileDatabase> database_;
    ProfileLock lock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_, tried_;
    // Swapped with taken_ by the writer, so both keep their capacity and a hand-over never
    // reallocates once the queue has seen its usual length.
    BatchQueue queued_;
    uint64_t submitted_ = 0; // batches handed over
    uint64_t attempted_ = 0; // batches tried at least once
    bool unstored_ = false;  // the writer holds batches that failed
    bool stopping_ = false;

    // Writer thread only.
    BatchQueue taken_;
    WriteBatch failed_; // the latest write of each key in batches that failed
    bool failureReported_ = false;
    std::chrono::steady_clock::time_point retryAt_{};
    std::chrono::steady_clock::time_point firstUncheckpointedCommit_{};
    bool uncheckpointed_ = false;

    std::thread thread_; // last: starts once everything above exists
};

} // namespace store::detail
