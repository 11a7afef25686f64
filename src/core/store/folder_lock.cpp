/*
 * Ties an exclusive flock to an open descriptor of the folder itself, which moves hand on and
 * destruction closes.
 */
#include "core/store/folder_lock.h"

#include "core/files/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace kelvarin {

FolderLock::FolderLock(const std::string& path, Wait wait) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw FileError(FileError::Op::Read, path, errno);
    const int how = LOCK_EX | (wait == Wait::No ? LOCK_NB : 0);
    int result;
    // A signal can interrupt a waiting flock; only that failure is tried again.
    while ((result = ::flock(fd_, how)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        held_ = true;
        return;
    }
    // Saved first, since close may change errno.
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    // Locked elsewhere under Wait::No is no error: the object stays without a descriptor and not
    // held.
    if (err != EWOULDBLOCK) throw FileError(FileError::Op::Read, path, err);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_(std::exchange(other.held_, false)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        // Gives up this object's own lock before taking over the other's.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

}  // namespace kelvarin
