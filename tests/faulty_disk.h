#pragma once
// A Disk that fails one kind of call of the data files when asked: the n-th
// such call from now, once or from then on (a disk that stays bad). It also
// keeps the calls it saw, each with the file it was made on, so a test can
// tell which save a call belonged to.

#include "core/files/disk.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvarin::testing {

// The calls a save makes that can fail it, and reads. Opens that only read
// are not counted: a file that cannot be opened is another test's.
enum class DiskCall { Open, Write, Pwrite, Ftruncate, Fsync, Fdatasync, Rename, Unlink, Mkdir, Read };

inline const char* name_of(DiskCall call) {
    switch (call) {
    case DiskCall::Open: return "open";
    case DiskCall::Write: return "write";
    case DiskCall::Pwrite: return "pwrite";
    case DiskCall::Ftruncate: return "ftruncate";
    case DiskCall::Fsync: return "fsync";
    case DiskCall::Fdatasync: return "fdatasync";
    case DiskCall::Rename: return "rename";
    case DiskCall::Unlink: return "unlink";
    case DiskCall::Mkdir: return "mkdir";
    case DiskCall::Read: return "read";
    }
    return "?";
}

struct SeenCall {
    DiskCall call;
    std::string path;  // the file or folder it was made on
    bool failed = false;
};

class FaultyDisk : public Disk {
public:
    struct Fault {
        DiskCall call;
        int nth = 1;      // the first such call is 1
        int error = EIO;
        bool lasting = false;
    };

    void arm(Fault fault) {
        fault_ = fault;
        seen_of_kind_ = 0;
    }
    void disarm() { fault_.reset(); }
    const std::vector<SeenCall>& seen() const { return seen_; }
    void forget() { seen_.clear(); }
    // Whether any call failed since the last forget().
    bool any_failed() const {
        for (const SeenCall& c : seen_)
            if (c.failed) return true;
        return false;
    }

    int open(const char* path, int flags, mode_t mode) override {
        // Writing opens, and the opens of folders to sync them.
        const bool counted = flags & (O_WRONLY | O_RDWR | O_CREAT | O_DIRECTORY);
        if (counted && fails(DiskCall::Open, path)) return -1;
        const int fd = Disk::open(path, flags, mode);
        if (fd >= 0) paths_[fd] = path;
        return fd;
    }
    int close(int fd) override {
        paths_.erase(fd);
        return Disk::close(fd);
    }
    ssize_t read(int fd, void* buffer, std::size_t size) override {
        return fails(DiskCall::Read, path_of(fd)) ? -1 : Disk::read(fd, buffer, size);
    }
    ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        return fails(DiskCall::Read, path_of(fd)) ? -1 : Disk::pread(fd, buffer, size, offset);
    }
    ssize_t write(int fd, const void* bytes, std::size_t size) override {
        return fails(DiskCall::Write, path_of(fd)) ? -1 : Disk::write(fd, bytes, size);
    }
    ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset) override {
        return fails(DiskCall::Pwrite, path_of(fd)) ? -1 : Disk::pwrite(fd, bytes, size, offset);
    }
    int ftruncate(int fd, off_t length) override {
        return fails(DiskCall::Ftruncate, path_of(fd)) ? -1 : Disk::ftruncate(fd, length);
    }
    int fsync(int fd) override { return fails(DiskCall::Fsync, path_of(fd)) ? -1 : Disk::fsync(fd); }
    int fdatasync(int fd) override { return fails(DiskCall::Fdatasync, path_of(fd)) ? -1 : Disk::fdatasync(fd); }
    int rename(const char* from, const char* to) override {
        return fails(DiskCall::Rename, to) ? -1 : Disk::rename(from, to);
    }
    int rename_noreplace(const char* from, const char* to) override {
        return fails(DiskCall::Rename, to) ? -1 : Disk::rename_noreplace(from, to);
    }
    int unlink(const char* path) override { return fails(DiskCall::Unlink, path) ? -1 : Disk::unlink(path); }
    int mkdir(const char* path, mode_t mode) override {
        return fails(DiskCall::Mkdir, path) ? -1 : Disk::mkdir(path, mode);
    }

private:
    std::string path_of(int fd) const {
        const auto it = paths_.find(fd);
        return it == paths_.end() ? std::string() : it->second;
    }
    // Notes the call; true (with errno set) when it is to fail.
    bool fails(DiskCall call, std::string path) {
        seen_.push_back({call, std::move(path)});
        if (!fault_ || fault_->call != call) return false;
        ++seen_of_kind_;
        if (seen_of_kind_ < fault_->nth || (seen_of_kind_ > fault_->nth && !fault_->lasting)) return false;
        seen_.back().failed = true;
        errno = fault_->error;
        return true;
    }

    std::optional<Fault> fault_;
    int seen_of_kind_ = 0;
    std::vector<SeenCall> seen_;
    std::map<int, std::string> paths_;
};

}  // namespace kelvarin::testing
