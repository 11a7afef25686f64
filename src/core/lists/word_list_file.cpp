/*
 * Loads a word list and turns it into a ParsedList: one JSON record per usable word, plus the
 * positions of the entries passed over. read_word_list_file checks the path and extension and
 * reads the bytes; JSON goes to json_list, while tables are decoded to UTF-8 and handed to
 * parse_table. That feeds libcsv line by line, and the callbacks fill a TableReader, which settles
 * the columns on the first row with content. Input that cannot be used ends in refuse(), which
 * throws ListError, and so does a list without a single usable word.
 */
#include "core/lists/word_list_file.h"

#include "core/files/file_io.h"
#include "core/json/json.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <csv.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <span>
#include <tuple>

namespace kelvarin {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
// The ideographic space: Japanese keyboards type it between words.
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

std::string utf8(const QString& text) { return text.toStdString(); }

[[noreturn]] void refuse(const QString& reason) { throw ListError(utf8(reason)); }

// NUL is valid UTF-8 and needs its own test. It also catches UTF-16 text without a BOM, where "a"
// is stored as 61 00.
bool clean_utf8(std::string_view bytes) {
    return simdjson::validate_utf8(bytes.data(), bytes.size()) && bytes.find('\0') == std::string_view::npos;
}

// QStringDecoder in Qt 6.4 replaces a stray byte of UTF-16 and lets an
// unpaired surrogate through without reporting an error, so UTF-16 is
// checked here: whole code units, every surrogate paired, no NUL.
std::optional<QString> decode_utf16(std::string_view bytes, QStringConverter::Encoding encoding) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    // The caller has already cut off the BOM. Stateless, because these bytes are the whole text
    // and nothing follows to complete a sequence.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull()) return std::nullopt;
        // A proper pair is stepped over as a whole, so a surrogate that reaches the check below
        // stands alone: D83D DE00 passes, D83D followed by "a" is refused.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) return std::nullopt;
    }
    return text;
}

// CP932 through ICU (Debian's Qt is built with it). "windows-31j" names the
// Windows code page with its NEC and IBM extensions (①, 髙, 﨑 …). Stateless,
// so a lead byte cut off at the end of the file is an error too.
std::optional<QString> decode_cp932(std::string_view bytes) {
    QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
    // Without an available converter for this name the bytes count as undecodable, just like
    // malformed text.
    if (!decoder.isValid()) return std::nullopt;
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError() || text.contains(QChar(u'\0'))) return std::nullopt;
    return text;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Each loop takes ASCII blanks one byte at a time and the ideographic space as a whole three-byte
// unit, in any mixture. The result is a view into the caller's bytes and lives only as long as
// they do.
std::string_view trimmed(std::string_view s) {
    for (;;) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
            s.remove_prefix(1);
        else if (starts_with(s, kIdeographicSpace))
            s.remove_prefix(kIdeographicSpace.size());
        else
            break;
    }
    for (;;) {
        if (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
            s.remove_suffix(1);
        else if (s.size() >= kIdeographicSpace.size() && s.substr(s.size() - kIdeographicSpace.size()) == kIdeographicSpace)
            s.remove_suffix(kIdeographicSpace.size());
        else
            break;
    }
    return s;
}

constexpr std::size_t kColumns = 5;
constexpr int kAbsent = -1;

struct ColumnName {
    std::string_view english;
    std::string_view japanese;
};
// The order must match the values of Column, because column_label and column_named convert between
// index and Column by a plain cast.
constexpr std::array<ColumnName, kColumns> kColumnNames{{
    {"word", "単語"},
    {"meaning", "意味"},
    {"derivatives", "派生語"},
    {"example", "例文"},
    {"rank", "番号"},
}};

QString column_label(Column column) {
    const ColumnName& name = kColumnNames[static_cast<std::size_t>(column)];
    return QStringLiteral("%1（%2）").arg(QString::fromUtf8(name.japanese.data(), static_cast<qsizetype>(name.japanese.size())),
                                           QString::fromLatin1(name.english.data(), static_cast<qsizetype>(name.english.size())));
}

