// Light and dark theme in both quiz windows, and the flag across switches.

#include "colors/x11_colors.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "quiz_test_support.h"
#include "test_support.h"

#include <QTest>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// The parts of a window the theme touches, whichever kind it is.
struct Themed {
    BaseQuizApp* app = nullptr;
    ColoredButton* toggle = nullptr;
    ColoredButton* audio = nullptr;
    ColoredLabel* status = nullptr;
    std::function<bool()> dark_mode;
};

Themed themed(QuizApp* q) {
    return {q, button_of(q, "toggle_theme_btn"), button_of(q, "play_audio_btn"), label_of(q, "audio_status_label"),
            [q] { return q->dark_mode(); }};
}
Themed themed(ReviewApp* r) {
    return {r, button_of(r, "toggle_theme_btn"), button_of(r, "play_audio_btn"), label_of(r, "audio_status_label"),
            [r] { return r->dark_mode(); }};
}

QString window_background(const BaseQuizApp& app) { return app.root()->property("background_name").toString(); }

}  // namespace

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { install_process_log(); }
    void cleanup() { close_all_windows(); }

    void toggleSwitchesBothWays_data();
    void toggleSwitchesBothWays();
    void themeSurvivesTheSwitches_data();
    void themeSurvivesTheSwitches();
    void sunKeepsItsVariationSelector();
    void everyColourNameIsKnown_data();
    void everyColourNameIsKnown();
};

void TestTheme::toggleSwitchesBothWays_data() {
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("light");
    QTest::newRow("normal quiz window") << false << "honeydew";
    QTest::newRow("review window") << true << "mistyrose";
}

void TestTheme::toggleSwitchesBothWays() {
    QFETCH(bool, review);
    QFETCH(QString, light);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = quiz_with_mistakes(3, {0});
    Themed w = review ? themed(open_review(quiz)) : themed(quiz);
    QVERIFY(w.app);
    BaseQuizApp& app = *w.app;
    QList<ColoredLabel*> labels{label_of(&app, "header_label"), label_of(&app, "sub_label"),
                                label_of(&app, "question_label"), label_of(&app, "answer_label")};

    // As built: light, the header dark green, the rest in the default text colour.
    QVERIFY(!w.dark_mode());
    QCOMPARE(window_background(app), light);
    QCOMPARE(label_of(&app, "header_label")->colors().foreground, QStringLiteral("dark green"));
    QCOMPARE(w.toggle->text(), QStringLiteral("🌙 ダークモード"));

    struct Step {
        bool dark;
        QString background, text, toggle_text, toggle_bg, audio_bg;
    };
    const QList<Step> steps{
        {true, "gray15", "white", "☀️ ライトモード", "dim gray", "gray30"},
        {false, light, "black", "🌙 ダークモード", "light gray", "light cyan"},
        {true, "gray15", "white", "☀️ ライトモード", "dim gray", "gray30"},
    };
    button_of(&app, "show_answer_btn")->click();
    const QString answer_text = label_of(&app, "answer_label")->text();
    for (const Step& step : steps) {
        w.toggle->click();
        QCOMPARE(w.dark_mode(), step.dark);
        QCOMPARE(window_background(app), step.background);
        QCOMPARE(app.root()->palette().color(QPalette::Window), x11_color(step.background));
        for (ColoredLabel* label : labels) {
            QCOMPARE(label->colors().background, step.background);
            QCOMPARE(label->colors().foreground, step.text);  // the header too: never dark green again
        }
        QCOMPARE(w.toggle->text(), step.toggle_text);
        QCOMPARE(w.toggle->colors().background, step.toggle_bg);
        QCOMPARE(w.toggle->colors().foreground, step.text);
        QCOMPARE(w.audio->colors().background, step.audio_bg);
        QCOMPARE(w.audio->colors().foreground, step.text);
        // What the theme leaves alone.
        QCOMPARE(w.status->colors().background, light);
        QCOMPARE(w.status->colors().foreground, QStringLiteral("green"));
        QCOMPARE(part_of(&app, "answer_frame")->palette().color(QPalette::Window), x11_color(light));
        QCOMPARE(button_of(&app, "show_answer_btn")->colors().background, QStringLiteral("light blue"));
        QCOMPARE(button_of(&app, "correct_btn")->colors().background, QStringLiteral("light green"));
        QCOMPARE(button_of(&app, "incorrect_btn")->colors().background, QStringLiteral("tomato"));
        QCOMPARE(button_of(&app, "next_btn")->colors().background, QStringLiteral("light yellow"));
        QCOMPARE(button_of(&app, "exit_btn")->colors().background, QStringLiteral("gray90"));
        QCOMPARE(label_of(&app, "answer_label")->text(), answer_text);
        QCOMPARE(frame_state(app), QStringLiteral("-CI-"));
        QVERIFY(w.audio->isEnabled());
    }
    if (!review) {
        QCOMPARE(button_of(quiz, "stats_btn")->colors().background, QStringLiteral("light cyan"));
        QCOMPARE(button_of(quiz, "review_btn")->colors().background, QStringLiteral("light pink"));
    }
}

