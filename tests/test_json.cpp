// The JSON value, parser and log-layout writer.

#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "test_support.h"

#include <QTest>

using namespace kelvarin;
using namespace kelvarin::json;

// Checks that JSON text parsed into a Value and written by to_layout_text comes back in one fixed
// layout, and that malformed text throws ParseError. The tests with a table come in pairs: the
// slot ending in _data fills the rows, and Qt Test runs the slot of the same name once per row,
// where QFETCH looks columns up by name and type, so both halves must change together. Slots share
// no state and can run in any order. Expected texts are spelled out in full, so a change to the
// writer's spacing, escaping or number format shows up here.
class TestJson : public QObject {
    Q_OBJECT
private slots:
    void fixtureLogRoundTripsByteForByte();
    void realsUseShortestRoundTripLayout_data();
    void realsUseShortestRoundTripLayout();
    void numbersKeepTheirForm_data();
    void numbersKeepTheirForm();
    void stringsAreEscapedAsTheLogKeepsThem_data();
    void stringsAreEscapedAsTheLogKeepsThem();
    void invalidTextIsRejected_data();
    void invalidTextIsRejected();
    void scalarDocumentsMayHaveSpaceAround_data();
    void scalarDocumentsMayHaveSpaceAround();
    void nestingIsCapped();
    void keysKeepOrderAndLastDuplicateWins();
    void emptyContainersStayOnTheirLine();
};

void TestJson::fixtureLogRoundTripsByteForByte() {
    const QByteArray original = testing::read_bytes(QFINDTESTDATA("fixtures/results_log.json"));
    // Stops here if no bytes were read; otherwise parse would throw on the empty text and hide the
    // real cause.
    QVERIFY(!original.isEmpty());
    const Value log = parse(original.toStdString());
    QCOMPARE(log.items().size(), std::size_t{2});
    const Value& record = *log.items()[0].find("word_data");
    // Thirty digits do not fit a 64-bit integer or a double exactly, so this holds only if the
    // parser keeps an integer's digits as text.
    QCOMPARE(record.find("rank")->text(), std::string("123456789012345678901234567890"));
    QCOMPARE(record.find("word")->text(), std::string("naïve \"quote\" back\\slash"));
    // The space after \x7f is needed: a hex escape takes in every hex digit that follows, so an
    // "e" right behind it would become part of the escape.
    QCOMPARE(record.find("example")->text(), std::string("Tab\there, newline\nthere, bell\a, del \x7f end."));
    // The written text ends at the closing bracket, so a final newline added to the fixture by an
    // editor would fail this comparison.
    QCOMPARE(QByteArray::fromStdString(to_layout_text(log)), original);
}

// Plain notation runs from 1e-4 up to 1e15 in these rows and gets ".0" when there is no fraction;
// 1e16 and 1e-5 switch to an exponent with a sign and at least two digits.
void TestJson::realsUseShortestRoundTripLayout_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("whole real") << 100.0 << "100.0";
    QTest::newRow("1e15 still plain") << 1e15 << "1000000000000000.0";
    QTest::newRow("1e16 scientific") << 1e16 << "1e+16";
    QTest::newRow("1e-4 still plain") << 0.0001 << "0.0001";
    QTest::newRow("1e-5 scientific") << 1e-05 << "1e-05";
    // Needs all 17 significant digits, the most a double can require to read back unchanged.
    QTest::newRow("many digits") << 1.2345678901234568e+17 << "1.2345678901234568e+17";
    QTest::newRow("negative") << -2.5 << "-2.5";
    // Compared as text because -0.0 == 0.0 is true for doubles, so a lost sign would go unnoticed
    // in a numeric comparison.
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("third") << 1.0 / 3.0 << "0.3333333333333333";
    QTest::newRow("largest") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    QTest::newRow("smallest subnormal") << 5e-324 << "5e-324";
    QTest::newRow("three-digit exponent") << 1.5e-100 << "1.5e-100";
}

void TestJson::realsUseShortestRoundTripLayout() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(format_real(value)), text);
}

