#include "ui/quiz_navigator.h"

#include "core/process/stop_signals.h"
#include "core/rounds/review_round.h"
#include "ui/base_quiz_app.h"
#include "ui/open_list.h"
#include "ui/quiz_app.h"
#include "ui/quiz_window.h"
#include "ui/review_app.h"
#include "ui/stats.h"

#include <QApplication>

namespace kelvarin {

BaseQuizApp* QuizNavigator::on_show() const {
    if (!on_show_ || on_show_->root()->is_destroyed()) return nullptr;
    return on_show_.data();
}

QuizApp* QuizNavigator::normal_quiz_on_show() const { return qobject_cast<QuizApp*>(on_show()); }

QWidget* QuizNavigator::window_on_show() const {
    BaseQuizApp* quiz = on_show();
    return quiz && quiz->root()->isVisible() ? quiz->root() : nullptr;
}

void QuizNavigator::adopt(BaseQuizApp* quiz) { on_show_ = quiz; }

QuizApp* QuizNavigator::open_normal_quiz(bool dark) {
    std::optional<WordList> words = load_study_words();
    if (!words || words->empty()) return nullptr;
    auto* quiz = new QuizApp(new QuizWindow, std::move(*words));
    if (dark) quiz->toggle_theme();
    return quiz;
}

ReviewApp* QuizNavigator::open_review(ReviewRound round, bool dark, ReviewKind kind) {
    auto* review = new ReviewApp(new QuizWindow, std::move(round), kind);
    if (dark) review->toggle_theme();
    return review;
}

void QuizNavigator::close_on_show() {
    if (BaseQuizApp* quiz = on_show()) quiz->root()->destroy();
    on_show_ = nullptr;
}

ReviewApp* QuizNavigator::switch_to_review(ReviewRound round, bool dark, ReviewKind kind) {
    close_on_show();
    return open_review(std::move(round), dark, kind);
}

void QuizNavigator::switch_to_normal_quiz(bool dark) {
    close_on_show();
    if (stop_signal()) return;
    // No quiz window is left, so the program ends.
    if (!open_normal_quiz(dark)) close_chart_windows();
}

void QuizNavigator::end_program() {
    // Chart windows end with the program rather than keep it running.
    close_chart_windows();
    close_on_show();
}

void QuizNavigator::save_on_stop() {
    if (BaseQuizApp* window = on_show()) window->save_pending_on_stop();
    // The review keeps no position.
    if (QuizApp* quiz = normal_quiz_on_show()) quiz->save_position_on_stop();
}

void QuizNavigator::raise_window() {
    QWidget* window = window_on_show();
    if (!window) return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

void QuizNavigator::run() {
    // A stop signal taken while the window was being built (under the
    // end-of-list notice) has already ended the loops; the main loop would
    // forget that.
    if (!stop_signal()) QApplication::exec();
    // Every mark is saved already; the position is saved as 「終了」 saves
    // it, without the farewell, which would hold the program up.
    if (stop_signal()) save_on_stop();
}

QuizNavigator& quiz_navigator() {
    static QuizNavigator navigator;
    return navigator;
}

}  // namespace kelvarin
