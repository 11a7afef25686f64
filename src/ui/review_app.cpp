#include "ui/review_app.h"

#include "ui/dialogs.h"
#include "core/process/stop_signals.h"
#include "core/store/data_manager.h"
#include "ui/open_list.h"
#include "ui/quiz_app.h"
#include "ui/stats.h"

namespace kelvarin {

ReviewApp::ReviewApp(QuizWindow* root, WordList words)
    : BaseQuizApp(root, std::move(words),
                  {QStringLiteral("mistyrose"), window_title(REVIEW_TITLE), QStringLiteral("🔁 復習モード"),
                   QStringLiteral("間違えた単語をもう一度確認しましょう")}) {
    // The bar sits at the bottom of the middle column.
    finish_frame(static_cast<int>(this->words().size()), {Side::Bottom, Margins::vertical(30)});
    next_question();
}

void ReviewApp::next_question() {
    if (words().empty()) {
        dialogs().show_info(QStringLiteral("復習完了"),
                            QStringLiteral("すべての復習が終わりました！\n今回の復習で %1 問クリアしました！").arg(correct_count_));
        return_to_normal_quiz();
        return;
    }
    if (index() >= static_cast<long long>(words().size())) set_index(0);  // a new pass
    const auto remaining = static_cast<double>(words().size());
    const auto cleared = static_cast<double>(correct_count_);
    present(static_cast<std::size_t>(index()), cleared / (cleared + remaining), cleared);
}

void ReviewApp::record(bool correct) {
    if (!save_answer(correct)) return;
    if (correct) {
        drop_word(static_cast<std::size_t>(index()));
        ++correct_count_;
    } else {
        set_index(index() + 1);
    }
    enter_answered_state();
}

void ReviewApp::exit_quiz() {
    dialogs().show_info(QStringLiteral("終了"), QStringLiteral("復習モードを終了し、通常モードに戻ります。"));
    return_to_normal_quiz();
}

void ReviewApp::return_to_normal_quiz() {
    const bool dark = dark_mode();
    root()->destroy();
    launch_normal_mode(dark);
}

void launch_review_mode(QuizWindow* current_root, bool dark_mode) {
    WordList words = load_recent_incorrect_words(20);
    if (words.empty()) {
        dialogs().show_info(QStringLiteral("復習モード"), QStringLiteral("最近の間違いはありません。"));
        return;
    }
    // No farewell and no saved position: the normal quiz simply gives way.
    current_root->destroy();
    auto* review = new ReviewApp(new QuizWindow, std::move(words));
    if (dark_mode) review->toggle_theme();
}

void launch_normal_mode(bool dark_mode) {
    // Leaving the review while a stop signal ends the program: no new window.
    if (stop_signal()) return;
    if (!open_normal_quiz(dark_mode)) close_chart_windows();  // no quiz window is left, so the program ends
}

}  // namespace kelvarin
