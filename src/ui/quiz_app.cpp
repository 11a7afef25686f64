#include "ui/quiz_app.h"

#include "audio/audio_player.h"
#include "core/data_manager.h"
#include "core/dialogs.h"
#include "core/stop_signals.h"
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
    // Without a sound device the quiz still works: the failure is told at the
    // first press of the audio button instead.
    request_audio_device();
    index_ = load_progress();

    auto* stats_btn = add_button(QStringLiteral("📊 統計を見る"), QStringLiteral("stats_btn"),
                                 {QStringLiteral("light cyan"), {}, {}}, Margins::vertical(5));
    auto* review_btn = add_button(QStringLiteral("🔁 復習モード"), QStringLiteral("review_btn"),
                                  {QStringLiteral("light pink"), {}, {}}, Margins::vertical(5));
    stats_btn->setAccessibleDescription(QStringLiteral("日ごとの解答数と正解率のグラフを開きます"));
    review_btn->setAccessibleDescription(QStringLiteral("最近間違えた単語を復習します"));
    connect(stats_btn, &QPushButton::clicked, this, [] { show_daily_stats(); });
    connect(review_btn, &QPushButton::clicked, this, [this] { launch_review_mode(this->root, dark_mode()); });

    finish_frame(static_cast<int>(words_.size()), {Side::Top, Margins::vertical(5)});
    next_question();
}

void QuizApp::next_question() {
    if (index_ >= static_cast<long long>(words_.size())) {
        index_ = 0;
        counter_ = 1;
        dialogs().show_info(QStringLiteral("お知らせ"), QStringLiteral("すべての問題が終了しました！最初の問題に戻ります。"));
    }
    word_data_ = words_[static_cast<std::size_t>(index_)];
    ++index_;
    const double progress_ratio = static_cast<double>(index_) / static_cast<double>(words_.size());
    present(progress_ratio, static_cast<double>(index_));
}

void QuizApp::record(bool correct) {
    if (!save_answer(correct)) return;
    try {
        save_progress(index_);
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
        save_progress(index_ - 1);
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
    set_progress(static_cast<double>(index_ - 1));
    dialogs().show_info(QStringLiteral("終了"), QStringLiteral("進捗を保存しました。またいつでも再開できます！"));
    quit_program();
}

void QuizApp::quit_program() {
    // Chart windows end with the program rather than keep it running.
    close_chart_windows();
    root->destroy();
}

void QuizApp::save_position_on_stop() {
    try {
        save_progress(index_ - 1);
    } catch (const FileError& e) {
        qWarning().noquote() << describe_failure(e, QStringLiteral("進捗ファイル"));
    }
}

void launch_quiz() {
    WordList words = load_study_words();
    if (words.empty()) return;
    new QuizApp(new QuizWindow, std::move(words));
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
