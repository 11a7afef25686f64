#pragma once
// Helpers of the window tests: word lists, opening a quiz, pressing buttons.

#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/lists/word_record.h"
#include "core/store/data_manager.h"
#include "ui/quiz_app.h"
#include "ui/quiz_window.h"
#include "ui/review_app.h"
#include "dialog_recorder.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QPushButton>

#include <optional>
#include <vector>

namespace kelvarin::testing {

// n records "w0".."w{n-1}" with ranks 1..n.
inline WordList make_words(int n) {
    WordList words;
    for (int i = 0; i < n; ++i) {
        json::Value r = json::Value::object();
        r.set("word", json::Value::string("w" + std::to_string(i)));
        r.set("meaning", json::Value::string("意味" + std::to_string(i)));
        json::Value d = json::Value::array();
        d.push_back(json::Value::string("d" + std::to_string(i)));
        r.set("derivatives", std::move(d));
        r.set("example", json::Value::string("Example " + std::to_string(i) + "."));
        r.set("rank", json::Value::integer(i + 1));
        words.push_back(std::move(r));
    }
    return words;
}

// Writes `words` as the word list of the working directory.
inline void write_word_list(const WordList& words) {
    json::Value list = json::Value::array();
    for (const auto& w : words) list.push_back(w);
    QFile f("premium_words.json");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the word list");
    f.write(QByteArray::fromStdString(json::to_layout_text(list)));
}

inline QuizApp* open_quiz(WordList words) { return new QuizApp(new QuizWindow, std::move(words)); }


// Lets deferred deletions (closed windows) happen.
inline void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Closes any quiz window a test left open.
inline void close_all_windows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* quiz = qobject_cast<QuizWindow*>(w)) quiz->destroy();
    flush_deletes();
}

inline QList<QuizWindow*> live_quiz_windows() {
    QList<QuizWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* quiz = qobject_cast<QuizWindow*>(w); quiz && !quiz->is_destroyed()) out << quiz;
    return out;
}

// The one quiz window that is open, as the app of the given kind, or nullptr.
template <class App>
App* current_quiz() {
    const QList<QuizWindow*> windows = live_quiz_windows();
    if (windows.size() != 1) return nullptr;
    return windows.front()->findChild<App*>(QString(), Qt::FindDirectChildrenOnly);
}

// A widget of a quiz window by its object name; a missing one ends the test
// run, since every later check would be about nothing.
template <class W = QWidget>
W* part_of(const BaseQuizApp* app, const char* name) {
    auto* found = app->root()->findChild<W*>(QLatin1String(name));
    if (!found) qFatal("the window has no %s", name);
    return found;
}
inline ColoredButton* button_of(const BaseQuizApp* app, const char* name) { return part_of<ColoredButton>(app, name); }
inline ColoredLabel* label_of(const BaseQuizApp* app, const char* name) { return part_of<ColoredLabel>(app, name); }
inline StyledProgressBar* bar_of(const BaseQuizApp* app) { return part_of<StyledProgressBar>(app, "progress_bar"); }
inline PackLayout* layout_of(const BaseQuizApp* app) { return static_cast<PackLayout*>(app->root()->layout()); }
inline SpeechControl* speech_of(const BaseQuizApp* app) {
    auto* found = app->findChild<SpeechControl*>(QStringLiteral("speech"));
    if (!found) qFatal("the window has no speech control");
    return found;
}

// The colour a widget paints at `x` from its left, half way down.
inline QColor painted_color(QWidget* w, int x) {
    const QImage image = w->grab().toImage();
    return image.pixelColor(x, image.height() / 2);
}

// The colour most pixels of an image have, as "#rrggbb": a widget's background.
inline QString commonest_color(const QImage& image) {
    QHash<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++count[image.pixel(x, y)];
    QRgb best = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > count.value(best)) best = it.key();
    return QColor(best).name();
}

// How many pixels of an image are exactly `colour` ("#rrggbb"): the text's
// colour shows in the inside of its strokes.
inline int pixels_in(const QImage& image, const QString& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y).name() == colour;
    return n;
}

// Which of the frame's buttons are enabled, as a string like "S---" for
// show / correct / incorrect / next.
inline QString frame_state(const BaseQuizApp& app) {
    QString s;
    s += button_of(&app, "show_answer_btn")->isEnabled() ? 'S' : '-';
    s += button_of(&app, "correct_btn")->isEnabled() ? 'C' : '-';
    s += button_of(&app, "incorrect_btn")->isEnabled() ? 'I' : '-';
    s += button_of(&app, "next_btn")->isEnabled() ? 'N' : '-';
    return s;
}

inline void answer(BaseQuizApp& app, bool correct) {
    button_of(&app, "show_answer_btn")->click();
    (correct ? button_of(&app, "correct_btn") : button_of(&app, "incorrect_btn"))->click();
}

// Makes make_words(n) the working directory's word list, records wrong
// answers for the words at `missed` (oldest first), saves `progress` as the
// position to resume at when given, and opens the normal quiz on the list as
// a start would.
inline QuizApp* quiz_with_mistakes(int n, const std::vector<int>& missed,
                                   std::optional<long long> progress = std::nullopt) {
    const WordList words = make_words(n);
    write_word_list(words);
    for (int i : missed) save_result(words[static_cast<std::size_t>(i)], false);
    if (progress) save_progress(*progress);
    return open_quiz(load_words());
}

// Switches from the normal quiz to the review with its button; the review,
// or nullptr when none opened.
inline ReviewApp* open_review(QuizApp* quiz) {
    quiz->root()->findChild<QPushButton*>(QStringLiteral("review_btn"))->click();
    return current_quiz<ReviewApp>();
}

// The normal quiz itself, or the review it switches to (nullptr when none
// opened).
inline BaseQuizApp* quiz_or_review(QuizApp* quiz, bool review) {
    return review ? static_cast<BaseQuizApp*>(open_review(quiz)) : quiz;
}

}  // namespace kelvarin::testing
