// Lists the learner brings: decoding (BOMs, UTF-8, CP932), CSV and TSV rows
// through libcsv, headers in either language, derivatives, ranks, skipped
// rows, every bad input refused with a reason and nothing written; the
// command line; each list's own data folder, its owner file and the same
// name from two folders; and, in the windows, the title, the answers in the
// list's folder, the review and the chart of that list only.

#include "core/lists/word_list_file.h"
#include "core/process/command_line.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "core/store/study_list.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "log_files.h"
#include "test_support.h"
#include "ui/open_list.h"

#include <QTest>

#include <unistd.h>

using namespace kelvarin;
using namespace kelvarin::testing;

// Drives the list reader, the command-line parser, the folder naming and the quiz windows over
// word lists that learners supply. The first half hands bytes or strings straight to the parsing
// functions and compares the records, the numbers of skipped rows or the text of the ListError.
// The second half works in a temporary directory: open_study_list makes a file the current list,
// and load_study_words, save_result, results_log and data_folder then follow that choice. That
// current list outlives a single test, so cleanup sets it back to the bundled one. The metatype
// declarations let the test tables carry these types as columns.
Q_DECLARE_METATYPE(kelvarin::TextEncoding)
Q_DECLARE_METATYPE(kelvarin::WordList)
Q_DECLARE_METATYPE(std::vector<long long>)

namespace {

// Builds the UTF-16 rows by hand: the byte order mark first, then two bytes for each code unit. 単
// (U+5358) becomes 58 53 in little-endian order and 53 58 in big-endian order.
QByteArray utf16(const QString& text, bool little_endian) {
    QByteArray out = little_endian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    // A QChar is one UTF-16 code unit, so 🍎 takes two turns here, D83C and then DF4E. The byte
    // order changes only inside a unit, not the order of the two surrogates.
    for (const QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
        out.append(little_endian ? lo : hi).append(little_endian ? hi : lo);
    }
    return out;
}

// One record as the reader must build it.
json::Value record(const std::string& word, const std::string& meaning, std::vector<std::string> derivatives,
                   const std::string& example, json::Value rank) {
    // All five keys are set even when the derivatives or the example are empty. An expected record
    // therefore demands that the reader fills a missing column with an empty value instead of
    // leaving the key out.
    json::Value r = json::Value::object();
    r.set("word", json::Value::string(word));
    r.set("meaning", json::Value::string(meaning));
    json::Value d = json::Value::array();
    // The vector came in by value, so its strings can be moved out without touching the caller's.
    for (auto& part : derivatives) d.push_back(json::Value::string(std::move(part)));
    r.set("derivatives", std::move(d));
    r.set("example", json::Value::string(example));
    // Rank is a ready JSON value because the reader may give a number (7) or a text ("A-12").
    r.set("rank", std::move(rank));
    return r;
}

json::Value n(long long value) { return json::Value::integer(value); }

// Prints the records as one JSON array for the failure message, so that a mismatch shows what was
// really read.
QString describe(const WordList& words) {
    json::Value array = json::Value::array();
    for (const auto& w : words) array.push_back(w);
    return QString::fromStdString(json::to_layout_text(array));
}

// Turns a refusal into its reason so that tests can search the text. An empty result means nothing
// was thrown; an exception of another type is not caught here and fails the test.
QString list_error(const std::function<void()>& read) {
    try {
        read();
    } catch (const ListError& e) {
        // The reasons are UTF-8 with Japanese text in them, so they must be converted as such
        // before being compared with QString literals.
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Relative to the working directory, so it only makes sense while a ScopedWorkDir is alive. The
// last part is the fixture's file name without its extension.
const QString kListFolder = QStringLiteral("Kelvarin/lists/英単語テスト1");

}  // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name, which runs once per row.
// initTestCase runs once before the first test, cleanup after each test and each row, including
// failed ones.
class TestOwnList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { install_process_log(); }
    // By now the test's locals are gone, the ScopedWorkDir among them, but the windows and the
    // chosen list are not. Without the reset the next test would start on the previous learner's
    // list, and badInputShowsDialogAndWritesNothing, which expects the bundled one, would fail.
    void cleanup() {
        close_all_windows();
        study_bundled_list();
    }

    void decodesByBomThenUtf8ThenCp932_data();
    void decodesByBomThenUtf8ThenCp932();
    void refusesWhatDecodesAsNothing_data();
    void refusesWhatDecodesAsNothing();
    void spreadsheetShiftJisFileReads();
    void rowsBecomeRecords_data();
    void rowsBecomeRecords();
    void badTablesAreRefused_data();
    void badTablesAreRefused();
    void formatByExtension_data();
    void formatByExtension();
    void jsonListsGoThroughTheBundledReader();
    void skippedNoticeListsAtMostTen();
    void commandLine_data();
    void commandLine();
    void safeFolderNames_data();
    void safeFolderNames();
    void sameNameFromTwoFoldersGetsTwoFolders();
    void badInputShowsDialogAndWritesNothing_data();
    void badInputShowsDialogAndWritesNothing();
    void answersGoToTheListsFolder();
    void reviewAndChartReadTheListsLogOnly();
    void returningFromReviewReloadsTheSameList();
    void bundledFileByPathIsTheBundledList();
};

// ---- decoding ---------------------------------------------------------------

void TestOwnList::decodesByBomThenUtf8ThenCp932_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");
    // Holds kanji, a CRLF and a character beyond U+FFFF, which takes four bytes in UTF-8 and a
    // surrogate pair in UTF-16, so the same text exercises the longest form of each encoding.
    const QString japanese = QStringLiteral("単語,意味\r\napple,りんご 🍎");
    QTest::newRow("UTF-8") << japanese.toUtf8() << TextEncoding::Utf8 << japanese;
    // The mark is reported in the encoding and must be gone from the text. Left in, it would stick
    // to the first cell, and 単語 would no longer match as a header name.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + japanese.toUtf8() << TextEncoding::Utf8Bom << japanese;
    QTest::newRow("UTF-16 LE with BOM") << utf16(japanese, true) << TextEncoding::Utf16LE << japanese;
    QTest::newRow("UTF-16 BE with BOM") << utf16(japanese, false) << TextEncoding::Utf16BE << japanese;
    // These bytes are valid in CP932 too and mean the same there; the row pins down that UTF-8 is
    // tried first.
    QTest::newRow("ASCII is UTF-8") << QByteArray("cat,neko") << TextEncoding::Utf8 << QStringLiteral("cat,neko");
    // CP932 bytes: 〜 (0x8160, read as Windows reads it: U+FF5E), ① (NEC row
    // 13), half-width katakana, 髙 and 﨑 (IBM extensions): none of them plain
    // Shift_JIS.
    QTest::newRow("CP932 with its extensions")
        << QByteArray("\x81\x60\x87\x40\xB6\xC0\xB6\xC5,\xFB\xFC\xFA\xB1\r\n\x82\xA0")
        << TextEncoding::ShiftJis << QStringLiteral("～①ｶﾀｶﾅ,髙﨑\r\nあ");
    // Valid CP932 that is not valid UTF-8 decides for CP932 without a BOM.
    QTest::newRow("CP932 kanji") << QByteArray("\x92\x50\x8C\xEA,\x88\xD3\x96\xA1") << TextEncoding::ShiftJis
                                 << QStringLiteral("単語,意味");
}

