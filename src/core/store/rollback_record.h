#pragma once
// Guards an overwrite of the end of a file in place, as a rollback journal
// does: before the file is touched, its old length and the bytes about to be
// overwritten are stored durably beside it; once the new bytes are synced the
// record goes. Whoever finds a record puts the file back first, so a crash or
// a power cut at any moment leaves the old file or the new one, never a mix.
// The order of its syncs is durability rule 3 (durability.h), the undo rules 4
// and 5.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace kelvarin {

struct RollbackRecord {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t old_length = 0;  // the file's length before the write
    std::uint64_t offset = 0;      // where the overwrite starts
    std::uint64_t new_length = 0;  // the length the write leaves
    std::string old_bytes;         // what stood from `offset` to `old_length`

    // The record as stored: a few "name value" lines and a check sum of them.
    std::string text() const;
    // The record in `text`, or nullopt when it is damaged in any way.
    static std::optional<RollbackRecord> parse(std::string_view text);
};

// Where the record of `file` is kept.
std::string rollback_path(const std::string& file);

// What a rollback record beside a file says.
enum class RollbackOutcome {
    None,       // there is no record
    Restored,   // the file was put back as the record says, and the record removed
    Unmatched,  // the record is damaged, or names another file or a length the
                // file cannot have been cut to: the file is left alone
};

// Puts `file` back as its rollback record says, if there is one that belongs
// to the file as it is now (same device and inode, a length between the old
// and the new one) and is intact, and removes the record. Throws FileError
// when the record or the file cannot be read or written.
RollbackOutcome restore_from_rollback(const std::string& file);

// Moves an unmatched record out of the way, beside the file, as
// "<record>.stale-<time>", durably. Returns its new path. Throws FileError.
std::string set_aside_rollback_record(const std::string& file);

// Overwrites `file` (open for writing as `fd`, whose state is `st`) from
// `offset` to its end with `bytes`, guarded by a rollback record. Returns the
// file's new state. On failure the file is put back (or, if even that fails,
// the record stays for the next reader) and FileError (Write) is thrown.
struct stat overwrite_end_guarded(int fd, const std::string& file, const struct stat& st, std::uint64_t offset,
                                  std::string_view bytes);

}  // namespace kelvarin
