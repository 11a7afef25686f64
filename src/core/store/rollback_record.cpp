#include "core/store/rollback_record.h"

#include "core/files/disk.h"
#include "core/files/file_io.h"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace kelvarin {
namespace {

constexpr std::string_view kMagic = "kelvarin-rollback 1\n";

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

std::optional<std::string> unhex(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc() || end != text.data() + i + 2) return std::nullopt;
        out.push_back(static_cast<char>(value));
    }
    return out;
}

// Reads the line "<name> <value>\n" at the front of `text` and drops it.
std::optional<std::string_view> field(std::string_view& text, std::string_view name) {
    const auto eol = text.find('\n');
    if (eol == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, eol);
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ' ') return std::nullopt;
    text.remove_prefix(eol + 1);
    return line.substr(name.size() + 1);
}

std::optional<std::uint64_t> number(std::optional<std::string_view> text, int base = 10) {
    if (!text || text->empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value, base);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// Writes all of `bytes` at `offset`; 0 or the error number (EIO for a write
// that makes no progress).
int pwrite_all(int fd, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = disk().pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return 0;
}

// Reads exactly `length` bytes at `offset`; 0 or the error number (EIO when
// the file ends first).
int pread_exact(int fd, char* out, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t n = disk().pread(fd, out, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        out += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return 0;
}

// Writes the old bytes back and cuts the file to its old length; 0 or errno.
int put_back(int fd, const RollbackRecord& record) {
    if (const int err = pwrite_all(fd, record.old_bytes, record.offset)) return err;
    if (disk().ftruncate(fd, static_cast<off_t>(record.old_length)) != 0) return errno;
    if (disk().fdatasync(fd) != 0) return errno;
    return 0;
}

// Removes the record and makes its removal durable; 0 or errno. A removal
// that is not durable could come back after a power cut and undo the write.
int drop_record(const std::string& file) {
    if (disk().unlink(rollback_path(file).c_str()) != 0 && errno != ENOENT) return errno;
    return sync_folder_of(file);
}

}  // namespace

std::string RollbackRecord::text() const {
    std::string out(kMagic);
    out += "device " + std::to_string(device) + "\n";
    out += "inode " + std::to_string(inode) + "\n";
    out += "old-length " + std::to_string(old_length) + "\n";
    out += "offset " + std::to_string(offset) + "\n";
    out += "new-length " + std::to_string(new_length) + "\n";
    out += "old-bytes " + hex(old_bytes) + "\n";
    char check[17];
    const auto [end, ec] = std::to_chars(check, check + 16, fnv1a(out), 16);
    out += "check " + std::string(check, end) + "\n";
    return out;
}

std::optional<RollbackRecord> RollbackRecord::parse(std::string_view text) {
    const std::string_view whole = text;
    if (!text.starts_with(kMagic)) return std::nullopt;
    text.remove_prefix(kMagic.size());
    RollbackRecord r;
    const auto device = number(field(text, "device"));
    const auto inode = number(field(text, "inode"));
    const auto old_length = number(field(text, "old-length"));
    const auto offset = number(field(text, "offset"));
    const auto new_length = number(field(text, "new-length"));
    const auto old_hex = field(text, "old-bytes");
    const std::size_t checked = whole.size() - text.size();
    const auto check = number(field(text, "check"), 16);
    if (!device || !inode || !old_length || !offset || !new_length || !old_hex || !check || !text.empty())
        return std::nullopt;
    if (*check != fnv1a(whole.substr(0, checked))) return std::nullopt;
    const auto old_bytes = unhex(*old_hex);
    if (!old_bytes || *offset > *old_length || *old_length - *offset != old_bytes->size()) return std::nullopt;
    r.device = *device;
    r.inode = *inode;
    r.old_length = *old_length;
    r.offset = *offset;
    r.new_length = *new_length;
    r.old_bytes = *old_bytes;
    return r;
}

std::string rollback_path(const std::string& file) { return file + ".rollback"; }

namespace {

// The folder that holds `file`, for messages.
std::string folder_of(const std::string& file) {
    const auto slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

}  // namespace

// Durability rules 4 and 9.
RollbackOutcome restore_from_rollback(const std::string& file) {
    const std::string record_path = rollback_path(file);
    if (!path_exists(record_path)) return RollbackOutcome::None;
    const PaddedBytes bytes = read_file(record_path);
    const auto record = RollbackRecord::parse(bytes.view());
    if (!record) return RollbackOutcome::Unmatched;
    FdGuard log{disk().open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (log.fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == EISDIR) return RollbackOutcome::Unmatched;
        throw FileError(FileError::Op::Write, file, errno);
    }
    struct stat st {};
    if (::fstat(log.fd, &st) != 0) throw FileError(FileError::Op::Read, file, errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // An append only ever grows the file from the old length towards the new.
    if (!S_ISREG(st.st_mode) || st.st_dev != record->device || st.st_ino != record->inode ||
        size < std::min(record->old_length, record->new_length) ||
        size > std::max(record->old_length, record->new_length))
        return RollbackOutcome::Unmatched;
    if (const int err = put_back(log.fd, *record)) throw FileError(FileError::Op::Write, file, err);
    if (const int err = drop_record(file)) throw FileError(FileError::Op::Write, record_path, err);
    return RollbackOutcome::Restored;
}

std::string set_aside_rollback_record(const std::string& file) {
    const std::string record_path = rollback_path(file);
    const std::string aside = record_path + ".stale-" + std::to_string(::time(nullptr));
    // Never over another set-aside record.
    std::string target = aside;
    for (int n = 2; path_exists(target); ++n) target = aside + "-" + std::to_string(n);
    if (disk().rename(record_path.c_str(), target.c_str()) != 0) throw FileError(FileError::Op::Write, record_path, errno);
    sync_parent_folder(file);
    return target;
}

struct stat overwrite_end_guarded(int fd, const std::string& file, const struct stat& st, std::uint64_t offset,
                                  std::string_view bytes) {
    RollbackRecord record;
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.old_length = static_cast<std::uint64_t>(st.st_size);
    record.offset = offset;
    record.new_length = offset + bytes.size();
    record.old_bytes.resize(record.old_length - offset);
    if (const int err = pread_exact(fd, record.old_bytes.data(), record.old_bytes.size(), offset))
        throw FileError(FileError::Op::Read, file, err);
    // Durability rule 3. The record is on disk (file and folder synced)
    // before the file changes; one that might not be is taken away again,
    // and nothing is written.
    try {
        AtomicFile guard(rollback_path(file));
        guard.write(record.text());
        guard.commit();
    } catch (const FileError& e) {
        if (path_exists(rollback_path(file))) drop_record(file);
        // Nothing of the file was written: a plain failed save, whatever
        // step of the record failed.
        throw FileError(e);
    }

    struct stat after {};
    int err = pwrite_all(fd, bytes, offset);
    if (!err && record.new_length < record.old_length && disk().ftruncate(fd, static_cast<off_t>(record.new_length)) != 0)
        err = errno;
    if (!err && disk().fdatasync(fd) != 0) err = errno;
    if (!err && ::fstat(fd, &after) != 0) err = errno;
    // Only once the record is gone may the write count as done: a record
    // left behind would undo it. A failure up to the removal puts the old
    // bytes back and keeps nothing of this attempt for the next (durability
    // rules 7 and 8).
    if (!err && disk().unlink(rollback_path(file).c_str()) != 0 && errno != ENOENT) err = errno;
    if (err) {
        if (put_back(fd, record) == 0) drop_record(file);
        throw FileError(FileError::Op::Write, file, err);
    }
    // The record is gone but its removal not known to be on disk: a power
    // cut may bring it back, and it would undo the new bytes whole, so the
    // file is the old log or the new one, never torn. Putting the bytes back
    // now could tear it (the removal may be on disk already). The new bytes
    // stay, unconfirmed: the answer is pending (durability rule 7).
    if (const int sync_error = sync_folder_of(file))
        throw NotDurableError(FileError::Op::Write, folder_of(file), sync_error);
    return after;
}

}  // namespace kelvarin
