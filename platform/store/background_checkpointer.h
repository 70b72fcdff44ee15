#pragma once
// Copies the WAL into the store file on a thread of its own. A checkpoint waits for the disk
// (fsync, up to tens of milliseconds), which the main thread must never do during play;
// commits themselves only append to the WAL.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace store::detail {

class BackgroundCheckpointer {
public:
    explicit BackgroundCheckpointer(std::filesystem::path path);
    ~BackgroundCheckpointer();
    BackgroundCheckpointer(const BackgroundCheckpointer&) = delete;
    BackgroundCheckpointer& operator=(const BackgroundCheckpointer&) = delete;

    // Called after every commit; the thread checkpoints at most once per spacing.
    void commitHappened();

private:
    void run();

    const std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool commitsWaiting_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace store::detail