void TestOwnList::decodesByBomThenUtf8ThenCp932() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    // The conversion goes by length, so the zero bytes in the UTF-16 rows survive (a little-endian
    // comma is 2C 00).
    const DecodedText decoded = decode_list_text(bytes.toStdString());
    QCOMPARE(decoded.encoding, encoding);
    QCOMPARE(QString::fromStdString(decoded.utf8), text);
}

void TestOwnList::refusesWhatDecodesAsNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("named");  // what the reason must name
    // Without a byte order mark both encodings are tried, so the reason must name both. With a
    // mark the encoding is settled, and the later rows expect that one to be named.
    const QStringList both{QStringLiteral("UTF-8"), QStringLiteral("Shift_JIS（CP932）")};
    QTest::newRow("empty") << QByteArray() << QStringList{QStringLiteral("空")};
    QTest::newRow("0xFF: neither UTF-8 nor CP932") << QByteArray("word,\xFF") << both;
    // 0x82 opens a two-byte character in CP932 and is a bare continuation byte in UTF-8, so it
    // fails in both.
    QTest::newRow("CP932 lead byte cut off at the end") << QByteArray("word,\x82") << both;
    // The length is given because the constructor would otherwise stop at the NUL and leave a
    // valid "word,x". Encodings allow a NUL, but a list must not contain one.
    QTest::newRow("NUL inside") << QByteArray("word,x\0y", 8) << both;
    // The literal is split so that the c, a and f after \xBF are not read as more hex digits. E9
    // announces a three-byte character that never comes, and the mark rules out a second try as
    // CP932.
    QTest::newRow("UTF-8 BOM, then Latin-1") << QByteArray("\xEF\xBB\xBF" "caf\xE9") << QStringList{QStringLiteral("UTF-8（BOM 付き）")};
    // Five bytes: the mark, one whole unit for "a", and a "b" whose second byte is missing.
    QTest::newRow("UTF-16 LE BOM, odd length") << QByteArray("\xFF\xFE" "a\0b", 5) << QStringList{QStringLiteral("UTF-16 LE")};
    // 3D D8 is the high surrogate D83D, followed by "a" where a low surrogate has to stand.
    QTest::newRow("UTF-16 LE BOM, lone surrogate") << QByteArray("\xFF\xFE" "\x3D\xD8" "a\0", 6)
                                                   << QStringList{QStringLiteral("UTF-16 LE")};
    QTest::newRow("UTF-16 BE BOM, NUL") << QByteArray("\xFE\xFF\0a\0\0", 6) << QStringList{QStringLiteral("UTF-16 BE")};
}

void TestOwnList::refusesWhatDecodesAsNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, named);
    // The view is given its size, so bytes after a NUL reach the decoder; a view built from the
    // pointer alone would end there and hide the error.
    const QString reason = list_error([&] { decode_list_text(std::string_view(bytes.constData(), bytes.size())); });
    QVERIFY2(!reason.isEmpty(), "decoded");
    for (const QString& name : named) QVERIFY2(reason.contains(name), qPrintable(reason));
}

// A list typed in a spreadsheet on Japanese Windows and saved as CSV: CP932,
// CRLF, a Japanese header in the spreadsheet's own order, quoted cells.
void TestOwnList::spreadsheetShiftJisFileReads() {
    // Only the records and skipped rows are compared, not the encoding. The fixture must therefore
    // stay CP932 on disk: saved again as UTF-8 it could still pass, but would no longer test the
    // conversion.
    const ParsedList list = read_word_list_file(QFINDTESTDATA("fixtures/own_lists/英単語テスト1.csv"));
    const WordList expected{
        record("suggest", "提案する", {"suggestion", "suggestive"}, "He suggested a plan, and we agreed.", n(1)),
        record("approach", "～に近づく、取り組み方", {"approachable"}, "She approached the problem calmly.", n(2)),
        record("appoint", "①任命する ②指定する", {"appointment", "appointee"}, "The board appointed a new chair.", n(3)),
        record("boost", "ｶﾀｶﾅでブースト（髙橋さんの例）", {"booster"}, "Sales got a \"boost\" in 﨑 town.", n(4)),
    };
    // Vector equality also covers the order, so records in another sequence than the file's rows
    // fail here.
    QVERIFY2(list.words == expected, qPrintable(describe(list.words)));
    QVERIFY(list.skipped.empty());
}

// ---- rows -------------------------------------------------------------------

