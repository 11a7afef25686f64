/*
 * Forwards file operations to the system and keeps an atomic pointer to the Disk that disk() hands
 * out. DiskOverride swaps that pointer and later puts the earlier one back, so nested overrides
 * must end in reverse order.
 */
#include "core/files/disk.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarin {
namespace {

Disk& system_disk() {
    static Disk calls;
    return calls;
}

std::atomic<Disk*>& current() {
    static std::atomic<Disk*> in_use{&system_disk()};
    return in_use;
}

}  // namespace

// The leading :: picks the system call; without it the method would call itself.
int Disk::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int Disk::close(int fd) { return ::close(fd); }
ssize_t Disk::read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t Disk::pread(int fd, void* buffer, std::size_t size, off_t offset) { return ::pread(fd, buffer, size, offset); }
ssize_t Disk::write(int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); }
ssize_t Disk::pwrite(int fd, const void* bytes, std::size_t size, off_t offset) {
    return ::pwrite(fd, bytes, size, offset);
}
int Disk::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int Disk::fsync(int fd) { return ::fsync(fd); }
int Disk::fdatasync(int fd) { return ::fdatasync(fd); }
int Disk::rename(const char* from, const char* to) { return ::rename(from, to); }
int Disk::rename_noreplace(const char* from, const char* to) {
    // AT_FDCWD resolves relative paths against the working directory, as plain rename() does.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
int Disk::unlink(const char* path) { return ::unlink(path); }
int Disk::mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }

Disk& disk() { return *current().load(std::memory_order_acquire); }

// The replacement is not owned and must outlive the override, as disk() keeps handing it out.
DiskOverride::DiskOverride(Disk& replacement) : previous_(current().exchange(&replacement)) {}
DiskOverride::~DiskOverride() { current().store(previous_); }

}  // namespace kelvarin