// Integers keep their digits, while a fraction or an exponent makes a real, which is rewritten
// from its double: 1E2 becomes 100.0.
void TestJson::numbersKeepTheirForm_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("written");
    QTest::newRow("30-digit integer") << "123456789012345678901234567890" << "123456789012345678901234567890";
    // Far beyond the range of a double, yet accepted, because an integer has no size limit here;
    // the real 1e400 is refused in invalidTextIsRejected.
    QTest::newRow("400-digit integer") << QString(400, '9') << QString(400, '9');
    QTest::newRow("negative integer") << "-17" << "-17";
    // An integer drops the sign of zero, unlike the real in the "negative underflow" row, which
    // keeps it.
    QTest::newRow("minus zero") << "-0" << "0";
    QTest::newRow("real with zero fraction") << "1.0" << "1.0";
    QTest::newRow("exponent makes a real") << "1E2" << "100.0";
    QTest::newRow("long fraction") << "0.1000000000000000055511151231257827" << "0.1";
    QTest::newRow("scientific input") << "2.5e-7" << "2.5e-07";
    QTest::newRow("underflow reads as zero") << "1e-400" << "0.0";
    QTest::newRow("long underflow without exponent") << "0." + QString(400, '0') + "1" << "0.0";
    QTest::newRow("negative underflow") << "-1e-400" << "-0.0";
}

void TestJson::numbersKeepTheirForm() {
    QFETCH(QString, input);
    QFETCH(QString, written);
    // Wrapping the number in an array also makes the parser find where it ends; the expected text
    // then includes the two-space indent of an item.
    const Value v = parse(("[" + input + "]").toStdString());
    QCOMPARE(QString::fromStdString(to_layout_text(v)), "[\n  " + written + "\n]");
}

void TestJson::stringsAreEscapedAsTheLogKeepsThem_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("quoted");
    QTest::newRow("quote") << QByteArray("a\"b") << QByteArray("\"a\\\"b\"");
    QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray("\"a\\\\b\"");
    QTest::newRow("named controls") << QByteArray("\n\r\t\b\f") << QByteArray("\"\\n\\r\\t\\b\\f\"");
    QTest::newRow("other control") << QByteArray("\x01\x1f", 2) << QByteArray("\"\\u0001\\u001f\"");
    // The explicit length is required, since QByteArray would otherwise stop at the NUL and the
    // row would test only "a".
    QTest::newRow("nul") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
    QTest::newRow("delete stays raw") << QByteArray("\x7f") << QByteArray("\"\x7f\"");
    QTest::newRow("japanese raw") << QByteArray("日本語") << QByteArray("\"日本語\"");
    QTest::newRow("astral raw") << QByteArray("😀") << QByteArray("\"😀\"");
    QTest::newRow("slash raw") << QByteArray("a/b") << QByteArray("\"a/b\"");
}

void TestJson::stringsAreEscapedAsTheLogKeepsThem() {
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, quoted);
    std::string out;
    // append_quoted adds to the end of the string it is given, so out has to start empty for the
    // comparison to hold.
    append_quoted(out, raw.toStdString());
    QCOMPARE(QByteArray::fromStdString(out), quoted);
    // And the escaped form reads back as the raw text.
    QCOMPARE(QByteArray::fromStdString(parse(quoted.toStdString()).text()), raw);
}

// Rows with a valid value followed by more text check that parse consumes the whole input instead
// of stopping after the first value.
void TestJson::invalidTextIsRejected_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("blank") << QByteArray("  \n ");
    QTest::newRow("trailing comma") << QByteArray("[1,]");
    QTest::newRow("missing comma") << QByteArray("[1 2]");
    QTest::newRow("missing colon") << QByteArray("{\"a\" 1}");
    QTest::newRow("leading zero") << QByteArray("[01]");
    QTest::newRow("bare point") << QByteArray("[1.]");
    QTest::newRow("lone minus") << QByteArray("[-]");
    QTest::newRow("bad literal") << QByteArray("[tru]");
    QTest::newRow("short null") << QByteArray("[nul]");
    QTest::newRow("long null") << QByteArray("[nullx]");
    QTest::newRow("top-level long null") << QByteArray("nulll");
    QTest::newRow("top-level false2") << QByteArray("false2");
    QTest::newRow("top-level truey") << QByteArray("truey");
    QTest::newRow("top-level string then text") << QByteArray("\"a\"x");
    QTest::newRow("top-level number then text") << QByteArray("12abc");
    QTest::newRow("trailing value") << QByteArray("[1] 2");
    QTest::newRow("trailing bracket") << QByteArray("[1]]");
    QTest::newRow("unclosed") << QByteArray("[1, 2");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
    QTest::newRow("invalid utf-8") << QByteArray("[\"\xff\"]");
    QTest::newRow("single quotes") << QByteArray("['a']");
    QTest::newRow("NaN") << QByteArray("[NaN]");
    QTest::newRow("out of range") << QByteArray("[1e400]");
    // The value is 1e400 times 1e-10, or 1e390, still above the largest double of about 1.8e308,
    // so a negative exponent alone must not be taken as underflow to zero.
    QTest::newRow("out of range despite e-") << QByteArray("[1" + QByteArray(400, '0') + "e-10]");
    QTest::newRow("second scalar") << QByteArray("1 2");
    QTest::newRow("second string") << QByteArray("\"a\" \"b\"");
    QTest::newRow("scalar then bracket") << QByteArray("8[");
}

