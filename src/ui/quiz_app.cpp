#include "ui/quiz_app.h"

#include "core/store/data_manager.h"
#include "ui/dialogs.h"
#include "ui/due_review.h"
#include "ui/open_list.h"
#include "ui/quiz_keys.h"
#include "ui/quiz_navigator.h"
#include "ui/review_app.h"
#include "ui/stats.h"
#include "ui/store_messages.h"

#include <QDebug>

namespace kelvarin {

QuizApp::QuizApp(QuizWindow* root, WordList words)
    : BaseQuizApp(root, {QStringLiteral("honeydew"), window_title(QStringLiteral("Kelvarin")),
                         QStringLiteral("📝 Kelvarin"), QUIZ_CREDIT}),
      words_(std::move(words)),
      round_(words_.size(), load_progress()) {
    auto* stats_btn = add_button(QStringLiteral("📊 統計を見る"), QStringLiteral("stats_btn"),
                                 {QStringLiteral("light cyan"), {}, {}}, Margins::vertical(5));
    auto* review_btn = add_button(QStringLiteral("🔁 復習モード"), QStringLiteral("review_btn"),
                                  {QStringLiteral("light pink"), {}, {}}, Margins::vertical(5));
    stats_btn->setAccessibleDescription(QStringLiteral("日ごとの解答数と正解率のグラフを開きます"));
    review_btn->setAccessibleDescription(QStringLiteral("最近間違えた単語を復習します"));
    connect(stats_btn, &QPushButton::clicked, this, [] { show_daily_stats(); });
    connect(review_btn, &QPushButton::clicked, this, [this] { launch_review_mode(this->root(), dark_mode()); });

    finish_frame(static_cast<int>(words_.size()), {Side::Top, Margins::vertical(5)});
    // Today's review has a key here, named in the review button's tooltip.
    review_btn->setToolTip(QStringLiteral("最近間違えた単語を復習します\n今日の復習（忘れかけた単語）: キー D"));
    if (auto* keys = root->findChild<QuizKeys*>(QString(), Qt::FindDirectChildrenOnly))
        keys->set_todays_review([] { switch_to_due_review(); });
    next_question();
}

void QuizApp::next_question() {
    const NormalRound::Step step = round_.advance();
    if (step.wrapped)
        dialogs().show_info(QStringLiteral("お知らせ"), QStringLiteral("すべての問題が終了しました！最初の問題に戻ります。"));
    present(words_.at(step.word), round_.question_number(), round_.band(),
            static_cast<double>(round_.words_done()));
}

void QuizApp::record(bool correct) {
    if (!save_answer(correct)) return;
    try {
        save_progress(round_.position_after_mark());
    } catch (const FileError& e) {
        // The answer is in the log: it must not be taken twice, so the quiz
        // moves on; the position is saved again at the next mark or on leaving.
        dialogs().show_error(QStringLiteral("エラー"), describe_failure(e, QStringLiteral("進捗ファイル")) +
                                                         QStringLiteral("\n解答は結果ファイルに保存されています。"));
    }
    enter_answered_state();
}

void QuizApp::exit_quiz() {
    if (!may_leave(QStringLiteral("保存せずに終了"))) return;
    try {
        save_progress(round_.position_on_leaving());
    } catch (const FileError& e) {
        // Saying "saved" would be untrue. The learner may make room and press
        // 「終了」 again, or leave without the position; the window stays
        // unless they choose to leave, so a lasting fault cannot lock them in.
        const bool leave = dialogs().ask_after_error(
            QStringLiteral("エラー"),
            describe_failure(e, QStringLiteral("進捗ファイル")) +
                QStringLiteral("\n今回の位置は保存されていません。保存せずに終了しますか？\n"
                               "「戻る」を選ぶと、問題を直してからもう一度「終了」を押せます。"),
            QStringLiteral("保存せずに終了"), QStringLiteral("戻る"));
        if (leave) quiz_navigator().end_program();
        return;
    }
    set_progress(static_cast<double>(round_.position_on_leaving()));
    dialogs().show_info(QStringLiteral("終了"), QStringLiteral("進捗を保存しました。またいつでも再開できます！"));
    quiz_navigator().end_program();
}

void QuizApp::save_position_on_stop() {
    try {
        save_progress(round_.position_on_leaving());
    } catch (const FileError& e) {
        qWarning().noquote() << describe_failure(e, QStringLiteral("進捗ファイル"));
    }
}

QuizApp* open_normal_quiz(bool dark_mode) { return quiz_navigator().open_normal_quiz(dark_mode); }

void launch_quiz() {
    if (open_normal_quiz()) quiz_navigator().run();
}

}  // namespace kelvarin
