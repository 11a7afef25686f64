// Speech and the chart come from modules beside the program, loaded only
// when needed: the first window carries neither; a missing or broken module
// is a dialog at the press, never a crash and never a failed start.

#include "audio/audio_player.h"
#include "core/process/modules.h"
#include "core/store/data_manager.h"
#include "quiz_test_support.h"
#include "test_support.h"
#include "ui/stats.h"

#include <QGraphicsView>
#include <QPointer>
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
};

namespace {

// Whether a shared library whose file name starts with `name` is mapped.
bool mapped(const QString& name) {
    const QString maps = QString::fromUtf8(read_bytes(QStringLiteral("/proc/self/maps")));
    return maps.contains("/" + name);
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
    // The chart's window: a graphics view of the module's making.
    QPointer<QGraphicsView> chart;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* view = qobject_cast<QGraphicsView*>(w); view && view->objectName() == "chart_window") chart = view;
    QVERIFY(chart && chart->isVisible());
    QVERIFY(!chart->scene()->items().isEmpty());
    close_chart_windows();
    QTRY_VERIFY(!chart || !chart->isVisible());
}

QTEST_MAIN(TestModules)
#include "test_modules.moc"
