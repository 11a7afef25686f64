#include "ui/review_app.h"

#include "core/history/recent_mistakes.h"
#include "core/store/data_manager.h"
#include "ui/dialogs.h"
#include "ui/open_list.h"
#include "ui/quiz_navigator.h"

namespace kelvarin {

ReviewApp::ReviewApp(QuizWindow* root, WordList words) : ReviewApp(root, ReviewRound(std::move(words))) {}

ReviewApp::ReviewApp(QuizWindow* root, ReviewRound round)
    : BaseQuizApp(root, {QStringLiteral("mistyrose"), window_title(REVIEW_TITLE), QStringLiteral("🔁 復習モード"),
                         QStringLiteral("間違えた単語をもう一度確認しましょう")}),
      round_(std::move(round)) {
    // The bar sits at the bottom of the middle column.
    finish_frame(static_cast<int>(round_.size()), {Side::Bottom, Margins::vertical(30)});
    next_question();
}

void ReviewApp::next_question() {
    if (round_.done()) {
        dialogs().show_info(QStringLiteral("復習完了"), QStringLiteral("すべての復習が終わりました！\n今回の復習で %1 問クリアしました！")
                                                            .arg(round_.cleared()));
        launch_normal_mode(dark_mode());
        return;
    }
    round_.advance();
    present(round_.on_show(), round_.question_number(), round_.band(), static_cast<double>(round_.cleared()));
}

void ReviewApp::record(bool correct) {
    if (!save_answer(correct)) return;
    round_.mark(correct);
    enter_answered_state();
}

void ReviewApp::exit_quiz() {
    if (!may_leave(QStringLiteral("保存せずに戻る"))) return;
    dialogs().show_info(QStringLiteral("終了"), QStringLiteral("復習モードを終了し、通常モードに戻ります。"));
    launch_normal_mode(dark_mode());
}

void launch_review_mode(QuizWindow* current_root, bool dark_mode) {
    // A press that reaches a window no longer on show changes nothing.
    if (!quiz_navigator().on_show() || quiz_navigator().on_show()->root() != current_root) return;
    if (!quiz_navigator().on_show()->may_leave(QStringLiteral("保存せずに移る"))) return;
    WordList words = load_recent_incorrect_words(REVIEW_LIMIT);
    if (words.empty()) {
        dialogs().show_info(QStringLiteral("復習モード"), QStringLiteral("最近の間違いはありません。"));
        return;
    }
    quiz_navigator().switch_to_review(ReviewRound(std::move(words)), dark_mode);
}

void launch_normal_mode(bool dark_mode) { quiz_navigator().switch_to_normal_quiz(dark_mode); }

}  // namespace kelvarin
