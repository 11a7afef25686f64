// Opening a list of one's own: the same 100,000 rows as a CSV (UTF-8, and
// Shift_JIS as a spreadsheet on Japanese Windows saves it) and as a list in
// the bundled format, each read the way the program reads it, alternating
// in one run. The JSON floor is what load_words() does with the bundled
// list: the whole file read and parsed into records.

#include "bench_table.h"
#include "measure.h"

#include "core/files/file_io.h"
#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/lists/word_list_file.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvarin::bench {
namespace {

double elapsed_ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Rows like a learner's: a headword, a Japanese meaning, zero to three
// derivatives, an example with a comma in one row of three (so quoted).
struct Rows {
    std::string csv = "番号,単語,意味,派生語,例文\r\n";
    std::string json;
};

Rows make_rows(int count) {
    Rows rows;
    json::Value list = json::Value::array();
    for (int i = 1; i <= count; ++i) {
        const std::string word = "word" + std::to_string(i);
        const std::string meaning = "意味" + std::to_string(i) + "（名詞）、～する";
        std::vector<std::string> derivatives;
        for (int d = 0; d < i % 4; ++d) derivatives.push_back(word + "ing" + std::to_string(d));
        const std::string example = i % 3 == 0 ? "When we " + word + ", we learn it well." : "We " + word + " every day.";
        std::string cell;
        json::Value parts = json::Value::array();
        for (const std::string& d : derivatives) {
            cell += (cell.empty() ? "" : "・") + d;
            parts.push_back(json::Value::string(d));
        }
        const bool quote = example.find(',') != std::string::npos;
        rows.csv += std::to_string(i) + "," + word + "," + meaning + "," + cell + "," +
                    (quote ? "\"" + example + "\"" : example) + "\r\n";
        json::Value record = json::Value::object();
        record.set("word", json::Value::string(word));
        record.set("meaning", json::Value::string(meaning));
        record.set("derivatives", std::move(parts));
        record.set("example", json::Value::string(example));
        record.set("rank", json::Value::integer(i));
        list.push_back(std::move(record));
    }
    rows.json = json::to_layout_text(list);
    return rows;
}

}  // namespace

int print_list_table() {
    constexpr int kRows = 100'000;
    constexpr int kRepetitions = 11;
    QTemporaryDir dir(QDir::currentPath() + "/bench-lists-XXXXXX");
    const Rows rows = make_rows(kRows);
    const QString csv = dir.filePath("list.csv"), sjis = dir.filePath("sjis.csv"), json = dir.filePath("list.json");
    write_file_atomically(csv.toStdString(), rows.csv);
    write_file_atomically(json.toStdString(), rows.json);
    // U+FF5E, not the wave dash: CP932 writes 〜 as 0x8160, which reads back as U+FF5E.
    QStringEncoder to_cp932("windows-31j");
    const QByteArray cp932 = to_cp932.encode(QString::fromStdString(rows.csv));
    if (to_cp932.hasError()) std::abort();
    write_file_atomically(sjis.toStdString(), cp932.toStdString());

    std::vector<double> json_ms, csv_ms, sjis_ms;
    for (int r = 0; r < kRepetitions; ++r) {
        auto start = Clock::now();
        {
            const PaddedBytes bytes = read_file(json.toStdString(), json::PARSE_PADDING);
            const json::Value list = json::parse_padded(bytes.data(), bytes.size, bytes.capacity());
            if (list.items().size() != kRows) std::abort();
        }
        json_ms.push_back(elapsed_ms(start));
        start = Clock::now();
        if (read_word_list_file(csv).words.size() != kRows) std::abort();
        csv_ms.push_back(elapsed_ms(start));
        start = Clock::now();
        if (read_word_list_file(sjis).words.size() != kRows) std::abort();
        sjis_ms.push_back(elapsed_ms(start));
    }
    std::printf("| %d rows, read into records (median of %d) | file (MB) | ms | / bundled-format JSON |\n|---|---:|---:|---:|\n",
                kRows, kRepetitions);
    const double floor = median(json_ms);
    std::printf("| bundled-format JSON, as load_words() reads it | %.1f | %.1f | 1.00 |\n", rows.json.size() / 1e6, floor);
    std::printf("| CSV, UTF-8 | %.1f | %.1f | %.2f |\n", rows.csv.size() / 1e6, median(csv_ms),
                median(csv_ms) / floor);
    std::printf("| CSV, Shift_JIS (CP932) | %.1f | %.1f | %.2f |\n", cp932.size() / 1e6, median(sjis_ms),
                median(sjis_ms) / floor);
    return 0;
}

}  // namespace kelvarin::bench
