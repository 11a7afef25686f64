// X11 colour names: the table's own values, folding of case and spaces, and
// what an unknown name paints and says on the process log.

#include "colors/x11_colors.h"
#include "core/process/process_log.h"
#include "test_support.h"

#include <QTest>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

QList<QByteArray> log_lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

}  // namespace

class TestX11Colors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { install_process_log(); }

    void knownNamesResolveSilently_data();
    void knownNamesResolveSilently();
    void unknownNameWarnsOnce_data();
    void unknownNameWarnsOnce();
};

void TestX11Colors::knownNamesResolveSilently_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rgb");
    // Values from X11's rgb.txt; "gray" and "green" are where it parts from
    // the SVG names Qt knows, "gray15"/"gray30"/"gray90" are names Qt lacks.
    QTest::newRow("two words") << "light blue" << "#add8e6";
    QTest::newRow("upper case and spaces") << "Dark  Green" << "#006400";
    QTest::newRow("one word") << "mistyrose" << "#ffe4e1";
    QTest::newRow("X11 gray") << "gray" << "#bebebe";
    QTest::newRow("X11 green") << "green" << "#00ff00";
    QTest::newRow("numbered gray") << "gray15" << "#262626";
    QTest::newRow("numbered grey") << "grey90" << "#e5e5e5";
    QTest::newRow("the fallback's own name") << "magenta" << "#ff00ff";
}

void TestX11Colors::knownNamesResolveSilently() {
    QFETCH(QString, name);
    QFETCH(QString, rgb);
    StderrCapture err;
    const QColor first = x11_color(name);
    const QColor second = x11_color(name);
    const std::optional<QColor> found = find_x11_color(name);
    const QByteArray log = err.text();
    QCOMPARE(first.name(), rgb);
    QCOMPARE(second.name(), rgb);
    QVERIFY(found.has_value());
    QCOMPARE(found->name(), rgb);
    QVERIFY2(log.isEmpty(), log.constData());
}

void TestX11Colors::unknownNameWarnsOnce_data() {
    // Each row its own names: a name warned about once stays quiet for the
    // rest of the process.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("again");  // the same name again, as asked the second time
    QTest::newRow("misspelt") << "light bleu" << "light bleu";
    QTest::newRow("another spelling of the same name") << "Dark Grean" << "darkgrean";
    QTest::newRow("a number past the table") << "gray101" << "gray101";
    QTest::newRow("full-width letters") << "ｒｅｄ" << "ｒｅｄ";
    QTest::newRow("empty") << "" << " ";
}

void TestX11Colors::unknownNameWarnsOnce() {
    QFETCH(QString, name);
    QFETCH(QString, again);
    QVERIFY(!find_x11_color(name).has_value());
    StderrCapture err;
    const QColor first = x11_color(name);
    const QColor second = x11_color(again);
    const QList<QByteArray> lines = log_lines(err.text());

    // Painted in magenta, never the invalid colour that style sheets turn black.
    const QColor fallback = QColor::fromRgb(UNKNOWN_COLOR_RGB);
    QVERIFY(first.isValid());
    QCOMPARE(first, fallback);
    QCOMPARE(second, fallback);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(QString::fromUtf8(lines[0]),
             QStringLiteral("WARNING:root:色名「%1」は X11 の色名にないため、#ff00ff で表示します。").arg(name));
}

QTEST_GUILESS_MAIN(TestX11Colors)
#include "test_x11_colors.moc"