void TestTheme::themeSurvivesTheSwitches_data() {
    QTest::addColumn<bool>("normal_dark");        // theme of the normal window at the switch
    QTest::addColumn<bool>("toggle_in_review");   // press the theme button once in review
    QTest::addColumn<bool>("complete_review");    // complete it, or leave with "終了"
    QTest::addColumn<bool>("review_dark");        // expected when the review opens
    QTest::addColumn<bool>("back_dark");          // expected when the normal window opens again
    QTest::newRow("dark normal opens a dark review") << true << false << false << true << true;
    QTest::newRow("review turned light and left") << true << true << false << true << false;
    QTest::newRow("review turned dark and completed") << false << true << true << false << true;
    QTest::newRow("light all the way") << false << false << true << false << false;
}

void TestTheme::themeSurvivesTheSwitches() {
    QFETCH(bool, normal_dark);
    QFETCH(bool, toggle_in_review);
    QFETCH(bool, complete_review);
    QFETCH(bool, review_dark);
    QFETCH(bool, back_dark);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = quiz_with_mistakes(3, {0});
    if (normal_dark) button_of(quiz, "toggle_theme_btn")->click();
    button_of(quiz, "review_btn")->click();
    ReviewApp* review = current_quiz<ReviewApp>();
    QVERIFY(review);
    QCOMPARE(review->dark_mode(), review_dark);
    QCOMPARE(button_of(review, "toggle_theme_btn")->text(),
             review_dark ? QStringLiteral("☀️ ライトモード") : QStringLiteral("🌙 ダークモード"));
    QCOMPARE(window_background(*review), review_dark ? QStringLiteral("gray15") : QStringLiteral("mistyrose"));
    QCOMPARE(label_of(review, "question_label")->text(), QStringLiteral("Q1: w0（登録番号#1）"));
    if (toggle_in_review) button_of(review, "toggle_theme_btn")->click();
    if (complete_review) {
        answer(*review, true);
        button_of(review, "next_btn")->click();
    } else {
        button_of(review, "exit_btn")->click();
    }
    QuizApp* back = current_quiz<QuizApp>();
    QVERIFY(back);
    QCOMPARE(back->dark_mode(), back_dark);
    QCOMPARE(window_background(*back), back_dark ? QStringLiteral("gray15") : QStringLiteral("honeydew"));
    QCOMPARE(label_of(back, "header_label")->colors().foreground,
             back_dark ? QStringLiteral("white") : QStringLiteral("dark green"));
}

