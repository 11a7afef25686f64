#pragma once
// The memory model's parameters fitted to the learner, kept in a small
// derived file beside the results log (memory_parameters_file()): the
// weights and their model version, whether they were fitted or the
// defaults kept, the log's length in entries and the held-out log loss
// they were chosen on. The results log stays the only record of answers:
// the file is rebuilt from it when missing, damaged or stale, and is safe
// to delete. Writing it never fails a save: a failed write is a warning on
// the process log.

#include "core/memory/fsrs_parameters.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

inline constexpr long long PARAMETERS_FILE_FORMAT = 1;

struct ParametersRecord {
    FsrsParameters parameters;
    bool fitted = false;           // false: the parameters in use were kept
    std::size_t log_entries = 0;   // the log's entries when chosen
    double held_out_loss = 0;      // theirs, on the newest answers

    friend bool operator==(const ParametersRecord&, const ParametersRecord&) = default;
};

std::string parameters_file_text(const ParametersRecord& record);
// The record of `text`, or nothing for text that is not one: not JSON,
// another format version, another model version, or weights that the
// version's bounds refuse.
std::optional<ParametersRecord> parse_parameters_file(std::string_view text);

// The file's record; nothing for a missing file, or (with a warning) one
// that is damaged or not a regular file. Never throws.
std::optional<ParametersRecord> read_parameters_file(const std::string& path) noexcept;
// Writes it durably (durability rule 2); false, with a warning, when that
// fails. Never throws.
bool write_parameters_file(const std::string& path, const ParametersRecord& record) noexcept;

// A log needs this many entries before a fit is tried at all.
inline constexpr std::size_t REFIT_MIN_ENTRIES = 500;
// Whether the parameters are to be chosen again for a log of `entries`:
// no record, a log shorter than the record's (another log), or one grown by
// a fifth and by REFIT_MIN_ENTRIES since.
bool refit_due(const std::optional<ParametersRecord>& record, std::size_t entries);

}  // namespace kelvarin
