#include "ui/quiz_app.h"

#include "ui/dialogs.h"
#include "core/process/stop_signals.h"
#include "core/store/data_manager.h"
#include "ui/open_list.h"
#include "ui/review_app.h"
#include "ui/stats.h"
#include "ui/store_messages.h"

#include <QApplication>
#include <QDebug>

namespace kelvarin {

QuizApp::QuizApp(QuizWindow* root, WordList words)
    : BaseQuizApp(root, std::move(words),
                  {QStringLiteral("honeydew"), window_title(QStringLiteral("Kelvarin")), QStringLiteral("📝 Kelvarin"),
                   QUIZ_CREDIT}) {
    set_index(load_progress());

    auto* stats_btn = add_button(QStringLiteral("📊 統計を見る"), QStringLiteral("stats_btn"),
                                 {QStringLiteral("light cyan"), {}, {}}, Margins::vertical(5));
    auto* review_btn = add_button(QStringLiteral("🔁 復習モード"), QStringLiteral("review_btn"),
                                  {QStringLiteral("light pink"), {}, {}}, Margins::vertical(5));
    stats_btn->setAccessibleDescription(QStringLiteral("日ごとの解答数と正解率のグラフを開きます"));
    review_btn->setAccessibleDescription(QStringLiteral("最近間違えた単語を復習します"));
    connect(stats_btn, &QPushButton::clicked, this, [] { show_daily_stats(); });
    connect(review_btn, &QPushButton::clicked, this, [this] { launch_review_mode(this->root(), dark_mode()); });

    finish_frame(static_cast<int>(this->words().size()), {Side::Top, Margins::vertical(5)});
    next_question();
}

void QuizApp::next_question() {
    if (index() >= static_cast<long long>(words().size())) {
        set_index(0);
        restart_counter();
        dialogs().show_info(QStringLiteral("お知らせ"), QStringLiteral("すべての問題が終了しました！最初の問題に戻ります。"));
    }
    const auto at = static_cast<std::size_t>(index());
    set_index(index() + 1);
    const double progress_ratio = static_cast<double>(index()) / static_cast<double>(words().size());
    present(at, progress_ratio, static_cast<double>(index()));
}

void QuizApp::record(bool correct) {
    if (!save_answer(correct)) return;
    try {
        save_progress(index());
    } catch (const FileError& e) {
        // The answer is in the log: it must not be taken twice, so the quiz
        // moves on; the position is saved again at the next mark or on leaving.
        dialogs().show_error(QStringLiteral("エラー"), describe_failure(e, QStringLiteral("進捗ファイル")) +
                                                         QStringLiteral("\n解答は結果ファイルに保存されています。"));
    }
    enter_answered_state();
}

void QuizApp::exit_quiz() {
    try {
        save_progress(index() - 1);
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
        if (leave) quit_program();
        return;
    }
    set_progress(static_cast<double>(index() - 1));
    dialogs().show_info(QStringLiteral("終了"), QStringLiteral("進捗を保存しました。またいつでも再開できます！"));
    quit_program();
}

void QuizApp::quit_program() {
    // Chart windows end with the program rather than keep it running.
    close_chart_windows();
    root()->destroy();
}

void QuizApp::save_position_on_stop() {
    try {
        save_progress(index() - 1);
    } catch (const FileError& e) {
        qWarning().noquote() << describe_failure(e, QStringLiteral("進捗ファイル"));
    }
}

QuizApp* open_normal_quiz(bool dark_mode) {
    std::optional<WordList> words = load_study_words();
    if (!words || words->empty()) return nullptr;
    auto* quiz = new QuizApp(new QuizWindow, std::move(*words));
    if (dark_mode) quiz->toggle_theme();
    return quiz;
}

void launch_quiz() {
    if (open_normal_quiz()) run_quiz_windows();
}

void run_quiz_windows() {
    // A stop signal taken while the window was being built (under the
    // end-of-list notice) has already ended the loops; the main loop would
    // forget that.
    if (!stop_signal()) QApplication::exec();
    if (stop_signal()) {
        // Every mark is saved already; the position is saved as 「終了」 saves
        // it, without the farewell, which would hold the program up. The
        // review keeps no position.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<QuizWindow*>(widget); window && !window->is_destroyed())
                if (auto* quiz = window->findChild<QuizApp*>(QString(), Qt::FindDirectChildrenOnly))
                    quiz->save_position_on_stop();
    }
}

}  // namespace kelvarin