void TestTheme::sunKeepsItsVariationSelector() {
    // The button's sun is painted in colour: without the variation selector,
    // or with it ignored, it is a monochrome glyph in the text colour.
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = open_quiz(make_words(2));
    button_of(quiz, "toggle_theme_btn")->click();
    layout_of(quiz)->activate();
    const QImage image = button_of(quiz, "toggle_theme_btn")->grab().toImage();
    int warm = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            warm += c.red() > 200 && c.green() > 100 && c.blue() < 90;
        }
    QVERIFY2(warm > 10, qPrintable(QStringLiteral("%1 warm pixels").arg(warm)));
}

void TestTheme::everyColourNameIsKnown_data() {
    QTest::addColumn<bool>("review");
    QTest::newRow("normal quiz window") << false;
    QTest::newRow("review window") << true;
}

// Every colour name the window carries, in the light and then the dark theme,
// is in the colour table: found by walking the window's widgets, so a widget
// added later is checked too. An unknown name would be painted magenta with a
// warning on the process log.
void TestTheme::everyColourNameIsKnown() {
    QFETCH(bool, review);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const WordList words = make_words(3);
    StderrCapture err;
    auto* root = new QuizWindow;
    std::function<void()> toggle;
    std::function<bool()> dark_mode;
    if (review) {
        auto* app = new ReviewApp(root, words);
        toggle = [app] { app->toggle_theme(); };
        dark_mode = [app] { return app->dark_mode(); };
    } else {
        auto* app = new QuizApp(root, words);
        toggle = [app] { app->toggle_theme(); };
        dark_mode = [app] { return app->dark_mode(); };
    }

    for (const bool dark : {false, true}) {
        if (dark) toggle();
        QCOMPARE(dark_mode(), dark);
        QStringList unknown;  // one entry per name not in the table
        const auto check = [&](const QWidget* widget, const QString& text, const char* role, const QString& name,
                               bool may_be_empty) {
            if (name.isEmpty() && may_be_empty) return;
            if (!find_x11_color(name))
                unknown << QStringLiteral("%1 \"%2\" %3 \"%4\"")
                               .arg(QLatin1String(widget->metaObject()->className()), text, QLatin1String(role), name);
        };
        int labels = 0, buttons = 0, bars = 0, backgrounds = 0;
        // Labels and buttons are coloured through their names; an empty
        // foreground or pressed colour means the toolkit's default or a
        // shade of the background.
        for (QLabel* label : root->findChildren<QLabel*>())
            if (const auto* coloured = dynamic_cast<const ColoredLabel*>(label)) {
                ++labels;
                check(label, label->text(), "background", coloured->colors().background, false);
                check(label, label->text(), "foreground", coloured->colors().foreground, true);
            }
        for (QPushButton* button : root->findChildren<QPushButton*>())
            if (const auto* coloured = dynamic_cast<const ColoredButton*>(button)) {
                ++buttons;
                check(button, button->text(), "background", coloured->colors().background, false);
                check(button, button->text(), "foreground", coloured->colors().foreground, true);
                check(button, button->text(), "pressed", coloured->colors().active_background, true);
            }
        for (StyledProgressBar* bar : root->findChildren<StyledProgressBar*>()) {
            ++bars;
            check(bar, bar->style_name(), "trough", bar->style_colors().trough, false);
            check(bar, bar->style_name(), "bar", bar->style_colors().bar, false);
        }
        // The window and the plain containers paint their background by name.
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : widgets) {
            const QVariant name = widget->property("background_name");
            if (!name.isValid()) continue;
            ++backgrounds;
            check(widget, widget->objectName(), "background_name", name.toString(), false);
        }
        QVERIFY2(unknown.isEmpty(), qPrintable((dark ? "dark: " : "light: ") + unknown.join("; ")));
        // The walk saw every kind of coloured widget.
        QVERIFY(labels > 0);
        QVERIFY(buttons > 0);
        QVERIFY(bars > 0);
        QVERIFY(backgrounds > 1);  // the window and at least one container
    }
    const QByteArray log = err.text();
    QVERIFY2(!log.contains("WARNING:root:"), log.constData());
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
