/*
 * Takes a review window from its first question to the window that follows it. The constructor
 * presents the first question; each later next_question() either moves the round on and presents a
 * word or, once the round is done, ends the review. An answer counts towards the round after it
 * has been saved. Each way out asks the navigator for the next window and passes this one's theme
 * on.
 */
#include "ui/review_app.h"

#include "core/history/recent_mistakes.h"
#include "core/store/data_manager.h"
#include "ui/dialogs.h"
#include "ui/open_list.h"
#include "ui/quiz_navigator.h"
#include "ui/due_review.h"

namespace kelvarin {

// Relies on the default kind, so a review built from a bare word list is a Mistakes review.
ReviewApp::ReviewApp(QuizWindow* root, WordList words) : ReviewApp(root, ReviewRound(std::move(words))) {}

namespace {

// `words` appears in the header of today's review alone; the mistakes header ignores it.
FrameLook look_of(ReviewKind kind, std::size_t words) {
    if (kind == ReviewKind::Today)
        return {QStringLiteral("mistyrose"), window_title(TODAYS_REVIEW_TITLE), QStringLiteral("📅 今日の復習"),
                QStringLiteral("忘れかけた単語を、忘れる前にもう一度（%1 語）").arg(words)};
    return {QStringLiteral("mistyrose"), window_title(REVIEW_TITLE), QStringLiteral("🔁 復習モード"),
            QStringLiteral("間違えた単語をもう一度確認しましょう")};
}

}  // namespace

// The base is constructed before the members, so look_of() reads round.size() while `round` is
// still whole; the move into round_ comes after. From there on the body must use round_, not
// `round`.
ReviewApp::ReviewApp(QuizWindow* root, ReviewRound round, ReviewKind kind)
    : BaseQuizApp(root, look_of(kind, round.size())), round_(std::move(round)), kind_(kind) {
    // The bar sits at the bottom of the middle column.
    finish_frame(static_cast<int>(round_.size()), {Side::Bottom, Margins::vertical(30)});
    // Needs round_, kind_ and the finished frame. Called from a constructor, it runs this class's
    // version even if a derived class overrides it.
    next_question();
}

void ReviewApp::next_question() {
    if (round_.done()) {
        // The kind decides the ending: today's review may go on with another round, while the
        // mistakes review reports its count and returns to the normal quiz.
        if (kind_ == ReviewKind::Today) {
            finish_todays_review();
            return;
        }
        dialogs().show_info(QStringLiteral("復習完了"), QStringLiteral("すべての復習が終わりました！\n今回の復習で %1 問クリアしました！")
                                                            .arg(round_.cleared()));
        launch_normal_mode(dark_mode());
        return;
    }
    // Moves the round before its word, number and band are read for present(); the other order
    // would show the previous question's values.
    round_.advance();
    present(round_.on_show(), round_.question_number(), round_.band(), static_cast<double>(round_.cleared()));
}

// Looks up what is still due, then ends in one of three ways: no message when the log failed, an
// offer to go on when another round is ready, or a closing message. Whatever does not lead to
// another round falls through to the normal quiz.
void ReviewApp::finish_todays_review() {
    const bool dark = dark_mode();
    DueOutlook next = todays_outlook();
    const QString done = QStringLiteral("今日の復習（%1 語）が終わりました！").arg(round_.cleared());
    if (next.log_failed) {
        // told already
    } else if (next.round) {
        const bool more = dialogs().ask(
            QStringLiteral("今日の復習"),
            done + QStringLiteral("\nまだ %1 語が今日の復習を待っています。続けますか？").arg(next.due_today),
            QStringLiteral("続ける"), QStringLiteral("通常モードへ"));
        if (more) {
            // The return matters: without it the call at the end would at once replace the new
            // review by a normal quiz.
            quiz_navigator().switch_to_review(std::move(*next.round), dark, ReviewKind::Today);
            return;
        }
    } else {
        dialogs().show_info(QStringLiteral("今日の復習"),
                            next.next_due.isEmpty() ? done : done + QStringLiteral("\n") + next.next_due);
    }
    launch_normal_mode(dark);
}

// When save_answer() returns false, the round stays unmarked and the answered state is not
// entered, so the round never counts an answer that was not saved.
void ReviewApp::record(bool correct) {
    if (!save_answer(correct)) return;
    round_.mark(correct);
    enter_answered_state();
}

// Leaving drops the unfinished round, which lives in this window alone; a refusal from may_leave()
// keeps both.
void ReviewApp::exit_quiz() {
    if (!may_leave(QStringLiteral("保存せずに戻る"))) return;
    dialogs().show_info(QStringLiteral("終了"), QStringLiteral("復習モードを終了し、通常モードに戻ります。"));
    launch_normal_mode(dark_mode());
}

void launch_review_mode(QuizWindow* current_root, bool dark_mode) {
    // A press that reaches a window no longer on show changes nothing.
    if (!quiz_navigator().on_show() || quiz_navigator().on_show()->root() != current_root) return;
    if (!quiz_navigator().on_show()->may_leave(QStringLiteral("保存せずに移る"))) return;
    // Loaded before the switch, so that an empty result can leave the current window in place; a
    // review must not be built over no words.
    WordList words = load_recent_incorrect_words(REVIEW_LIMIT);
    if (words.empty()) {
        dialogs().show_info(QStringLiteral("復習モード"), QStringLiteral("最近の間違いはありません。"));
        return;
    }
    quiz_navigator().switch_to_review(ReviewRound(std::move(words)), dark_mode);
}

void launch_normal_mode(bool dark_mode) { quiz_navigator().switch_to_normal_quiz(dark_mode); }

}  // namespace kelvarin