void TestOwnList::rowsBecomeRecords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<WordList>("words");
    QTest::addColumn<std::vector<long long>>("skipped");
    using V = std::vector<long long>;
    // With no header the columns go by position. The second row has only two cells, so its example
    // is empty, and with no rank column each record gets its position, 1 and 2.
    QTest::newRow("no header: word, meaning, example")
        << QStringLiteral("apple,りんご,I eat an apple.\nbook,本\n") << ','
        << WordList{record("apple", "りんご", {}, "I eat an apple.", n(1)), record("book", "本", {}, "", n(2))} << V{};
    // The empty rank of the second row becomes 2, its position among the records, not 3, its line
    // in the file.
    QTest::newRow("English header, any order, any case; ranks and positions")
        << QStringLiteral("Rank,MEANING,word\n10,りんご,apple\n,本,book\n") << ','
        << WordList{record("apple", "りんご", {}, "", n(10)), record("book", "本", {}, "", n(2))} << V{};
    QTest::newRow("Japanese header in another order, TSV")
        << QStringLiteral("例文\t意味\t単語\t派生語\t番号\nHe ran.\t走る\trun\trunner\t3\n") << '\t'
        << WordList{record("run", "走る", {"runner"}, "He ran.", n(3))} << V{};
    // メモ matches no known column, so "pet" is dropped; it must not slip into the example just
    // because it stands third.
    QTest::newRow("header mixing both languages, an extra column left out")
        << QStringLiteral("単語,meaning,メモ\ncat,猫,pet\n") << ',' << WordList{record("cat", "猫", {}, "", n(1))} << V{};
    // The CRLF inside the quoted cell is part of the text and is kept as \r\n, while the same two
    // bytes outside quotes end the row.
    QTest::newRow("quoted commas, doubled quotes, a line break in a cell, CRLF")
        << QStringLiteral("word,meaning,example\r\n\"run, ran\",走る,\"He said \"\"hi\"\".\r\nThen he left.\"\r\ncat,猫,x\r\n")
        << ','
        << WordList{record("run, ran", "走る", {}, "He said \"hi\".\r\nThen he left.", n(1)), record("cat", "猫", {}, "x", n(2))}
        << V{};
    // Comma, semicolon, 、 and ・ all split the cell, giving five parts. The two commas at the end
    // yield only empty parts, which are dropped. The cell is quoted so that its commas do not
    // start new columns.
    QTest::newRow("each derivatives separator, parts trimmed, empties dropped")
        << QStringLiteral("word,meaning,derivatives\nact,行動する,\"action, active;actor、actress・ activity ,,\"\n") << ','
        << WordList{record("act", "行動する", {"action", "active", "actor", "actress", "activity"}, "", n(1))} << V{};
    QTest::newRow("a comma inside a TSV cell is text")
        << QStringLiteral("a,b\tエー、ビー\n") << '\t' << WordList{record("a,b", "エー、ビー", {}, "", n(1))} << V{};
    QTest::newRow("skipped rows by the line they begin on; empty rows passed over")
        << QStringLiteral("word,meaning,example\n"  // 1
                          "cat,猫\n"                 // 2
                          "dog,\n"                   // 3: no meaning
                          "\n"                       // 4: blank
                          ",,\n"                     // 5: every cell empty
                          ",犬,x\n"                  // 6: no word
                          "sun,太陽,\"one\n"         // 7-8
                          "two\"\n"
                          "map, ,z\n"                // 9: a meaning of spaces only
                          "　,月\n")                  // 10: an ideographic space is no word
        << ','
        << WordList{record("cat", "猫", {}, "", n(1)), record("sun", "太陽", {}, "one\ntwo", n(2))} << V{3, 6, 9, 10};
    // 007 loses its zeros and becomes 7. 1.5 is not made of digits alone, so it stays text like
    // A-12, and the empty cell in the third record becomes 3.
    QTest::newRow("rank: digits are a number, other text stays text, empty is the position")
        << QStringLiteral("word,meaning,rank\na,あ,007\nb,い,A-12\nc,う,\nd,え,1.5\n") << ','
        << WordList{record("a", "あ", {}, "", n(7)), record("b", "い", {}, "", json::Value::string("A-12")),
                    record("c", "う", {}, "", n(3)), record("d", "え", {}, "", json::Value::string("1.5"))}
        << V{};
    // Both cells are names for the same column, so the row is data. A header has to name two
    // different columns, as "word,example" does in badTablesAreRefused_data.
    QTest::newRow("one header name alone is a word: \"word,単語\"")
        << QStringLiteral("word,単語\nmeaning,意味\n") << ','
        << WordList{record("word", "単語", {}, "", n(1)), record("meaning", "意味", {}, "", n(2))} << V{};
    // The last row has to be completed at the end of the input, as no line break closes it.
    QTest::newRow("no line break at the end, spaces around cells")
        << QStringLiteral("  cat ,  猫  ") << ',' << WordList{record("cat", "猫", {}, "", n(1))} << V{};
    // Each 長 takes three bytes in UTF-8, so the cell is 60,000 bytes long and would show any
    // smaller limit on a field.
    const QString long_cell = QString(20'000, u'長');
    QTest::newRow("a very long cell is kept whole")
        << QStringLiteral("long,") + long_cell << ',' << WordList{record("long", long_cell.toStdString(), {}, "", n(1))}
        << V{};
}

void TestOwnList::rowsBecomeRecords() {
    QFETCH(QString, text);
    QFETCH(char, delimiter);
    QFETCH(WordList, words);
    QFETCH(std::vector<long long>, skipped);
    // parse_table gets UTF-8 that is already decoded, so a failure here lies in the row handling
    // and not in the encoding.
    const ParsedList list = parse_table(text.toStdString(), delimiter);
    QVERIFY2(list.words == words, qPrintable(describe(list.words)));
    QCOMPARE(list.skipped, skipped);
}

void TestOwnList::badTablesAreRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    // Two known columns make this a header, so it is refused for what it lacks instead of being
    // read as a word.
    QTest::newRow("header without a meaning column") << QStringLiteral("word,example\ncat,A cat.\n")
                                                      << QStringLiteral("意味（meaning）の列がありません");
    QTest::newRow("header without a word column") << QStringLiteral("意味,例文\n猫,A cat.\n")
                                                   << QStringLiteral("単語（word）の列がありません");
    // word and 単語 lead to the same column, so the clash shows only after the names have been
    // matched across both languages.
    QTest::newRow("a column named twice") << QStringLiteral("word,meaning,単語\na,b,c\n")
                                          << QStringLiteral("単語（word）の列が 2 つあります");
    QTest::newRow("a quote never closed") << QStringLiteral("word,meaning\ncat,\"猫\ndog,犬\n")
                                          << QStringLiteral("2 行目から始まる引用符");
    QTest::newRow("a header alone") << QStringLiteral("word,meaning\n") << QStringLiteral("学習できる行がありません");
    QTest::newRow("every row skipped") << QStringLiteral("cat,\n,犬\n") << QStringLiteral("学習できる行がありません");
    // Blank lines are text without rows and get the "no usable row" reason. A list of zero bytes
    // is refused earlier, in decode_list_text, with the reason that it is empty.
    QTest::newRow("blank lines only") << QStringLiteral("\r\n  \n\n") << QStringLiteral("学習できる行がありません");
}

void TestOwnList::badTablesAreRefused() {
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const QString got = list_error([&] { parse_table(text.toStdString(), ','); });
    QVERIFY2(got.contains(reason), qPrintable(got));
}

