// Light and dark theme in both quiz windows, and the flag across switches.

#include "colors/x11_colors.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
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
    std::function<bool()> dark_mode;
};

Themed themed(QuizApp* q) {
    return {q, button_of(q, "toggle_theme_btn"), button_of(q, "play_audio_btn"), [q] { return q->dark_mode(); }};
}
Themed themed(ReviewApp* r) {
    return {r, button_of(r, "toggle_theme_btn"), button_of(r, "play_audio_btn"), [r] { return r->dark_mode(); }};
}

// The colours as painted, "#rrggbb".
const QString kDarkBackground = QStringLiteral("#262626");
const QString kWhite = QStringLiteral("#ffffff");
const QString kBlack = QStringLiteral("#000000");
const QString kDarkGreen = QStringLiteral("#006400");

// A part of the window as painted now, its layout settled first.
QImage painted(const BaseQuizApp& app, const char* name) {
    layout_of(&app)->activate();
    return part_of(&app, name)->grab().toImage();
}

// The window's own background, painted in its margin left of the widgets.
QString window_background(const BaseQuizApp& app) {
    layout_of(&app)->activate();
    return painted_color(app.root(), 2).name();
}

// The answer frame's own background. Laid out, the frame is exactly as
// large as its label; painted a little wider, it shows beside the label.
QString answer_frame_background(const BaseQuizApp& app) {
    QWidget* frame = part_of(&app, "answer_frame");
    const QSize laid_out = frame->size();
    frame->resize(laid_out + QSize(20, 0));
    const QString colour = painted_color(frame, 2).name();
    frame->resize(laid_out);
    return colour;
}

// A part whose background is `background` and whose text shows in `text`.
#define EXPECT_PAINTED(app, name, background, text)                                                 \
    do {                                                                                            \
        const QImage image_ = painted(app, name);                                                   \
        QCOMPARE(commonest_color(image_), background);                                              \
        const int in_text_ = pixels_in(image_, text);                                               \
        QVERIFY2(in_text_ > 5, qPrintable(QStringLiteral("%1: %2 pixels in %3").arg(name).arg(in_text_).arg(text))); \
    } while (false)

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
    QTest::addColumn<QString>("light");  // the light theme's background
    QTest::newRow("normal quiz window") << false << "#f0fff0";
    QTest::newRow("review window") << true << "#ffe4e1";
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
    const char* const labels[] = {"header_label", "sub_label", "question_label", "answer_label"};

    // As built: light, the header dark green, the rest in black.
    QVERIFY(!w.dark_mode());
    QCOMPARE(window_background(app), light);
    EXPECT_PAINTED(app, "header_label", light, kDarkGreen);
    EXPECT_PAINTED(app, "question_label", light, kBlack);
    QCOMPARE(w.toggle->text(), QStringLiteral("🌙 ダークモード"));

    struct Step {
        bool dark;
        QString background, text, toggle_text, toggle_bg, audio_bg;
    };
    const QList<Step> steps{
        {true, kDarkBackground, kWhite, "☀️ ライトモード", "#696969", "#4d4d4d"},
        {false, light, kBlack, "🌙 ダークモード", "#d3d3d3", "#e0ffff"},
        {true, kDarkBackground, kWhite, "☀️ ライトモード", "#696969", "#4d4d4d"},
    };
    button_of(&app, "show_answer_btn")->click();
    // The status line carries text while a clip plays; here it always does.
    label_of(&app, "audio_status_label")->setText(PLAYING_TEXT);
    const QString answer_text = label_of(&app, "answer_label")->text();
    for (const Step& step : steps) {
        w.toggle->click();
        QCOMPARE(w.dark_mode(), step.dark);
        QCOMPARE(window_background(app), step.background);
        for (const char* label : labels) {
            EXPECT_PAINTED(app, label, step.background, step.text);
            QCOMPARE(pixels_in(painted(app, label), kDarkGreen), 0);  // the header too: never dark green again
        }
        QCOMPARE(w.toggle->text(), step.toggle_text);
        EXPECT_PAINTED(app, "toggle_theme_btn", step.toggle_bg, step.text);
        EXPECT_PAINTED(app, "play_audio_btn", step.audio_bg, step.text);
        // What the theme leaves alone.
        EXPECT_PAINTED(app, "audio_status_label", light, QStringLiteral("#00ff00"));
        QCOMPARE(answer_frame_background(app), light);
        QCOMPARE(commonest_color(painted(app, "show_answer_btn")), QStringLiteral("#add8e6"));
        QCOMPARE(commonest_color(painted(app, "correct_btn")), QStringLiteral("#90ee90"));
        QCOMPARE(commonest_color(painted(app, "incorrect_btn")), QStringLiteral("#ff6347"));
        QCOMPARE(commonest_color(painted(app, "next_btn")), QStringLiteral("#ffffe0"));
        QCOMPARE(commonest_color(painted(app, "exit_btn")), QStringLiteral("#e5e5e5"));
        QCOMPARE(label_of(&app, "answer_label")->text(), answer_text);
        QCOMPARE(frame_state(app), QStringLiteral("-CI-"));
        QVERIFY(w.audio->isEnabled());
    }
    if (!review) {
        QCOMPARE(commonest_color(painted(app, "stats_btn")), QStringLiteral("#e0ffff"));
        QCOMPARE(commonest_color(painted(app, "review_btn")), QStringLiteral("#ffb6c1"));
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
    QCOMPARE(window_background(*review), review_dark ? kDarkBackground : QStringLiteral("#ffe4e1"));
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
    QCOMPARE(window_background(*back), back_dark ? kDarkBackground : QStringLiteral("#f0fff0"));
    EXPECT_PAINTED(*back, "header_label", back_dark ? kDarkBackground : QStringLiteral("#f0fff0"),
                   back_dark ? kWhite : kDarkGreen);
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