// Japanese names must match exactly, English ones regardless of ASCII case, so " WORD " is the
// word column.
std::optional<Column> column_named(std::string_view cell) {
    const std::string_view name = trimmed(cell);
    for (std::size_t i = 0; i < kColumns; ++i) {
        const ColumnName& known = kColumnNames[i];
        if (name == known.japanese) return static_cast<Column>(i);
        // The lengths must agree before std::equal runs, since it reads as many characters of the
        // known name as the cell has.
        if (name.size() == known.english.size() &&
            std::equal(name.begin(), name.end(), known.english.begin(),
                       [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; }))
            return static_cast<Column>(i);
    }
    return std::nullopt;
}

// Splits a derivatives cell on "," ";" "、" "・", trims each part and drops
// the empty ones.
json::Value split_derivatives(std::string_view cell) {
    static constexpr std::array<std::string_view, 4> kSeparators{",", ";", "、", "・"};
    json::Value parts = json::Value::array();
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
        const std::string_view part = trimmed(cell.substr(start, end - start));
        if (!part.empty()) parts.push_back(json::Value::string(std::string(part)));
    };
    // Going byte by byte cannot match inside another character: a UTF-8 lead byte never equals a
    // continuation byte. For "a, b;;c" the parts are "a", "b", an empty one that is dropped, and
    // "c".
    for (std::size_t i = 0; i < cell.size();) {
        std::size_t matched = 0;
        for (const std::string_view sep : kSeparators)
            if (cell.compare(i, sep.size(), sep) == 0) matched = sep.size();
        if (matched) {
            flush(i);
            i += matched;
            start = i;
        } else {
            ++i;
        }
    }
    // The last part has no separator behind it to trigger the flush.
    flush(cell.size());
    return parts;
}

// An empty cell takes the word's position in the list. "007" becomes the integer 7, while "A1"
// stays a string.
json::Value rank_value(std::string_view cell, long long position) {
    if (cell.empty()) return json::Value::integer(position);
    long long n = 0;
    const bool digits = std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Eighteen digits always fit in long long, so from_chars cannot overflow here; longer runs of
    // digits are kept as strings.
    if (digits && cell.size() <= 18) {
        std::from_chars(cell.data(), cell.data() + cell.size(), n);
        return json::Value::integer(n);
    }
    return json::Value::string(std::string(cell));  // shown as written, like any rank that is not a number
}

// Collects libcsv's fields and rows, and knows the line each row began on:
// the text is fed one line at a time.
class TableReader {
public:
    void begin_line(long long line, bool blank) {
        line_ = line;
        if (!in_row_ && !blank) {
            in_row_ = true;
            row_line_ = line;
        }
    }
    // The cells' strings are kept from row to row, so their memory is too.
    void add_field(const char* data, std::size_t size) {
        if (count_ < cells_.size())
            cells_[count_].assign(data, size);
        else
            cells_.emplace_back(data, size);
        // Only the first count_ entries belong to the current row; those behind them are left over
        // from a wider earlier row.
        ++count_;
    }
    void end_row() {
        // libcsv also ends a row at a lone carriage return, so a second row can end within the
        // same fed line after in_row_ was cleared. It takes the current line number.
        const long long line = in_row_ ? row_line_ : line_;
        in_row_ = false;
        const std::span<const std::string> cells(cells_.data(), count_);
        // Resetting the count leaves the strings alone, so the span stays usable until the next
        // add_field().
        count_ = 0;
        // Rows with nothing but blank cells disappear without being reported as skipped, and they
        // do not use up the chance to be the header.
        if (std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return trimmed(c).empty(); })) return;
        if (!columns_known_) {
            // Only the first row with content is tried as a header. If it is not one, it goes on
            // to add_row() as a word, with the default columns.
            columns_known_ = true;
            if (read_header(cells)) return;
        }
        add_row(cells, line);
    }
    bool in_row() const { return in_row_; }
    long long row_line() const { return row_line_; }
    ParsedList take() { return std::move(result_); }