void TestOwnList::formatByExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");  // -1: none
    QTest::newRow("csv") << "/a/list.csv" << int(ListFormat::Csv);
    QTest::newRow("CSV in capitals") << "/a/LIST.CSV" << int(ListFormat::Csv);
    QTest::newRow("tsv") << "/a/list.Tsv" << int(ListFormat::Tsv);
    QTest::newRow("txt is tab-separated") << "/a/list.txt" << int(ListFormat::Tsv);
    QTest::newRow("json") << "/a/list.JSON" << int(ListFormat::Json);
    QTest::newRow("a spreadsheet's own file") << "/a/list.xlsx" << -1;
    QTest::newRow("no extension") << "/a/list" << -1;
    // Only the last part of the path counts; searching the whole path for a dot would take this
    // for CSV.
    QTest::newRow("a folder's dot only") << "/a.csv/list" << -1;
}

void TestOwnList::formatByExtension() {
    QFETCH(QString, path);
    QFETCH(int, format);
    const std::optional<ListFormat> got = list_format_of(path);
    // No format becomes -1, which lets one integer column hold both outcomes.
    QCOMPARE(got ? int(*got) : -1, format);
}

void TestOwnList::jsonListsGoThroughTheBundledReader() {
    // Records keep their keys, values and order as the bundled list's do;
    // records without a word or meaning are skipped by position.
    const ParsedList list = parse_json_list(
        R"([{"word": "cat", "meaning": "猫", "extra": [1, 2.5], "rank": "x"}, {"word": "dog"}, 5,
            {"word": "", "meaning": "空"}, {"meaning": "犬", "word": "dog"}])");
    // Of the five elements the first and the last are kept. The second has no meaning, the third
    // is a number and not an object, and the fourth has an empty word, which gives the positions
    // 2, 3 and 4, counted from 1.
    QCOMPARE(list.words.size(), std::size_t{2});
    QCOMPARE(list.words[0], json::parse(R"({"word": "cat", "meaning": "猫", "extra": [1, 2.5], "rank": "x"})"));
    // This record has its meaning before its word in the source, and the reader must not reorder
    // the keys.
    QCOMPARE(list.words[1].members().front().first, std::string("meaning"));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    QCOMPARE(list.skipped, (std::vector<long long>{2, 3, 4}));
    // An empty array, a value that is not an array and broken JSON each need a reason of their
    // own.
    QVERIFY(list_error([] { parse_json_list("[]"); }).contains(QStringLiteral("学習できる行がありません")));
    QVERIFY(list_error([] { parse_json_list(R"({"word": "cat"})"); }).contains(QStringLiteral("配列ではありません")));
    QVERIFY(list_error([] { parse_json_list("[{\"word\": "); }).contains(QStringLiteral("JSON として読めません")));
}

void TestOwnList::skippedNoticeListsAtMostTen() {
    ParsedList list;
    QVERIFY(skipped_notice(list, ListFormat::Csv).isEmpty());
    list.skipped = {4, 9, 12};
    // Tables speak of lines in the file and JSON lists of positions in the array, so the format
    // selects the wording.
    QCOMPARE(skipped_notice(list, ListFormat::Csv), QStringLiteral("3 行を読み飛ばしました（単語か意味が空です: 4, 9, 12 行目）。"));
    QCOMPARE(skipped_notice(list, ListFormat::Json),
             QStringLiteral("3 件の単語を読み飛ばしました（単語か意味がありません: 4, 9, 12 番目）。"));
    list.skipped.clear();
    for (long long line = 2; line <= 14; ++line) list.skipped.push_back(line);
    QCOMPARE(skipped_notice(list, ListFormat::Tsv),
             QStringLiteral("13 行を読み飛ばしました（単語か意味が空です: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 行目ほか 3 行）。"));
    QCOMPARE(skipped_notice(list, ListFormat::Json),
             QStringLiteral("13 件の単語を読み飛ばしました（単語か意味がありません: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 番目ほか 3 件）。"));
}

// ---- the command line -------------------------------------------------------