void TestJson::invalidTextIsRejected() {
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(ParseError, parse(text.toStdString()));
}

void TestJson::scalarDocumentsMayHaveSpaceAround_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("null with trailing space") << QByteArray("null ") << "null";
    QTest::newRow("number in space") << QByteArray(" \n 12 \t") << "12";
    // Spaces and brackets inside a string are content and must not be treated as structure.
    QTest::newRow("string with spaces and brackets") << QByteArray("\"a [b] {c}\"") << "\"a [b] {c}\"";
    QTest::newRow("true") << QByteArray("true") << "true";
}

void TestJson::scalarDocumentsMayHaveSpaceAround() {
    QFETCH(QByteArray, text);
    QFETCH(QString, written);
    QCOMPARE(QString::fromStdString(to_layout_text(parse(text.toStdString()))), written);
}

void TestJson::nestingIsCapped() {
    // A depth of 3 gives "[[[]]]", so the innermost array is empty.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    Value ok = parse(nested(MAX_DEPTH));
    std::size_t depth = 0;
    for (const Value* v = &ok; v->is_array(); v = v->items().empty() ? nullptr : &v->items()[0]) {
        ++depth;
        // Leaves before the loop's step can set v to nullptr, which the condition would then
        // dereference.
        if (v->items().empty()) break;
    }
    QCOMPARE(depth, MAX_DEPTH);
    QVERIFY_THROWS_EXCEPTION(ParseError, parse(nested(MAX_DEPTH + 1)));
    // Far past the cap, the parser must still end in ParseError rather than exhaust the call
    // stack.
    QVERIFY_THROWS_EXCEPTION(ParseError, parse(nested(100'000)));
    // With no closing brackets, the depth has to be checked while arrays open, not once they
    // close.
    QVERIFY_THROWS_EXCEPTION(ParseError, parse(std::string(100'000, '[')));
}

void TestJson::keysKeepOrderAndLastDuplicateWins() {
    const Value v = parse(R"({"z": 1, "a": 2, "m": 3, "a": 4})");
    QCOMPARE(v.members().size(), std::size_t{3});
    QCOMPARE(v.members()[0].first, std::string("z"));
    QCOMPARE(v.members()[1].first, std::string("a"));
    // The second "a" replaces the value 2 with 4 but keeps the first one's place, between "z" and
    // "m".
    QCOMPARE(v.members()[1].second.text(), std::string("4"));
    QCOMPARE(v.members()[2].first, std::string("m"));
}

// Only containers with content are spread over lines; an empty one stays "[]" or "{}" even as an
// indented item of a list.
void TestJson::emptyContainersStayOnTheirLine() {
    const Value v = parse(R"({"derivatives":[],"extra":{},"list":[[],{}]})");
    QCOMPARE(QString::fromStdString(to_layout_text(v)),
             QStringLiteral("{\n  \"derivatives\": [],\n  \"extra\": {},\n  \"list\": [\n    [],\n    {}\n  ]\n}"));
    QCOMPARE(QString::fromStdString(to_layout_text(parse("[]"))), QStringLiteral("[]"));
}

// Runs without a GUI application, so no display is needed. The .moc include below it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
