// Speech and the chart come from modules beside the program, loaded only
// when needed: the first window carries neither; a missing or broken module
// is a dialog at the press, never a crash and never a failed start.

#include "audio/audio_player.h"
#include "core/process/modules.h"
#include "core/store/data_manager.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "test_support.h"
#include "ui/stats.h"

#include <QGraphicsView>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace kelvarin;
using namespace kelvarin::testing;

class TestModules : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { close_all_windows(); }
    void firstWindowCarriesNoModule();
    void unusableModulesAreToldAtThePress_data();
    void unusableModulesAreToldAtThePress();
    void modulesServeThePresses();
    void eachBinaryExportsOnlyItsEntryPoints_data();
    void eachBinaryExportsOnlyItsEntryPoints();
};

namespace {

// Whether a shared library whose file name starts with `name` is mapped.
bool mapped(const QString& name) {
    const QString maps = QString::fromUtf8(read_bytes(QStringLiteral("/proc/self/maps")));
    return maps.contains("/" + name);
}

// The names a binary defines in its dynamic symbol table: what another
// binary loaded beside it can bind to.
QStringList exported_names(const QString& binary) {
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("--dynamic"), QStringLiteral("--defined-only"),
                                    QStringLiteral("--demangle"), QStringLiteral("--format=posix"), binary});
    if (!nm.waitForFinished(30'000) || nm.exitCode() != 0) return {QStringLiteral("(nm failed)")};
    // "name type value [size]"; a demangled name may hold spaces.
    static const QRegularExpression row(QStringLiteral("^(.*) ([A-Za-z]) [0-9a-f]+( [0-9a-f]*)? *$"));
    QStringList names;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch()) return {QStringLiteral("(unread line) ") + line};
        // The linker's markers of the data's end are no code or data of the binary.
        if (const QString name = m.captured(1); name != "_edata" && name != "_end" && name != "__bss_start")
            names << name;
    }
    return names;
}

const QStringList kModuleLibraries{"libkelvarin_audio", "libkelvarin_chart", "libSDL2", "libflite", "libQt6Charts"};

}  // namespace

void TestModules::firstWindowCarriesNoModule() {
    ScopedWorkDir dir;
    QuizApp* quiz = open_quiz(make_words(3));
    QVERIFY(QTest::qWaitForWindowExposed(quiz->root()));
    for (const QString& library : kModuleLibraries) QVERIFY2(!mapped(library), qPrintable(library));
}

void TestModules::unusableModulesAreToldAtThePress_data() {
    QTest::addColumn<QByteArray>("content");  // of each module file ("-" for none)
    QTest::newRow("missing") << QByteArray("-");
    QTest::newRow("not a library") << QByteArray("this is not a shared library");
}

void TestModules::unusableModulesAreToldAtThePress() {
    QFETCH(QByteArray, content);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QDir().mkpath("modules");
    if (content != "-") {
        write_bytes("modules/libkelvarin_audio.so", content);
        write_bytes("modules/libkelvarin_chart.so", content);
    }
    set_module_dir(dir.file("modules"));
    load_audio_module();  // as after the first paint: quietly nothing
    QuizApp* quiz = open_quiz(make_words(3));
    answer(*quiz, false);
    QVERIFY(dialogs->shown.isEmpty());

    button_of(quiz, "play_audio_btn")->click();
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("音声エラー"));
    QVERIFY2(dialogs->shown[0].text.contains(dir.file("modules/libkelvarin_audio.so")), qPrintable(dialogs->shown[0].text));

    button_of(quiz, "stats_btn")->click();
    QCOMPARE(dialogs->shown.size(), 2);
    QCOMPARE(dialogs->shown[1].title, QStringLiteral("エラー"));
    QVERIFY2(dialogs->shown[1].text.contains(dir.file("modules/libkelvarin_chart.so")), qPrintable(dialogs->shown[1].text));
    // The quiz goes on.
    button_of(quiz, "next_btn")->click();
    QCOMPARE(frame_state(*quiz), QStringLiteral("S---"));
    set_module_dir({});
}

void TestModules::modulesServeThePresses() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = open_quiz(make_words(3));
    answer(*quiz, false);
    load_audio_module();  // as after the first paint
    QVERIFY(mapped("libkelvarin_audio") && mapped("libflite") && mapped("libSDL2"));
    QVERIFY(!mapped("libQt6Charts"));
    button_of(quiz, "play_audio_btn")->click();
    QVERIFY2(dialogs->shown.isEmpty(), qPrintable(dialogs->shown.value(0).text));
    QVERIFY(audio_player().is_playing());

    button_of(quiz, "stats_btn")->click();
    QVERIFY2(dialogs->shown.isEmpty(), qPrintable(dialogs->shown.value(0).text));
    QVERIFY(mapped("libkelvarin_chart") && mapped("libQt6Charts"));
    // The chart's window, with a graphics view of the module's making.
    QPointer<QGraphicsView> chart;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "chart_window") chart = w->findChild<QGraphicsView*>(QStringLiteral("daily_chart"));
    QVERIFY(chart && chart->isVisible());
    QVERIFY(!chart->scene()->items().isEmpty());
    close_chart_windows();
    QTRY_VERIFY(!chart || !chart->isVisible());
}

void TestModules::eachBinaryExportsOnlyItsEntryPoints_data() {
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QStringList>("entry_points");  // the program: none of its own
    const QString modules = QStringLiteral(KELVARIN_MODULES);
    QTest::newRow("speech module") << modules + "/libkelvarin_audio.so" << QStringList{"kelvarin_audio_module"};
    QTest::newRow("chart module") << modules + "/libkelvarin_chart.so" << QStringList{"kelvarin_chart_module"};
    QTest::newRow("program") << QStringLiteral(KELVARIN_PROGRAM) << QStringList{};
}

void TestModules::eachBinaryExportsOnlyItsEntryPoints() {
    QFETCH(QString, binary);
    QFETCH(QStringList, entry_points);
    const QStringList names = exported_names(binary);
    if (entry_points.isEmpty()) {
        // A program exports nothing of its own, so no module's name can ever
        // bind to the program's code (or the other way round).
        for (const QString& name : names)
            QVERIFY2(!name.contains("kelvarin", Qt::CaseInsensitive) && !name.startsWith('('), qPrintable(name));
    } else {
        QCOMPARE(names, entry_points);
    }
}

QTEST_MAIN(TestModules)
#include "test_modules.moc"