void TestOwnList::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    using A = CommandLine::Action;
    QTest::newRow("nothing: the bundled list") << QStringList{} << int(A::Study) << "" << "";
    QTest::newRow("a file") << QStringList{"英単語.csv"} << int(A::Study) << "英単語.csv" << "";
    QTest::newRow("--help") << QStringList{"--help"} << int(A::Help) << "" << "";
    // Help wins over a file, and the file is dropped from the result.
    QTest::newRow("-h with a file") << QStringList{"a.csv", "-h"} << int(A::Help) << "" << "";
    QTest::newRow("unknown long option") << QStringList{"--version"} << int(A::Wrong) << ""
                                         << QStringLiteral("不明なオプションです: --version");
    // The whole line is checked before help is granted, so an unknown option wins even when it
    // comes later.
    QTest::newRow("unknown short option, even after --help") << QStringList{"--help", "-x"} << int(A::Wrong) << ""
                                                              << QStringLiteral("不明なオプションです: -x");
    QTest::newRow("a Qt option is not taken") << QStringList{"-platform", "offscreen"} << int(A::Wrong) << ""
                                              << QStringLiteral("不明なオプションです: -platform");
    QTest::newRow("two files") << QStringList{"a.csv", "b.csv"} << int(A::Wrong) << ""
                               << QStringLiteral("1 つだけ");
    // An empty argument was given, so it is an error; it must not be treated like no argument,
    // which opens the bundled list.
    QTest::newRow("an empty name") << QStringList{""} << int(A::Wrong) << "" << QStringLiteral("空です");
    QTest::newRow("-- then a name with a dash") << QStringList{"--", "-list.csv"} << int(A::Study) << "-list.csv" << "";
}

void TestOwnList::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(QString, error);
    std::vector<std::string> args;
    // The rows hold the arguments only, without the program's name in front.
    for (const QString& a : arguments) args.push_back(a.toStdString());
    const CommandLine line = parse_command_line(args);
    QCOMPARE(int(line.action), action);
    QCOMPARE(QString::fromStdString(line.file), file);
    // Any text contains the empty string, so contains alone would accept an unexpected error. The
    // second half demands an error exactly where the row has one.
    QVERIFY2(QString::fromStdString(line.error).contains(error) && line.error.empty() == error.isEmpty(),
             line.error.c_str());
}

// ---- data folders -------------------------------------------------------------

void TestOwnList::safeFolderNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("Japanese stays") << QStringLiteral("英単語テスト1") << QStringLiteral("英単語テスト1");
    QTest::newRow("spaces and dots inside stay") << QStringLiteral("unit 3.v2") << QStringLiteral("unit 3.v2");
    QTest::newRow("slashes") << QStringLiteral("a/b\\c") << QStringLiteral("a_b_c");
    QTest::newRow("control characters") << QStringLiteral("tab\there\nand\x7f") << QStringLiteral("tab_here_and_");
    // An empty name, "." or ".." would resolve to the lists folder itself or to its parent, so
    // each becomes "_".
    QTest::newRow("empty") << QString() << QStringLiteral("_");
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("_");
    QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("_");
    // 語 is three bytes in UTF-8: 66 of them make 198, and one more would make 201.
    QTest::newRow("long: cut to 200 bytes of whole characters") << QString(100, u'語') << QString(66, u'語');
    // One byte for "a" plus 49 times four is 197; another emoji would reach 201. In a QString each
    // emoji is two units, so a cut by units could leave half of one.
    QTest::newRow("long: a surrogate pair is not split") << QString("a") + QString::fromUtf8("😀").repeated(60)
                                                         << QString("a") + QString::fromUtf8("😀").repeated(49);
}

void TestOwnList::safeFolderNames() {
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(safe_folder_name(name), safe);
}

void TestOwnList::sameNameFromTwoFoldersGetsTwoFolders() {
    ScopedWorkDir dir;
    write_bytes(dir.file("school/単語.csv"), "cat,猫\n");
    write_bytes(dir.file("cram/単語.csv"), "dog,犬\n");
    const QString school = list_identity(dir.file("school/単語.csv"));
    const QString cram = list_identity(dir.file("cram/単語.csv"));
    // The first list to come gets the plain name. The second finds that folder owned by another
    // identity and moves on to the numbered one.
    QCOMPARE(claim_list_folder(school, QStringLiteral("単語")), QStringLiteral("単語"));
    QCOMPARE(claim_list_folder(cram, QStringLiteral("単語")), QStringLiteral("単語 (2)"));
    // Each comes back to its own folder, whichever opens first.
    QCOMPARE(claim_list_folder(cram, QStringLiteral("単語")), QStringLiteral("単語 (2)"));
    QCOMPARE(claim_list_folder(school, QStringLiteral("単語")), QStringLiteral("単語"));
    // This file ties a folder to its list. It holds exactly the identity, with no line break, and
    // later claims depend on it to find their own folder again.
    QCOMPARE(read_bytes("Kelvarin/lists/単語/list_file.txt"), school.toUtf8());
    QCOMPARE(read_bytes("Kelvarin/lists/単語 (2)/list_file.txt"), cram.toUtf8());
    // Through a link it is the same list.
    QVERIFY(QFile::link(dir.file("school/単語.csv"), dir.file("link.csv")));
    // Links are resolved before the path becomes the identity; otherwise a linked list would start
    // over in a new folder.
    QCOMPARE(list_identity(dir.file("link.csv")), school);
    // A folder without an owner file is taken over; a plain file in the way is passed by.
    QDir().mkpath("Kelvarin/lists/手作り");
    write_bytes(dir.file("手作り.csv"), "sun,太陽\n");
    QCOMPARE(claim_list_folder(list_identity(dir.file("手作り.csv")), QStringLiteral("手作り")), QStringLiteral("手作り"));
    QCOMPARE(read_bytes("Kelvarin/lists/手作り/list_file.txt"), list_identity(dir.file("手作り.csv")).toUtf8());
    write_bytes(dir.file("Kelvarin/lists/plain"), "in the way");
    // plain.csv is never written here, so its path is passed directly as the identity.
    QCOMPARE(claim_list_folder(dir.file("plain.csv"), QStringLiteral("plain")), QStringLiteral("plain (2)"));
}

