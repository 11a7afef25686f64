#include "core/files/file_io.h"

#include "core/files/disk.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <QDebug>
#include <QString>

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
    if (fd >= 0) disk().close(fd);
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
        const ssize_t n = disk().write(fd, bytes.data(), bytes.size());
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

PaddedBytes read_file(const std::string& path, std::size_t padding, std::uint64_t max_size) {
    // Opened without blocking, so a FIFO without a writer cannot hold the
    // program up; it is refused below like any file that is not regular
    // (durability rule 9).
    const int fd = disk().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw FileError(FileError::Op::Read, path, errno);
    FdGuard guard{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileError(FileError::Op::Read, path, errno);
    if (S_ISDIR(st.st_mode)) throw FileError(FileError::Op::Read, path, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw FileError(FileError::Op::Read, path, "通常のファイルではありません（FIFO やデバイスなど）");
    if (static_cast<std::uint64_t>(st.st_size) > max_size)
        throw FileError(FileError::Op::Read, path,
                        "ファイルが大きすぎます（" + std::to_string(max_size >> 20) + " MiB まで）");

    PaddedBytes out;
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    out.buffer.resize(capacity + padding);
    for (;;) {
        if (out.size == capacity) {  // the file grew while we read it
            capacity *= 2;
            out.buffer.resize(capacity + padding);
        }
        const ssize_t n = disk().read(fd, out.buffer.data() + out.size, capacity - out.size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(FileError::Op::Read, path, errno);
        }
        if (n == 0) break;
        out.size += static_cast<std::size_t>(n);
        if (out.size > max_size)  // it grew past the limit while being read
            throw FileError(FileError::Op::Read, path,
                            "ファイルが大きすぎます（" + std::to_string(max_size >> 20) + " MiB まで）");
    }
    out.buffer.resize(out.size + padding);
    std::memset(out.buffer.data() + out.size, 0, padding);
    return out;
}

namespace {

// Where a new version of `path` goes: `path` itself, or for a symbolic link
// the file it points to (followed to the end), so the link stays.
std::string replacement_target(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const auto target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(replacement_target(path)) {
    // Only a regular file is replaced: a FIFO, a socket or a device (a link
    // to /dev/zero, say) is refused, never renamed over (durability rule 9).
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        throw FileError(FileError::Op::Write, path_,
                        S_ISDIR(existing.st_mode) ? describe_error_number(EISDIR)
                                                  : std::string("通常のファイルではありません（FIFO やデバイスなど）"));
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path_ = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd_ = disk().open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    if (fd_ >= 0) disk().close(fd_);
    if (!committed_ && !temp_path_.empty()) disk().unlink(temp_path_.c_str());
}

void AtomicFile::fail(int error_number) { throw FileError(FileError::Op::Write, path_, error_number); }

void AtomicFile::write(std::string_view bytes) {
    if (!write_all(fd_, bytes)) fail(errno);
}

struct stat AtomicFile::commit() {
    if (disk().fsync(fd_) != 0) fail(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (disk().close(fd) != 0) fail(errno);
    if (disk().rename(temp_path_.c_str(), path_.c_str()) != 0) fail(errno);
    committed_ = true;
    // The new version is in place but not yet durable: until its folder is
    // synced a power cut may bring the old one back, so a failed sync fails
    // the save, told apart from the failures before the rename (durability
    // rules 2 and 7).
    if (const int sync_error = sync_folder_of(path_))
        throw NotDurableError(FileError::Op::Write, parent_dir(path_), sync_error);
    remove_stale_temp_files(path_);
    return st;
}

int sync_folder_of(const std::string& path) noexcept {
    // A descriptor of its own every time: a sync that failed is never
    // repeated on the same one as proof (durability rule 8).
    const int dir_fd = disk().open(parent_dir(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return errno;
    FdGuard guard{dir_fd};
    return disk().fsync(dir_fd) == 0 ? 0 : (errno ? errno : EIO);
}

void sync_parent_folder(const std::string& path) {
    if (const int err = sync_folder_of(path)) throw FileError(FileError::Op::Write, parent_dir(path), err);
}

void make_durable_folder(const std::string& path) {
    // Durability rule 1. Folders this process made whose parent could not be
    // synced yet: they are not durable until a later call manages it.
    static std::set<std::string> not_yet_durable;
    struct stat st {};
    bool just_made = false;
    if (::lstat(path.c_str(), &st) != 0) {
        if (disk().mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            throw FileError(FileError::Op::CreateFolder, path, errno);
        not_yet_durable.insert(absolute_path(path));
        just_made = true;
    }
    const auto pending = not_yet_durable.find(absolute_path(path));
    if (pending == not_yet_durable.end()) return;  // there already, or made durable before
    if (just_made) {
        // This call made it: its parent's sync makes the name durable.
    } else {
        // An earlier sync failed, and a sync that comes after a failed one
        // proves nothing of what was to be synced then (durability rule 8):
        // the name is made anew, by moving the folder aside and back. It
        // keeps its inode, and so the lock a start holds on it.
        const std::string aside = path + ".durable-" + std::to_string(::getpid());
        if (disk().rename(path.c_str(), aside.c_str()) != 0) throw FileError(FileError::Op::CreateFolder, path, errno);
        if (disk().rename_noreplace(aside.c_str(), path.c_str()) != 0)
            throw FileError(FileError::Op::CreateFolder, path, errno);
    }
    if (const int err = sync_folder_of(path)) throw FileError(FileError::Op::CreateFolder, path, err);
    not_yet_durable.erase(pending);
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
    if (boot_time < 0 || field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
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

namespace {
void remove_stale_temp_files_of(const std::string& path);
}  // namespace

// Durability rule 2: a dead writer's temporary file goes.
void remove_stale_temp_files(const std::string& path) noexcept {
    try {
        remove_stale_temp_files_of(path);
    } catch (const std::exception& e) {
        qWarning().noquote() << QString::fromStdString(path) + QStringLiteral(": 古い一時ファイルを片付けられませんでした（") +
                                    QString::fromLocal8Bit(e.what()) + QStringLiteral("）");
    }
}

namespace {

void remove_stale_temp_files_of(const std::string& path) {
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
        if (!could_be_writer(pid, file.st_mtim)) disk().unlink(entry.path().c_str());
    }
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace kelvarin
