#pragma once
// Every call that the data files make of the file system, in one place. The
// program uses the system's own; the tests put a Disk of theirs in its place
// to watch each call, to fail any of them, and to work out what a power cut
// after any of them could leave on a real disk (durability rule 11).

#include <cstddef>
#include <fcntl.h>
#include <sys/types.h>

namespace kelvarin {

class Disk {
public:
    Disk() = default;
    virtual ~Disk() = default;
    Disk(const Disk&) = delete;
    Disk& operator=(const Disk&) = delete;

    // Each does what the system call of that name does, with its result and
    // errno (EINTR included: the callers retry).
    virtual int open(const char* path, int flags, mode_t mode = 0);
    virtual int close(int fd);
    virtual ssize_t read(int fd, void* buffer, std::size_t size);
    virtual ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset);
    virtual ssize_t write(int fd, const void* bytes, std::size_t size);
    virtual ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset);
    virtual int ftruncate(int fd, off_t length);
    virtual int fsync(int fd);
    virtual int fdatasync(int fd);
    virtual int rename(const char* from, const char* to);
    // rename() that fails with EEXIST instead of replacing what is at `to`.
    virtual int rename_noreplace(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int mkdir(const char* path, mode_t mode);
};

// The Disk in use.
Disk& disk();

// Puts `replacement` in place of the Disk in use for as long as it lives.
// Only tests do this, while no save runs.
class DiskOverride {
public:
    explicit DiskOverride(Disk& replacement);
    ~DiskOverride();
    DiskOverride(const DiskOverride&) = delete;
    DiskOverride& operator=(const DiskOverride&) = delete;

private:
    Disk* previous_;
};

}  // namespace kelvarin