private:
    // Whether `cells` is a header row; throws ListError for an unusable one.
    bool read_header(std::span<const std::string> cells) {
        std::array<int, kColumns> found;
        found.fill(kAbsent);
        int distinct = 0;
        std::optional<Column> twice;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::optional<Column> column = column_named(cells[i]);
            if (!column) continue;
            int& slot = found[static_cast<std::size_t>(*column)];
            if (slot == kAbsent) {
                slot = static_cast<int>(i);
                ++distinct;
            } else if (!twice) {
                twice = column;
            }
        }
        // One name alone is no header: "word,単語" is the word "word" and its meaning.
        if (distinct < 2) return false;
        // Checked after the count of distinct names, so "word,word" is read as data, while
        // "word,meaning,word" is refused.
        if (twice) refuse(QStringLiteral("見出し行に%1の列が 2 つあります。").arg(column_label(*twice)));
        for (const Column needed : {Column::Word, Column::Meaning})
            if (found[static_cast<std::size_t>(needed)] == kAbsent)
                refuse(QStringLiteral("見出し行に%1の列がありません。").arg(column_label(needed)));
        // Replaces the default layout only once the header has been accepted. Columns with unknown
        // names have no slot here and are ignored.
        columns_ = found;
        return true;
    }

    std::string_view cell(std::span<const std::string> cells, Column column) const {
        const int index = columns_[static_cast<std::size_t>(column)];
        // A column the header lacks and a row shorter than the header both read as an empty cell.
        if (index == kAbsent || static_cast<std::size_t>(index) >= cells.size()) return {};
        return trimmed(cells[static_cast<std::size_t>(index)]);
    }

    void add_row(std::span<const std::string> cells, long long line) {
        const std::string_view word = cell(cells, Column::Word);
        const std::string_view meaning = cell(cells, Column::Meaning);
        if (word.empty() || meaning.empty()) {
            // The row's starting line is kept for skipped_notice().
            result_.skipped.push_back(line);
            return;
        }
        // Counts kept words, not lines, so default ranks have no gaps: if the second of three rows
        // is skipped, the third gets rank 2.
        const auto position = static_cast<long long>(result_.words.size()) + 1;
        json::Value record = json::Value::object();
        record.set("word", json::Value::string(std::string(word)));
        record.set("meaning", json::Value::string(std::string(meaning)));
        record.set("derivatives", split_derivatives(cell(cells, Column::Derivatives)));
        record.set("example", json::Value::string(std::string(cell(cells, Column::Example))));
        record.set("rank", rank_value(cell(cells, Column::Rank), position));
        result_.words.push_back(std::move(record));
    }

    // Without a header: word, meaning, example.
    std::array<int, kColumns> columns_{0, 1, kAbsent, 2, kAbsent};
    bool columns_known_ = false;
    std::vector<std::string> cells_;
    std::size_t count_ = 0;
    long long line_ = 1;
    long long row_line_ = 1;
    bool in_row_ = false;
    ParsedList result_;
};

// libcsv hands back the pointer given to csv_parse and csv_fini, which must therefore be the
// TableReader.
void on_field(void* data, std::size_t size, void* reader) {
    static_cast<TableReader*>(reader)->add_field(static_cast<const char*>(data), size);
}
void on_row(int, void* reader) { static_cast<TableReader*>(reader)->end_row(); }

// Owns libcsv's internal buffer and frees it on every way out, including a thrown ListError.
// Copying is disabled because two copies would free the same buffer.
struct CsvParser {
    csv_parser parser{};
    CsvParser(unsigned char options) {
        if (csv_init(&parser, options) != 0) throw std::bad_alloc();
    }
    ~CsvParser() { csv_free(&parser); }
    CsvParser(const CsvParser&) = delete;
    CsvParser& operator=(const CsvParser&) = delete;
};

// libcsv's default test treats tabs as blanks as well; in tab-separated text only the space may
// count as padding.
int is_space_only(unsigned char c) { return c == ' '; }

QString no_words_reason() {
    return QStringLiteral("学習できる行がありません（単語と意味がそろった行が 1 つもありません）。");
}

}  // namespace

// Looks only at the part after the last dot, in any letter case: "words.v2.CSV" is Csv. The
// content is not examined.
std::optional<ListFormat> list_format_of(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("json")) return ListFormat::Json;
    if (suffix == QLatin1String("csv")) return ListFormat::Csv;
    if (suffix == QLatin1String("tsv") || suffix == QLatin1String("txt")) return ListFormat::Tsv;
    return std::nullopt;
}

