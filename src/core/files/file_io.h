#pragma once
// Whole-file reads and crash-safe whole-file replacement: durability rules
// 1, 2, 7 and 9 (core/store/durability.h).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace kelvarin {

// A failed file operation: what was tried on which path, and why, in words
// for the learner. Covers system errors and files whose content is unusable.
class FileError : public std::runtime_error {
public:
    enum class Op { Read, Write, CreateFolder };
    FileError(Op op, std::string path, int error_number);
    FileError(Op op, std::string path, std::string reason);

    Op op() const { return op_; }
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    int error_number() const { return error_number_; }  // 0 for unusable content

private:
    Op op_;
    std::string path_;
    std::string reason_;
    int error_number_ = 0;
};

// A save whose new version is in place but not known to be on disk: the
// sync of its folder after the rename failed, so a power cut may still bring
// the old version back. The file as the program reads it holds the new one.
class NotDurableError : public FileError {
public:
    using FileError::FileError;
};

// Closes a file descriptor when it goes out of scope.
struct FdGuard {
    explicit FdGuard(int descriptor) : fd(descriptor) {}
    int fd = -1;
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    ~FdGuard();
};

// `path` made absolute against the working directory, for messages.
std::string absolute_path(const std::string& path);

// The system's error number in words for the learner.
std::string describe_error_number(int error_number);

// Whether anything (file, folder, link) is at `path`.
bool path_exists(const std::string& path);
bool is_directory(const std::string& path);

// A file's bytes, followed by at least `padding` spare bytes that the JSON
// parser may read past the end.
struct PaddedBytes {
    std::string buffer;  // size() = size + padding
    std::size_t size = 0;
    const char* data() const { return buffer.data(); }
    std::size_t capacity() const { return buffer.size(); }
    std::string_view view() const { return {buffer.data(), size}; }
};

// Reads the whole file. Only a regular file is read, and none larger than
// `max_size`: anything else (a folder, a FIFO, a device) is refused at once,
// never waited on. Throws FileError (Read).
PaddedBytes read_file(const std::string& path, std::size_t padding = 0, std::uint64_t max_size = UINT64_MAX);

// Writes a new version of a file beside it and renames it over the old one
// only once every byte is on disk, so a crash leaves either the old or the new
// file, never a truncated one. Dropped without commit(), it removes its
// temporary file and leaves the old file untouched. A file that is a symbolic
// link stays one: the link's target is replaced, in the target's folder.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);  // throws FileError (Write)
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);  // throws FileError (Write)
    // Puts the new version in place and makes it durable; returns its state.
    // Throws FileError (Write) when that fails before the rename, leaving the
    // old file, and NotDurableError when the rename is done but the sync of
    // the folder after it failed.
    struct stat commit();

private:
    [[noreturn]] void fail(int error_number);

    std::string path_;         // where the new version goes (a link's target)
    std::string temp_path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Makes a rename, creation or removal in the folder holding `path` durable.
// Throws FileError (Write) when the folder cannot be opened or synced.
void sync_parent_folder(const std::string& path);
// The same, returning the error number (0 when it worked).
int sync_folder_of(const std::string& path) noexcept;

// Creates the folder `path` unless something of that name is there, and then
// makes its name durable (its parent synced) before anything is written in
// it. Throws FileError (CreateFolder).
void make_durable_folder(const std::string& path);

// Removes temporary files of `path` left behind by processes that died
// mid-write (a crash, a kill). Those of live processes are left alone. Best
// effort: never throws; what cannot be cleaned up is a warning on the
// process log at most.
void remove_stale_temp_files(const std::string& path) noexcept;

// Replaces `path` with `bytes` through an AtomicFile.
void write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace kelvarin
