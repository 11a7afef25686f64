#include "core/files/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarin {

FileError::FileError(Op op, std::string path, int error_number)
    : FileError(op, std::move(path), describe_error_number(error_number)) {
    error_number_ = error_number;
}

FileError::FileError(Op op, std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), op_(op), path_(std::move(path)), reason_(std::move(reason)) {}

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

std::string describe_error_number(int error_number) {
    switch (error_number) {
    case ENOENT: return "ファイルまたはフォルダーがありません";
    case EACCES:
    case EPERM: return "アクセスが許可されていません";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "ディスクの空き容量が足りません";
    case EISDIR: return "ファイルではなくフォルダーです";
    case ENOTDIR: return "フォルダーではないものがパスの途中にあります";
    case EEXIST: return "同じ名前のファイルがあります";
    case EROFS: return "読み取り専用の場所です";
    case EIO: return "入出力エラーが起きました";
    default: return std::strerror(error_number);
    }
}

FdGuard::~FdGuard() {
    if (fd >= 0) ::close(fd);
}

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string parent_dir(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

PaddedBytes read_file(const std::string& path, std::size_t padding) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(FileError::Op::Read, path, errno);
    FdGuard guard{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileError(FileError::Op::Read, path, errno);
    if (S_ISDIR(st.st_mode)) throw FileError(FileError::Op::Read, path, EISDIR);

    PaddedBytes out;
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    out.buffer.resize(capacity + padding);
    for (;;) {
        if (out.size == capacity) {  // the file grew while we read it
            capacity *= 2;
            out.buffer.resize(capacity + padding);
        }
        const ssize_t n = ::read(fd, out.buffer.data() + out.size, capacity - out.size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(FileError::Op::Read, path, errno);
        }
        if (n == 0) break;
        out.size += static_cast<std::size_t>(n);
    }
    out.buffer.resize(out.size + padding);
    std::memset(out.buffer.data() + out.size, 0, padding);
    return out;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path_ = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int err = errno;
        temp_path_.clear();
        throw FileError(FileError::Op::Write, path_, err);
    }
    // The new version keeps the permissions the learner gave the old one.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void AtomicFile::fail(int error_number) { throw FileError(FileError::Op::Write, path_, error_number); }

void AtomicFile::write(std::string_view bytes) {
    if (!write_all(fd_, bytes)) fail(errno);
}

struct stat AtomicFile::commit() {
    if (::fsync(fd_) != 0) fail(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    if (::rename(temp_path_.c_str(), path_.c_str()) != 0) fail(errno);
    committed_ = true;
    remove_stale_temp_files(path_);
    sync_parent_folder(path_);  // the rename itself
    return st;
}

void sync_parent_folder(const std::string& path) {
    const int dir_fd = ::open(parent_dir(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
}

namespace {

// When the process `pid` started, in seconds since the epoch (to within a
// second), or nullopt when there is no such process.
std::optional<double> process_start(const std::string& pid) {
    std::ifstream stat_file("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat_file, line)) return std::nullopt;
    // Field 22 is the start time in clock ticks after boot; the command name
    // (field 2, in parentheses) may hold spaces, so count from its end.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    std::ifstream boot("/proc/stat");
    long long boot_time = -1;
    for (std::string key; boot >> key;) {
        if (key == "btime") {
            boot >> boot_time;
            break;
        }
    }
    if (boot_time < 0 || field.empty()) return std::nullopt;
    return static_cast<double>(boot_time) + std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Whether the process `pid` could have written a file last changed at
// `written`: it must be alive and must not have started after the write
// (process ids are reused).
bool could_be_writer(const std::string& pid, const struct timespec& written) {
    const auto started = process_start(pid);
    if (!started) return std::filesystem::exists("/proc/" + pid);  // alive but unreadable: keep its file
    const double written_at = static_cast<double>(written.tv_sec) + static_cast<double>(written.tv_nsec) * 1e-9;
    return *started <= written_at + 1.0;  // a second's slack for the clocks' granularity
}

}  // namespace

void remove_stale_temp_files(const std::string& path) {
    // Temporary files are named <file>.tmp-<pid>-<n>; one whose writer is
    // gone was left by a crash and will never be renamed.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    const std::string prefix = target.filename().string() + ".tmp-";
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const std::string own_pid = std::to_string(::getpid());
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string rest = name.substr(prefix.size());
        const std::string pid = rest.substr(0, rest.find('-'));
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (pid == own_pid) continue;
        struct stat file {};
        if (::lstat(entry.path().c_str(), &file) != 0) continue;
        if (!could_be_writer(pid, file.st_mtim)) fs::remove(entry.path(), ec);
    }
}

void write_file_atomically(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace kelvarin
