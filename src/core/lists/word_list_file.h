#pragma once
// Word lists the learner brings: JSON in the bundled list's format, or a
// table saved by a spreadsheet (CSV, TSV) in UTF-8, UTF-16 with a byte-order
// mark, or Shift_JIS as Japanese Windows writes it (CP932). Reading decides
// everything by what the bytes are, never by a guess: a file that decodes
// cleanly in none of those encodings is refused with the encodings tried.

#include "core/lists/word_record.h"

#include <QString>

#include <cstdint>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The largest word-list file read: far above any real list (the bundled
// 2,000 words take under 1 MiB), and a bound on what a start can be asked
// to hold in memory.
inline constexpr std::uint64_t MAX_LIST_FILE_BYTES = 64ull << 20;

enum class ListFormat { Json, Csv, Tsv };

// The format by the file's extension, in any case: .json, .csv, .tsv, and
// .txt read as TSV (a spreadsheet's "Unicode text" is tab-separated).
// Nothing for any other extension.
std::optional<ListFormat> list_format_of(const QString& path);

// Why a list cannot be studied, in words for the learner (UTF-8).
class ListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, ShiftJis };

// The encoding's name as the learner sees it ("Shift_JIS（CP932）").
QString encoding_name(TextEncoding encoding);

struct DecodedText {
    std::string utf8;  // without the byte-order mark
    TextEncoding encoding = TextEncoding::Utf8;
};

// The file's text: by its byte-order mark (UTF-8, UTF-16 LE/BE) when it has
// one; else strict UTF-8; else CP932. A NUL character makes a file binary,
// whatever decodes it. Throws ListError for an empty file and for bytes
// that none of the encodings tried decodes cleanly.
DecodedText decode_list_text(std::string_view bytes);

// The columns a header row may name, in the order a word record keeps them.
enum class Column { Word, Meaning, Derivatives, Example, Rank };

// What reading a list kept and what it left out.
struct ParsedList {
    WordList words;
    // The rows (by line, from 1) or JSON records (by position, from 1) left
    // out for lack of a word or a meaning.
    std::vector<long long> skipped;
};

// The rows of a CSV (delimiter ',') or TSV ('\t') text as word records with
// the bundled records' keys in their order: word, meaning, derivatives (the
// cell split on "," ";" "、" "・"), example, rank (the cell as a whole number,
// its text when it is not one, the word's position in the list when empty).
// A first row that names two different columns is a header; without one the
// columns are word, meaning, example. Rows whose cells are all empty are
// passed over; rows without a word or a meaning are skipped and counted.
// Throws ListError for a header without a word or meaning column (or with
// a column twice), a quote never closed, and a text without a usable row.
ParsedList parse_table(std::string_view utf8, char delimiter);

// A word list in the bundled format, as the bundled list is read, that must
// hold at least one record with a word and a meaning; records without them
// are skipped and counted. Throws ListError.
ParsedList parse_json_list(std::string_view utf8);

// Reads the list at `path` whole by its format. Throws ListError for a
// missing file, a folder, an unknown extension, an unreadable, empty or
// undecodable file and a list without words.
ParsedList read_word_list_file(const QString& path);

// "3 行を読み飛ばしました…" for a table (lines), or the same by position for a
// JSON list; empty when nothing was skipped. At most ten are listed.
QString skipped_notice(const ParsedList& list, ListFormat format);

}  // namespace kelvarin