// ---- the windows' side --------------------------------------------------------

void TestOwnList::badInputShowsDialogAndWritesNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");  // written unless the row is about a missing file
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "none.csv" << QByteArray() << QStringLiteral("見つかりません");
    QTest::newRow("a folder") << "folder.csv" << QByteArray() << QStringLiteral("フォルダーです");
    QTest::newRow("an empty file") << "empty.csv" << QByteArray() << QStringLiteral("空です");
    // Emptiness is reported before the JSON reader gets to complain of a syntax error.
    QTest::newRow("an empty JSON file") << "empty.json" << QByteArray() << QStringLiteral("空です");
    QTest::newRow("an unknown extension") << "list.xlsx" << QByteArray("PK\x03\x04") << QStringLiteral("対応していない形式");
    QTest::newRow("no encoding fits") << "bytes.csv" << QByteArray("cat,\xFF\xFF") << QStringLiteral("Shift_JIS（CP932）");
    QTest::newRow("header without meaning") << "head.tsv" << QByteArray("word\texample\ncat\tA cat.\n")
                                            << QStringLiteral("意味（meaning）");
    QTest::newRow("no usable row") << "rows.csv" << QByteArray("cat,\n,犬\n") << QStringLiteral("学習できる行がありません");
    QTest::newRow("unreadable") << "locked.csv" << QByteArray("cat,猫\n") << QStringLiteral("アクセスが許可されていません");
}

void TestOwnList::badInputShowsDialogAndWritesNothing() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    // The file name steers the setup: folder.csv becomes a directory, none.csv is left out, and
    // locked.csv is written and then loses its permissions below.
    if (file == "folder.csv") QDir().mkpath(file);
    else if (file != "none.csv") write_bytes(dir.file(file), bytes);
    if (file == "locked.csv") {
        // Permission bits do not stop root, so the file would open and the row would fail for the
        // wrong reason.
        if (::geteuid() == 0) QSKIP("root reads a file without read permission");
        QFile::setPermissions(dir.file(file), QFileDevice::Permissions{});
    }
    QVERIFY(!open_study_list(file));
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].kind, QStringLiteral("error"));
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("エラー"));
    // The file was opened by its relative name, but the dialog must show the full path.
    QVERIFY2(dialogs->shown[0].text.startsWith(dir.file(file) + QStringLiteral(" を開けませんでした。")),
             qPrintable(dialogs->shown[0].text));
    QVERIFY2(dialogs->shown[0].text.contains(reason), qPrintable(dialogs->shown[0].text));
    // No folder may be claimed before the list has been read successfully. Each row has its own
    // working directory, so the check is not disturbed by the others.
    QVERIFY(!QFileInfo::exists("Kelvarin"));
    QVERIFY(studying_bundled_list());
}

void TestOwnList::answersGoToTheListsFolder() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    // The copy keeps the fixture's name, since both the data folder and the window title are taken
    // from it.
    QVERIFY(QFile::copy(QFINDTESTDATA("fixtures/own_lists/英単語テスト1.csv"), dir.file("英単語テスト1.csv")));
    QVERIFY(open_study_list(dir.file("英単語テスト1.csv")));
    QCOMPARE(QString::fromStdString(data_folder()), kListFolder);
    QuizApp* quiz = open_quiz(load_study_words().value());
    QCOMPARE(quiz->root()->windowTitle(), QStringLiteral("Kelvarin — 英単語テスト1"));
    QCOMPARE(field_text(*quiz->word_data(), "word"), QStringLiteral("suggest"));
    answer(*quiz, false);
    button_of(quiz, "next_btn")->click();
    answer(*quiz, true);

    const json::Value log = read_log(kListFolder + "/quiz_results.json");
    QCOMPARE(log.items().size(), std::size_t{2});
    // The record as read, with the bundled records' keys in their order.
    QCOMPARE(log.items()[0].find("word_data")->members().size(), std::size_t{5});
    QCOMPARE(*log.items()[0].find("word_data"),
             record("suggest", "提案する", {"suggestion", "suggestive"}, "He suggested a plan, and we agreed.", n(1)));
    QCOMPARE(log.items()[1].find("correct")->as_bool(), true);
    // Next was pressed only once, yet the index is 2: the position moves on when an answer is
    // given, not when the next word is shown.
    QCOMPARE(read_bytes(kListFolder + "/progress.json"), QByteArray("{\"index\": 2}"));
    QCOMPARE(read_bytes(kListFolder + "/list_file.txt"), dir.file("英単語テスト1.csv").toUtf8());
    // The bundled list's files are not touched.
    QVERIFY(!QFileInfo::exists("Kelvarin/quiz_results.json"));
    QVERIFY(!QFileInfo::exists("Kelvarin/progress.json"));
    QVERIFY(dialogs->shown.isEmpty());
}

