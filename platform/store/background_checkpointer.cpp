#include "platform/store/background_checkpointer.h"

#include "platform/store/profile_database.h"

#include <sqlite3.h>

#include <chrono>

namespace store::detail {

namespace {
// Bounds what a power cut can take (commits not yet checkpointed) while keeping the
// disk syncs to about one a second during a drive that writes fuel every physics step.
constexpr auto kCheckpointSpacing = std::chrono::seconds(1);
} // namespace

BackgroundCheckpointer::BackgroundCheckpointer(std::filesystem::path path)
    : path_(std::move(path)), thread_([this] { run(); }) {}

BackgroundCheckpointer::~BackgroundCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void BackgroundCheckpointer::commitHappened() {
    {
        std::lock_guard lock(mutex_);
        commitsWaiting_ = true;
    }
    wake_.notify_one();
}

void BackgroundCheckpointer::run() {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection connection(raw);
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return commitsWaiting_ || stopping_; });
        if (stopping_) return;
        commitsWaiting_ = false;
        lock.unlock();
        // PASSIVE never waits for the main thread's writes; what it cannot copy now it copies next time.
        if (rc == SQLITE_OK) sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        wake_.wait_for(lock, kCheckpointSpacing, [this] { return stopping_; });
    }
}

} // namespace store::detail
