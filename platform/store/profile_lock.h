#pragma once
// One writer per profile: two copies of the game on one file would each keep a stale copy
// of the values and overwrite each other's progress. The lock is an flock on a file beside
// the profile, so the kernel drops it when the holder dies, even by kill -9.
#include <filesystem>
#include <string>

namespace store::detail {

class ProfileLock {
public:
    enum class Outcome {
        Held,        // this store may write the profile
        HeldByOther, // another store (in this or another process) writes it
        Unlockable,  // no lock file can be made here (a read-only folder): nothing can write anyway
    };

    ProfileLock() = default;
    ~ProfileLock();
    ProfileLock(ProfileLock&& other) noexcept;
    ProfileLock& operator=(ProfileLock&& other) noexcept;

    static ProfileLock tryLock(const std::filesystem::path& profile, Outcome& outcome, std::string& reason);
    bool held() const { return fd_ >= 0; }

private:
    explicit ProfileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

inline std::filesystem::path lockPathOf(std::filesystem::path profile) {
    profile += ".lock";
    return profile;
}

} // namespace store::detail
