#include "platform/store/profile_writer.h"

#include "platform/store/profile_store.h"

#include <algorithm>
#include <cstdio>
#include <pthread.h>
#include <sched.h>
#include <string_view>
#include <unordered_set>

namespace store::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Bounds what a power cut can take (commits not yet checkpointed) while keeping the disk
// syncs to about one a second during a drive that writes fuel every physics step.
constexpr auto kCheckpointSpacing = std::chrono::seconds(1);
// A burst of writes is checkpointed early, so the WAL never holds more than about this
// many pages (SQLite's own default).
constexpr int kCheckpointPages = 1000;
constexpr auto kRetrySpacing = std::chrono::duration<double>(kFlushIntervalSeconds);
// How often the writer looks for batches handed over; it adds at most this to the time a
// change takes to reach the disk.
constexpr auto kLookSpacing = std::chrono::milliseconds(20);

// Keeps the last write of each key, in order: a batch that keeps failing stays the size of
// the keys it touches, however long the failure lasts.
WriteBatch latestWrites(BatchQueue& batches) {
    std::unordered_set<std::string_view> seen;
    WriteBatch kept;
    for (auto batch = batches.rbegin(); batch != batches.rend(); ++batch)
        for (auto it = batch->rbegin(); it != batch->rend(); ++it)
            if (seen.insert(it->key).second) kept.push_back(std::move(*it));
    std::reverse(kept.begin(), kept.end());
    return kept;
}

} // namespace

ProfileWriter::ProfileWriter(std::unique_ptr<ProfileDatabase> database, ProfileLock lock)
    : database_(std::move(database)), lock_(std::move(lock)), thread_([this] { run(); }) {}

ProfileWriter::~ProfileWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ProfileWriter::submit(WriteBatch batch) {
    // No wake-up: waking the writer is a system call, and the woken thread may take this
    // thread's core at once and commit while the frame waits. The writer looks by itself.
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(batch));
    ++submitted_;
}

bool ProfileWriter::waitUntilStored() {
    std::unique_lock lock(mutex_);
    // An empty batch of its own, so that a batch that failed before is tried once more now.
    const uint64_t target = ++submitted_;
    wake_.notify_one();
    tried_.wait(lock, [&] { return attempted_ >= target; });
    return !unstored_;
}

bool ProfileWriter::busy() const {
    std::lock_guard lock(mutex_);
    return submitted_ != attempted_ || unstored_;
}

void ProfileWriter::run() {
    // A batch thread never preempts the thread that was running when it wakes: on a busy
    // machine the game's thread keeps its core, and the writer takes its turn after it.
    const sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait_for(lock, kLookSpacing, [this] { return submitted_ != attempted_ || stopping_; });
        std::swap(taken_, queued_); // taken_ was emptied outside the lock
        const uint64_t taken = submitted_;
        const bool handedOver = submitted_ != attempted_;
        const bool stop = stopping_;
        lock.unlock();

        const Clock::time_point now = Clock::now();
        // Batches that failed wait for the retry spacing, unless new ones or a wait come.
        if (!failed_.empty() && (handedOver || stop || now >= retryAt_)) {
            taken_.insert(taken_.begin(), std::move(failed_));
            failed_.clear();
        }
        if (!taken_.empty()) store(taken_);
        taken_.clear();
        if (!failed_.empty()) retryAt_ = now + std::chrono::duration_cast<Clock::duration>(kRetrySpacing);
        if (stop && !failed_.empty()) std::fprintf(stderr, "carcity: the profile's last changes could not be saved.\n");
        // Closing checkpoints and removes the WAL, so a stop needs no checkpoint of its own.
        if (stop) database_.reset();
        else checkpointIfDue(Clock::now());

        lock.lock();
        attempted_ = taken;
        unstored_ = !failed_.empty();
        tried_.notify_all();
        if (stop) return;
    }
}

void ProfileWriter::store(BatchQueue& batches) {
    std::string error;
    if (database_->write(batches, error)) {
        failureReported_ = false;
        if (!uncheckpointed_ && database_->walPages() > 0) {
            uncheckpointed_ = true;
            firstUncheckpointedCommit_ = Clock::now();
        }
        return;
    }
    // The game checks no errors; keep the keys so nothing is lost, and say it once.
    if (!failureReported_) std::fprintf(stderr, "carcity: could not save the profile, will retry: %s\n", error.c_str());
    failureReported_ = true;
    failed_ = latestWrites(batches);
}

void ProfileWriter::checkpointIfDue(Clock::time_point now) {
    if (!uncheckpointed_) return;
    if (database_->walPages() < kCheckpointPages && now < firstUncheckpointedCommit_ + kCheckpointSpacing) return;
    database_->checkpoint();
    // A reader (a second copy of the game loading the file) can hold some pages back.
    uncheckpointed_ = database_->walPages() > 0;
    firstUncheckpointedCommit_ = now;
}

} // namespace store::detail
