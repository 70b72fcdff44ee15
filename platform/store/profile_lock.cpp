/*
 * Takes a non-blocking exclusive lock and ties it to an open descriptor: the lock lasts until the
 * ProfileLock that owns the descriptor closes it, and moves hand that duty to one object at a
 * time.
 */
#include "platform/store/profile_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace store::detail {

ProfileLock::~ProfileLock() {
    if (fd_ >= 0) ::close(fd_);
}

ProfileLock::ProfileLock(ProfileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ProfileLock& ProfileLock::operator=(ProfileLock&& other) noexcept {
    // Without this check a self-move would close the descriptor yet keep its number, so held()
    // would still say true.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ProfileLock ProfileLock::tryLock(const std::filesystem::path& profile, Outcome& outcome, std::string& reason) {
    const std::filesystem::path path = lockPathOf(profile);
    // The lock file is never removed: removing it would let a third copy lock a new file
    // while the second still holds the old one.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // flock needs no write access, so an existing lock file that can only be read still serves.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        outcome = Outcome::Unlockable;
        reason = "cannot make its lock file " + path.string() + ": " + std::strerror(errno);
        return {};
    }
    // The lock belongs to this open, not to the process, so a second tryLock in the same process
    // is refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        outcome = Outcome::Held;
        return ProfileLock(fd);
    }
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        outcome = Outcome::HeldByOther;
        reason = "is in use by another copy of carcity";
    } else {
        outcome = Outcome::Unlockable;
        reason = "cannot be locked: " + std::string(std::strerror(error));
    }
    return {};
}

} // namespace store::detail
