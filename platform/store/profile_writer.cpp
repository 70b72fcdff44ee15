#include "platform/store/profile_writer.h"

#include "platform/store/profile_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <utility>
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

ProfileWriter::ProfileWriter(std::filesystem::path path, std::unique_ptr<ProfileDatabase> database, ProfileLock lock)
    : path_(std::move(path)), database_(std::move(database)), lock_(std::move(lock)) {
    rememberIdentity();
    thread_ = std::thread([this] { run(); });
}

void ProfileWriter::rememberIdentity() {
    struct stat now{};
    if (::stat(path_.c_str(), &now) == 0) {
        device_ = now.st_dev;
        inode_ = now.st_ino;
    }
}

bool ProfileWriter::fileGone() const {
    struct stat now{};
    if (::stat(path_.c_str(), &now) != 0) return errno == ENOENT || errno == ENOTDIR;
    return now.st_dev != device_ || now.st_ino != inode_;
}

void ProfileWriter::tell(std::string notice) {
    std::fprintf(stderr, "carcity: %s\n", notice.c_str());
    std::lock_guard lock(mutex_);
    notices_.push_back(std::move(notice));
    hasNotices_.store(true, std::memory_order_relaxed);
}

std::vector<std::string> ProfileWriter::takeNotices() {
    if (!hasNotices_.load(std::memory_order_relaxed)) return {};
    std::lock_guard lock(mutex_);
    hasNotices_.store(false, std::memory_order_relaxed);
    return std::exchange(notices_, {});
}

// A new folder at the old path (or, at exit, one made for it) gets a whole profile again;
// the file may also be back where it was.
bool ProfileWriter::reattach(bool stopping) {
    if (!fileGone()) return true;
    if (!haveEverything_) return false;
    std::error_code error;
    if (stopping) std::filesystem::create_directories(path_.parent_path(), error);
    if (!std::filesystem::is_directory(path_.parent_path(), error)) return false;
    ProfileLock::Outcome outcome{};
    std::string reason;
    ProfileLock lock = ProfileLock::tryLock(path_, outcome, reason);
    if (outcome != ProfileLock::Outcome::Held) return false;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path_, error)) && !ProfileDatabase::create(path_, reason))
        return false;
    ProfileDatabase::Opened opened = ProfileDatabase::open(path_);
    if (opened.verdict != FileVerdict::Usable || !opened.db) return false;
    database_ = std::move(opened.db);
    lock_ = std::move(lock);
    rememberIdentity();
    uncheckpointed_ = false;
    haveEverything_ = false;
    return true;
}

ProfileWriter::~ProfileWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ProfileWriter::submit(WriteBatch batch, bool everything) {
    // No wake-up: waking the writer is a system call, and the woken thread may take this
    // thread's core at once and commit while the frame waits. The writer looks by itself.
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(batch));
    ++submitted_;
    if (everything) {
        everythingQueued_ = true;
        wantsEverything_.store(false, std::memory_order_relaxed);
    }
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
        if (std::exchange(everythingQueued_, false)) haveEverything_ = true;
        lock.unlock();

        const Clock::time_point now = Clock::now();
        // Batches that failed wait for the retry spacing, unless new ones or a wait come.
        if (!failed_.empty() && (handedOver || stop || now >= retryAt_)) {
            taken_.insert(taken_.begin(), std::move(failed_));
            failed_.clear();
        }
        if (!taken_.empty()) store(taken_, stop);
        taken_.clear();
        if (!failed_.empty()) retryAt_ = now + std::chrono::duration_cast<Clock::duration>(kRetrySpacing);
        if (stop && !failed_.empty()) std::fprintf(stderr, "carcity: the profile's last changes could not be saved.\n");
        // Closing checkpoints and removes the WAL, so a stop needs no checkpoint of its own.
        if (stop) database_.reset();
        else if (!lost_) checkpointIfDue(Clock::now());

        lock.lock();
        attempted_ = taken;
        unstored_ = !failed_.empty();
        tried_.notify_all();
        if (stop) return;
    }
}

void ProfileWriter::store(BatchQueue& batches, bool stopping) {
    // Writes into a removed file would be lost with it: the writer holds them instead.
    if (!lost_ && fileGone()) {
        lost_ = true;
        wantsEverything_.store(!haveEverything_, std::memory_order_relaxed);
        tell("the profile file \"" + path_.string() +
             "\" was removed or moved while the game runs; its values are kept in memory and written there again "
             "when its folder is back, or when the game ends.");
    }
    if (lost_) {
        if (!reattach(stopping)) {
            failed_ = latestWrites(batches);
            return;
        }
        lost_ = false;
        tell("the profile is saved to \"" + path_.string() + "\" again.");
    }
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
