#pragma once
// The frame both quiz windows share, stacked by a PackLayout in the top-level
// window `root`: header, sub line, question, answer, the buttons "答えを見る",
// "正解", "不正解", "🌱 次の問題へ" and "終了", then the window's own buttons,
// the theme and audio rows and the progress bar. The concrete window supplies
// what the buttons (and the title bar's close button) do; the frame runs the
// buttons' states, the theme, the speech and the bar.
//
// The widgets are the frame's own. Each carries an object name (its member's
// name without the underscore), which is how tools and tests find them.

#include "core/lists/word_record.h"
#include "core/rounds/share_band.h"
#include "ui/pack_layout.h"
#include "ui/quiz_window.h"
#include "ui/speech_control.h"
#include "ui/styled_widgets.h"
#include "ui/theme_switch.h"

#include <QObject>

#include <optional>

namespace kelvarin {

// What tells the two windows apart at a glance.
struct FrameLook {
    QString background;  // the light theme's window colour
    QString title;
    QString header;
    QString sub_line;
};

// Where the progress bar sits in the middle column.
struct BarPlacement {
    Side side = Side::Top;
    Margins margins;
};

class BaseQuizApp : public QObject {
    Q_OBJECT
public:
    virtual void next_question() = 0;
    // Shows meaning, derivatives and example, and enables the marks and the
    // audio button.
    void show_answer();
    virtual void record(bool correct) = 0;
    virtual void exit_quiz() = 0;
    void toggle_theme() { theme().toggle(); }
    bool dark_mode() const { return theme().dark_mode(); }

    // The audio button's operations, the same in both windows.
    void play_audio();
    void animate_audio_status() { speech_->animate_audio_status(); }
    void stop_audio_animation() { speech_->stop_audio_animation(); }
    void check_audio_end() { speech_->check_audio_end(); }

    // The words the window asks (the review: those still to clear), and
    // where the word on show stands among them.
    virtual const WordList& words() const = 0;
    virtual std::size_t word_index() const = 0;
    // The number the next question will carry (from 1).
    long long counter() const { return shown_number_ + 1; }
    const std::optional<WordRecord>& word_data() const { return word_data_; }
    // The top-level window, which owns this object.
    QuizWindow* root() const { return root_; }

    // Whether the answer on show is in the results log but its save could
    // not be confirmed: the next mark saves it again, once.
    bool answer_pending() const { return answer_pending_; }
    // Before the window gives way: a pending answer is saved again; when
    // that fails too, the learner chooses between leaving without it
    // (`leave` names that choice) and staying. Returns whether to go.
    bool may_leave(const QString& leave);
    // At a stop signal: one more try at a pending answer, and the process
    // log says how it went.
    void save_pending_on_stop();

protected:
    // Builds the first rows in `root` (which then owns this object), asks for
    // the audio device, shows the window and reports it to the navigator as
    // the one on show. The concrete window adds its own buttons, then calls
    // finish_frame().
    BaseQuizApp(QuizWindow* root, FrameLook look);

    // A 12 pt button of the middle column, named `name` for tools and tests.
    ColoredButton* add_button(const QString& text, const QString& name, WidgetColors colors, Margins margins,
                              Side side = Side::Top);
    // The theme button, the audio button (disabled), the audio status line
    // and the progress bar (0 of `bar_maximum`, red), then the keys.
    void finish_frame(int bar_maximum, BarPlacement bar);

    // Puts `word` on show as question `number`, empties the answer, enables
    // only "答えを見る", and sets the bar to `bar_value` in the colour of
    // `band`.
    void present(const WordRecord& word, long long number, ShareBand band, double bar_value);
    // After a mark: "正解"/"不正解" off, "🌱 次の問題へ" on and focused.
    void enter_answered_state();
    // The bar's value alone; the style stays.
    void set_progress(double value);
    // Appends the answer to the results log, or saves the pending one again
    // with this mark. On failure the learner is told which file failed and
    // that the answer is not saved (yet); returns false.
    bool save_answer(bool correct);

    ThemeSwitch& theme() { return *theme_; }
    const ThemeSwitch& theme() const { return *theme_; }

private:
    QuizWindow* const root_;
    long long shown_number_ = 0;  // the question number on show
    std::optional<WordRecord> word_data_;
    bool answer_pending_ = false;

    FrameLook look_;
    BarStyles bar_styles_;

    PackLayout* layout_ = nullptr;
    // The texts, top to bottom.
    ColoredLabel* header_label_ = nullptr;
    ColoredLabel* sub_label_ = nullptr;
    ColoredLabel* question_label_ = nullptr;
    ColoredLabel* answer_label_ = nullptr;
    // The buttons whose states follow the steps of a question.
    ColoredButton* show_answer_btn_ = nullptr;
    ColoredButton* correct_btn_ = nullptr;
    ColoredButton* incorrect_btn_ = nullptr;
    ColoredButton* next_btn_ = nullptr;
    ColoredButton* play_audio_btn_ = nullptr;
    StyledProgressBar* progress_bar_ = nullptr;
    SpeechControl* speech_ = nullptr;
    std::optional<ThemeSwitch> theme_;  // once its buttons exist
};

}  // namespace kelvarin