QString encoding_name(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf8Bom: return QStringLiteral("UTF-8（BOM 付き）");
    case TextEncoding::Utf16LE: return QStringLiteral("UTF-16 LE（BOM 付き）");
    case TextEncoding::Utf16BE: return QStringLiteral("UTF-16 BE（BOM 付き）");
    case TextEncoding::ShiftJis: return QStringLiteral("Shift_JIS（CP932）");
    }
    return {};
}

// A BOM settles the encoding, and text that then fails to decode is refused rather than tried as
// something else.
DecodedText decode_list_text(std::string_view bytes) {
    if (bytes.empty()) refuse(QStringLiteral("ファイルが空です。"));
    // Ends in refuse() and so never returns, which is why the code after a call can use the
    // decoded text without another check.
    auto wrong_bom = [](TextEncoding encoding) {
        refuse(QStringLiteral("文字コードを判定できませんでした。%1 の BOM で始まっていますが、%1 として正しく読めません。")
                   .arg(encoding_name(encoding)));
    };
    if (starts_with(bytes, kUtf8Bom)) {
        const std::string_view text = bytes.substr(kUtf8Bom.size());
        if (!clean_utf8(text)) wrong_bom(TextEncoding::Utf8Bom);
        return {std::string(text), TextEncoding::Utf8Bom};
    }
    for (const auto& [bom, encoding, qt] :
         {std::tuple{kUtf16LeBom, TextEncoding::Utf16LE, QStringConverter::Utf16LE},
          std::tuple{kUtf16BeBom, TextEncoding::Utf16BE, QStringConverter::Utf16BE}}) {
        if (!starts_with(bytes, bom)) continue;
        const std::optional<QString> text = decode_utf16(bytes.substr(bom.size()), qt);
        if (!text) wrong_bom(encoding);
        return {text->toStdString(), encoding};
    }
    // UTF-8 has to be tried before CP932: its multi-byte sequences often also form valid CP932
    // characters and would decode to garbage, while Japanese CP932 text is rarely valid UTF-8.
    if (clean_utf8(bytes)) return {std::string(bytes), TextEncoding::Utf8};
    if (const std::optional<QString> text = decode_cp932(bytes)) return {text->toStdString(), TextEncoding::ShiftJis};
    refuse(QStringLiteral("文字コードを判定できませんでした。試した文字コード: %1、%2（BOM がないため UTF-16 は試していません）。"
                          "どちらとしても正しく読めません。")
               .arg(encoding_name(TextEncoding::Utf8), encoding_name(TextEncoding::ShiftJis)));
}

ParsedList parse_table(std::string_view text, char delimiter) {
    // Lenient inside the text: a stray quote in a cell is kept as written.
    CsvParser csv(0);
    csv_set_delim(&csv.parser, static_cast<unsigned char>(delimiter));
    if (delimiter == '\t') csv_set_space_func(&csv.parser, is_space_only);
    TableReader reader;
    long long line = 1;
    for (std::size_t start = 0; start < text.size(); ++line) {
        const std::size_t newline = text.find('\n', start);
        // The newline stays with its chunk, so libcsv sees the row end while the reader still
        // holds that line's number.
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        const std::string_view chunk = text.substr(start, end - start);
        reader.begin_line(line, chunk.find_first_not_of("\r\n") == std::string_view::npos);
        if (csv_parse(&csv.parser, chunk.data(), chunk.size(), on_field, on_row, &reader) != chunk.size())
            throw std::bad_alloc();  // libcsv stops early only when it cannot grow its buffer
        start = end;
    }
    // A quote still open at the end would have swallowed every row after
    // it: strict at the end alone, that is an error.
    csv_set_opts(&csv.parser, CSV_STRICT | CSV_STRICT_FINI);
    // csv_fini also delivers a last row that has no newline, through the same callbacks, so take()
    // must come after it.
    if (csv_fini(&csv.parser, on_field, on_row, &reader) != 0)
        refuse(QStringLiteral("%1 行目から始まる引用符（\"）が閉じられていません。").arg(reader.row_line()));
    ParsedList list = reader.take();
    if (list.words.empty()) refuse(no_words_reason());
    return list;
}

