#pragma once
// The frame both quiz windows share: header, sub line, question, answer, and
// the buttons "答えを見る", "正解", "不正解", "🌱 次の問題へ" and "終了",
// stacked by a PackLayout in the top-level window `root`. The concrete window
// supplies what the buttons (and the title bar's close button) do.

#include "core/word_record.h"
#include "ui/pack_layout.h"
#include "ui/quiz_window.h"
#include "ui/speech_control.h"
#include "ui/styled_widgets.h"

#include <QObject>

#include <optional>

namespace kelvarin {

class BaseQuizApp : public QObject {
    Q_OBJECT
public:
    // Builds the frame in `root` (which then owns this object) and shows it.
    BaseQuizApp(QuizWindow* root, WordList words, const QString& bg_color, const QString& title,
                const QString& header_text, const QString& sub_text);

    virtual void next_question() = 0;
    virtual void show_answer();  // the reveal both windows share
    virtual void record(bool correct) = 0;
    virtual void exit_quiz() = 0;

    // The audio button's operations, the same in both windows.
    void play_audio();
    void animate_audio_status() { speech->animate_audio_status(); }
    void stop_audio_animation() { speech->stop_audio_animation(); }
    void check_audio_end() { speech->check_audio_end(); }

    const WordList& words() const { return words_; }
    long long index() const { return index_; }
    const std::optional<WordRecord>& word_data() const { return word_data_; }
    const QString& bg_color() const { return bg_color_; }
    double progress_var() const { return progress_var_; }

    // The window and its widgets, in the order they are stacked.
    QuizWindow* const root;
    PackLayout* layout = nullptr;
    ColoredLabel* header_label = nullptr;
    ColoredLabel* sub_label = nullptr;
    ColoredLabel* question_label = nullptr;
    QWidget* answer_frame = nullptr;
    ColoredLabel* answer_label = nullptr;
    ColoredButton* show_answer_btn = nullptr;
    ColoredButton* correct_btn = nullptr;
    ColoredButton* incorrect_btn = nullptr;
    ColoredButton* next_btn = nullptr;
    ColoredButton* exit_btn = nullptr;
    SpeechControl* speech = nullptr;  // with the audio rows

protected:
    // A 12 pt button of the window's middle column.
    ColoredButton* add_button(const QString& text, WidgetColors colors, Margins margins, Side side = Side::Top);
    // The rows both windows add: the theme button, the audio button (disabled)
    // and the audio status line on the window's light background, with the
    // speech behind them.
    struct ThemeAndAudioRows {
        ColoredButton* toggle_theme_btn;
        ColoredButton* play_audio_btn;
        ColoredLabel* audio_status_label;
    };
    ThemeAndAudioRows add_theme_and_audio_rows();
    // A 300 px progress bar with the three bar styles, starting red at 0.
    StyledProgressBar* add_progress_bar(int maximum, Side side, Margins margins);
    // The bar's style for the share done, and its value.
    void show_progress(StyledProgressBar* bar, double share_done, double value);
    // The bar's value alone; the style stays.
    void set_progress(StyledProgressBar* bar, double value);
    // Sets the question line, empties the answer and enables only "答えを見る";
    // the window disables its own extra buttons.
    void present(long long counter);
    // After a mark: "正解"/"不正解" off, "🌱 次の問題へ" on and focused.
    void enter_answered_state();
    // The keyboard keys and the accessible descriptions; once all buttons exist.
    void bind_keys();
    // Appends the answer to the results log. On failure the learner is told
    // which file failed and that the answer was not saved; returns false.
    bool save_answer(bool correct);

    BarStyles style_;
    double progress_var_ = 0;  // the value the window's bar shows
    WordList words_;
    long long index_ = 0;
    std::optional<WordRecord> word_data_;

private:
    QString bg_color_;
};

// The window background as a style sheet (the window itself, not its children).
void set_window_background(QWidget* window, const QString& x11_name);

}  // namespace kelvarin