void TestOwnList::reviewAndChartReadTheListsLogOnly() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    // The bundled list's log: other words wrong on another day.
    const WordList bundled = make_words(3);
    // No list has been opened yet, so these two wrong answers go to the bundled log.
    save_result(bundled[0], false);
    save_result(bundled[1], false);
    write_bytes(dir.file("mine.csv"), "cat,猫\ndog,犬\nsun,太陽\n");
    QVERIFY(open_study_list(dir.file("mine.csv")));
    const WordList mine = load_study_words().value();
    QVERIFY(results_log().path() == "Kelvarin/lists/mine/quiz_results.json");
    save_result(mine[2], false);
    save_result(mine[1], true);

    // The limit of 20 leaves room for more, so a shared log would show up as three words instead
    // of one, and as four answers instead of two in the day's total.
    const WordList review = load_recent_incorrect_words(20);
    QCOMPARE(review.size(), std::size_t{1});
    QCOMPARE(review[0], mine[2]);
    const std::vector<DayStats> days = daily_stats();
    QCOMPARE(days.size(), std::size_t{1});
    QCOMPARE(days[0].total, 2LL);
    QCOMPARE(days[0].correct, 1LL);
    // And the bundled list still has its own.
    study_bundled_list();
    // Both bundled mistakes are back after the switch, and the correct answer given in the other
    // list is not counted.
    QCOMPARE(load_recent_incorrect_words(20).size(), std::size_t{2});
    QCOMPARE(daily_stats()[0].correct, 0LL);
}

void TestOwnList::returningFromReviewReloadsTheSameList() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes(dir.file("英単語テスト1.tsv"), "単語\t意味\ncat\t猫\nbad\t\ndog\t犬\n");
    QVERIFY(open_study_list(dir.file("英単語テスト1.tsv")));
    QuizApp* quiz = open_quiz(load_study_words().value());
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].text, QStringLiteral("1 行を読み飛ばしました（単語か意味が空です: 3 行目）。"));
    // A wrong answer does two things here: it gives the review its single word and moves the saved
    // position on to "dog".
    answer(*quiz, false);
    button_of(quiz, "review_btn")->click();
    ReviewApp* review = current_quiz<ReviewApp>();
    QVERIFY(review);
    QCOMPARE(review->root()->windowTitle(), QStringLiteral("Kelvarin（復習モード） — 英単語テスト1"));
    // One correct answer finishes the one-word review. It must leave the normal quiz's position
    // alone, which the check for "dog" below confirms.
    answer(*review, true);
    button_of(review, "next_btn")->click();  // done: back to a fresh normal quiz on the same list
    QuizApp* again = current_quiz<QuizApp>();
    QVERIFY(again);
    QCOMPARE(again->root()->windowTitle(), QStringLiteral("Kelvarin — 英単語テスト1"));
    QCOMPARE(again->words().size(), std::size_t{2});
    QCOMPARE(field_text(again->words()[1], "word"), QStringLiteral("dog"));
    QCOMPARE(field_text(*again->word_data(), "word"), QStringLiteral("dog"));  // the saved position of that list
    // The skipped rows were told once; the review's end is the only other dialog.
    QCOMPARE(dialogs->shown.size(), 2);
    QCOMPARE(dialogs->shown[1].title, QStringLiteral("復習完了"));
    QVERIFY(!QFileInfo::exists("Kelvarin/quiz_results.json"));
}

void TestOwnList::bundledFileByPathIsTheBundledList() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_word_list(make_words(2));  // the resource folder is the working directory here
    // The bundled list is recognised by its path, so opening it by hand must not claim a folder or
    // put a list name in the title.
    QVERIFY(open_study_list(dir.file("premium_words.json")));
    QVERIFY(studying_bundled_list());
    QuizApp* quiz = open_quiz(load_study_words().value());
    QCOMPARE(quiz->root()->windowTitle(), QStringLiteral("Kelvarin"));
    answer(*quiz, true);
    QVERIFY(QFileInfo::exists("Kelvarin/quiz_results.json"));
    QVERIFY(!QFileInfo::exists("Kelvarin/lists"));
}

QTEST_MAIN(TestOwnList)
#include "test_own_list.moc"