namespace {

ParsedList json_list(const char* data, std::size_t size, std::size_t capacity) {
    json::Value array;
    try {
        array = json::parse_padded(data, size, capacity);
    } catch (const json::ParseError& e) {
        // The parser's own message is placed inside the list's message, so callers see a ListError
        // here too.
        refuse(QStringLiteral("JSON として読めません（%1）。").arg(QString::fromUtf8(e.what())));
    }
    if (!array.is_array()) refuse(QStringLiteral("単語の配列ではありません。"));
    ParsedList list;
    long long position = 0;
    for (json::Value& record : array.items()) {
        // Counted from 1 over all elements, the skipped ones included, so the number reported is
        // the element's place in the file's array.
        ++position;
        const json::Value* word = record.find("word");
        const json::Value* meaning = record.find("meaning");
        if (!record.is_object() || !word || !word->is_string() || trimmed(word->text()).empty() || !meaning ||
            !meaning->is_string() || trimmed(meaning->text()).empty()) {
            list.skipped.push_back(position);
            continue;
        }
        // The record moves over whole, so extra keys, their order and exact digits survive. The
        // word and meaning pointers must not be used after this.
        list.words.push_back(std::move(record));
    }
    if (list.words.empty()) refuse(no_words_reason());
    return list;
}

}  // namespace

ParsedList parse_json_list(std::string_view text) {
    std::string padded(text);
    // Extends the copy by the bytes the parser may read past the end; the size passed on stays
    // that of the text alone.
    padded.resize(text.size() + json::PARSE_PADDING);
    return json_list(padded.data(), text.size(), padded.size());
}

ParsedList read_word_list_file(const QString& path) {
    const std::string file = path.toStdString();
    if (!path_exists(file)) refuse(QStringLiteral("ファイルが見つかりません。"));
    if (is_directory(file)) refuse(QStringLiteral("フォルダーです。単語リストのファイルを選んでください。"));
    // The extension is judged before anything is read, so a file of another type is refused
    // without being loaded.
    const std::optional<ListFormat> format = list_format_of(path);
    if (!format)
        refuse(QStringLiteral("対応していない形式です。.csv、.tsv、.txt（タブ区切り）、.json のファイルを選んでください。"));
    PaddedBytes bytes;
    try {
        // The padding is requested for every format, though only the JSON parser reads into it.
        bytes = read_file(file, json::PARSE_PADDING, MAX_LIST_FILE_BYTES);
    } catch (const FileError& e) {
        refuse(QString::fromStdString(e.reason()));
    }
    if (*format == ListFormat::Json) {
        // JSON bypasses decode_list_text and its empty check, so the check is repeated here. It
        // also gets no re-encoding: such a file has to be UTF-8 without a BOM.
        if (bytes.size == 0) refuse(QStringLiteral("ファイルが空です。"));
        return json_list(bytes.data(), bytes.size, bytes.capacity());
    }
    const DecodedText text = decode_list_text(bytes.view());
    return parse_table(text.utf8, *format == ListFormat::Csv ? ',' : '\t');
}

QString skipped_notice(const ParsedList& list, ListFormat format) {
    if (list.skipped.empty()) return {};
    constexpr std::size_t kListed = 10;
    QStringList listed;
    for (std::size_t i = 0; i < list.skipped.size() && i < kListed; ++i) listed << QString::number(list.skipped[i]);
    const bool json = format == ListFormat::Json;
    QString where = listed.join(QStringLiteral(", ")) + (json ? QStringLiteral(" 番目") : QStringLiteral(" 行目"));
    // With 13 skipped entries the first ten are listed and the remaining 3 are given as a count.
    if (list.skipped.size() > kListed)
        where += (json ? QStringLiteral("ほか %1 件") : QStringLiteral("ほか %1 行")).arg(list.skipped.size() - kListed);
    const auto count = static_cast<qsizetype>(list.skipped.size());
    // Each arg() fills the lowest-numbered marker left, so the count must come before the list of
    // places.
    if (json) return QStringLiteral("%1 件の単語を読み飛ばしました（単語か意味がありません: %2）。").arg(count).arg(where);
    return QStringLiteral("%1 行を読み飛ばしました（単語か意味が空です: %2）。").arg(count).arg(where);
}

}  // namespace kelvarin
