/*
 * Builds the widgets both quiz windows share and walks each question through its steps. present()
 * opens a question with the marks off, show_answer() turns them on, and after a mark
 * enter_answered_state() opens the way to next_question(). word_data_ holds the word on show;
 * answer_pending_ remembers a save that could not be confirmed, for the next mark, for leaving and
 * for a stop signal. finish_frame() must follow the constructor before a question is presented.
 */
#include "ui/base_quiz_app.h"

#include "audio/audio_player.h"
#include "ui/dialogs.h"
#include "core/store/data_manager.h"
#include "ui/quiz_keys.h"
#include "ui/quiz_navigator.h"
#include "ui/store_messages.h"

#include <QAccessible>
#include <QDebug>

namespace kelvarin {
namespace {

// Tells assistive technology that a label's text changed, so the new word
// or the revealed answer is read out.
void announce(QLabel* label) {
    // named() sets a description but no accessible name, so a label's name is its text and
    // NameChanged is the event that fits new text.
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

ColoredLabel* named(ColoredLabel* label, const char* name, const QString& description) {
    label->setObjectName(QLatin1String(name));
    label->setAccessibleDescription(description);
    return label;
}

}  // namespace

BaseQuizApp::BaseQuizApp(QuizWindow* root_window, FrameLook look)
    : QObject(root_window), root_(root_window), look_(std::move(look)) {
    // Without a sound device the quiz still works: the failure is told at the
    // first press of the audio button instead.
    request_audio_device();
    const QString& bg = look_.background;
    root_->setWindowTitle(look_.title);
    root_->resize(500, 580);
    // exit_quiz() belongs to the concrete window, which is not constructed yet: the handler may
    // only run later, once the virtual call can reach it.
    root_->set_close_handler([this] { exit_quiz(); });
    set_window_background(root_, bg);
    layout_ = new PackLayout(root_);

    header_label_ =
        named(new ColoredLabel(look_.header, quiz_font(14, true), {bg, QStringLiteral("dark green"), {}}, root_),
              "header_label", QStringLiteral("画面の見出し"));
    layout_->pack(header_label_, Side::Top, Margins::vertical(10, 2));
    sub_label_ = named(new ColoredLabel(look_.sub_line, quiz_font(10), {bg, {}, {}}, root_), "sub_label",
                       QStringLiteral("画面の説明"));
    layout_->pack(sub_label_, Side::Top);
    question_label_ = named(new ColoredLabel({}, quiz_font(16), {bg, {}, {}}, root_), "question_label",
                            QStringLiteral("問題: 英単語と登録番号"));
    layout_->pack(question_label_, Side::Top, Margins::vertical(20));

    auto* answer_frame = new QWidget(root_);
    answer_frame->setObjectName(QStringLiteral("answer_frame"));
    set_window_background(answer_frame, bg);
    auto* answer_layout = new PackLayout(answer_frame);
    // The answer's three lines line up on the left; the block is centred.
    answer_label_ = named(new BlockLabel({}, quiz_font(12), {bg, {}, {}}, answer_frame), "answer_label",
                          QStringLiteral("答え: 意味、派生語、例文"));
    answer_layout->pack(answer_label_, Side::Top);
    layout_->pack(answer_frame, Side::Top);

    show_answer_btn_ = add_button(QStringLiteral("答えを見る"), QStringLiteral("show_answer_btn"),
                                  {QStringLiteral("light blue"), {}, {}}, Margins::vertical(10));
    correct_btn_ = add_button(QStringLiteral("正解"), QStringLiteral("correct_btn"),
                              {QStringLiteral("light green"), QStringLiteral("white"), QStringLiteral("dark green")},
                              Margins::around(50, 10), Side::Left);
    incorrect_btn_ = add_button(QStringLiteral("不正解"), QStringLiteral("incorrect_btn"),
                                {QStringLiteral("tomato"), QStringLiteral("white"), QStringLiteral("firebrick")},
                                Margins::around(50, 10), Side::Right);
    next_btn_ = add_button(QStringLiteral("🌱 次の問題へ"), QStringLiteral("next_btn"),
                           {QStringLiteral("light yellow"), {}, {}}, Margins::vertical(10));
    auto* exit_btn = add_button(QStringLiteral("終了"), QStringLiteral("exit_btn"), {QStringLiteral("gray90"), {}, {}},
                                Margins::vertical(5));
    // show_answer_btn_ stays on, but a press before the first present() does nothing because
    // word_data_ is still empty.
    for (ColoredButton* waiting : {correct_btn_, incorrect_btn_, next_btn_}) waiting->setEnabled(false);

    // Each button's accessible name is its own text (Qt's default); the
    // descriptions say what it does.
    show_answer_btn_->setAccessibleDescription(QStringLiteral("答えを表示します。キー: Space または Enter"));
    correct_btn_->setAccessibleDescription(QStringLiteral("正解として記録します。キー: O または ←"));
    incorrect_btn_->setAccessibleDescription(QStringLiteral("不正解として記録します。キー: X または →"));
    next_btn_->setAccessibleDescription(QStringLiteral("次の単語に進みます。キー: Space または Enter"));
    exit_btn->setAccessibleDescription(QStringLiteral("この画面を終了します"));

    connect(show_answer_btn_, &QPushButton::clicked, this, [this] { show_answer(); });
    connect(correct_btn_, &QPushButton::clicked, this, [this] { record(true); });
    connect(incorrect_btn_, &QPushButton::clicked, this, [this] { record(false); });
    connect(next_btn_, &QPushButton::clicked, this, [this] { next_question(); });
    connect(exit_btn, &QPushButton::clicked, this, [this] { exit_quiz(); });

    // Nothing paints before the event loop runs, so showing now costs nothing
    // and puts the window behind any notice shown while it is being built.
    root_->show();
    // The concrete class is not constructed yet and speech_, theme_ and progress_bar_ are still
    // unset, so adopt() must not use them or call a virtual method of this object.
    quiz_navigator().adopt(this);
}

// The button goes into layout_ as it is made, so the order of the calls is the order of packing.
ColoredButton* BaseQuizApp::add_button(const QString& text, const QString& name, WidgetColors colors,
                                       Margins margins, Side side) {
    auto* button = new ColoredButton(text, quiz_font(12), std::move(colors), root_);
    button->setObjectName(name);
    layout_->pack(button, side, margins);
    return button;
}

void BaseQuizApp::finish_frame(int bar_maximum, BarPlacement bar) {
    auto* toggle_theme_btn = add_button({}, QStringLiteral("toggle_theme_btn"),
                                        {QStringLiteral("light gray"), {}, {}}, Margins::vertical(5));
    toggle_theme_btn->setAccessibleDescription(QStringLiteral("明るい配色と暗い配色を切り替えます"));
    play_audio_btn_ = add_button(QStringLiteral("🔊 英語音声を聞く"), QStringLiteral("play_audio_btn"),
                                 {QStringLiteral("light cyan"), {}, {}}, Margins::vertical(5));
    play_audio_btn_->setEnabled(false);
    play_audio_btn_->setAccessibleDescription(QStringLiteral("単語、派生語、例文を英語で読み上げます。キー: S"));
    auto* status = named(new ColoredLabel({}, quiz_font(12), {look_.background, QStringLiteral("green"), {}}, root_),
                         "audio_status_label", QStringLiteral("音声の再生状況"));
    layout_->pack(status, Side::Top, Margins::vertical(2));
    speech_ = new SpeechControl(*status, this);
    speech_->setObjectName(QStringLiteral("speech"));
    // theme_ can only be made here, since it is given both buttons added above; theme()
    // dereferences it unchecked and needs this to have run.
    theme_.emplace(ThemedWidgets{root_, look_.background, {header_label_, sub_label_, question_label_, answer_label_},
                                 toggle_theme_btn, play_audio_btn_});
    connect(toggle_theme_btn, &QPushButton::clicked, this, [this] { theme_->toggle(); });
    connect(play_audio_btn_, &QPushButton::clicked, this, [this] { play_audio(); });

    bar_styles_ = quiz_bar_styles();
    progress_bar_ = new StyledProgressBar(300, root_);
    progress_bar_->setObjectName(QStringLiteral("progress_bar"));
    progress_bar_->setAccessibleName(QStringLiteral("進み具合"));
    progress_bar_->setMaximum(bar_maximum);
    progress_bar_->set_style(RED_BAR_STYLE, bar_styles_);
    progress_bar_->setValue(0);
    layout_->pack(progress_bar_, bar.side, bar.margins);

    // Comes last because play_audio_btn_ is null until this method has made it.
    new QuizKeys(root_, {show_answer_btn_, correct_btn_, incorrect_btn_, next_btn_, play_audio_btn_});
}

// A pending answer has to be settled before a new word comes up: answer_pending_ is not reset
// here, and save_answer() would hand the new word's mark to finish_pending_result().
void BaseQuizApp::present(const WordRecord& word, long long number, ShareBand band, double bar_value) {
    word_data_ = word;
    // counter() is one ahead: with 7 on show it gives 8, and before the first question 1.
    shown_number_ = number;
    question_label_->setText(question_text(number, *word_data_));
    answer_label_->clear();
    show_answer_btn_->setEnabled(true);
    for (ColoredButton* waiting : {correct_btn_, incorrect_btn_, next_btn_, play_audio_btn_})
        waiting->setEnabled(false);
    // Focus moves after the states are set, since a disabled button cannot take it and the one
    // focused before may just have been turned off.
    show_answer_btn_->setFocus();
    announce(question_label_);
    progress_bar_->set_style(bar_style_for(band), bar_styles_);
    set_progress(bar_value);
}

void BaseQuizApp::show_answer() {
    if (!word_data_) return;
    answer_label_->setText(answer_text(*word_data_));
    for (ColoredButton* mark : {correct_btn_, incorrect_btn_, play_audio_btn_}) mark->setEnabled(true);
    show_answer_btn_->setEnabled(false);
    correct_btn_->setFocus();
    announce(answer_label_);
}

// Both marks go off so that one answer is not recorded twice. save_answer() leaves the buttons
// alone, so after a failed save they stay on for another try as long as this is not called.
void BaseQuizApp::enter_answered_state() {
    correct_btn_->setEnabled(false);
    incorrect_btn_->setEnabled(false);
    next_btn_->setEnabled(true);
    next_btn_->setFocus();
}

// The cast drops the fraction: 7.9 shows as 7.
void BaseQuizApp::set_progress(double value) {
    progress_bar_->setValue(static_cast<int>(value));
}

void BaseQuizApp::play_audio() {
    if (word_data_) speech_->play_audio(*word_data_);
}

namespace {

// Why the answer on show is not saved, and what the learner can do.
QString unsaved_answer_text(const FileError& e, bool pending) {
    const QString why = describe_failure(e, QStringLiteral("結果ファイル"));
    if (!pending) return why + QStringLiteral("\nこの解答は保存されていません。");
    return why + QStringLiteral("\nこの解答はまだ保存されていません（ディスクへの書き込みを確認できませんでした）。"
                                "もう一度「正解」か「不正解」を押すと、保存し直します。");
}

}  // namespace

// Needs a word on show, as word_data_ is dereferenced unchecked. For example, a first mark whose
// write is not confirmed sets answer_pending_ and returns false; a second mark then goes to
// finish_pending_result() with its own value, not to save_result() as a new answer.
bool BaseQuizApp::save_answer(bool correct) {
    try {
        if (answer_pending_) finish_pending_result(correct);
        else save_result(*word_data_, correct);
        answer_pending_ = false;
        return true;
    } catch (const NotDurableError& e) {
        // NotDurableError is caught ahead of FileError, which would also take it, because only
        // here does the answer become pending.
        answer_pending_ = true;
        dialogs().show_error(QStringLiteral("エラー"), unsaved_answer_text(e, true));
    } catch (const FileError& e) {
        // The flag keeps its value: a failed retry stays pending, while after a first save that
        // failed outright the next mark calls save_result() again.
        dialogs().show_error(QStringLiteral("エラー"), unsaved_answer_text(e, answer_pending_));
    }
    return false;
}

bool BaseQuizApp::may_leave(const QString& leave) {
    if (!answer_pending_) return true;
    try {
        finish_pending_result();
        answer_pending_ = false;
        return true;
    } catch (const FileError& e) {
        // Going on returns true with answer_pending_ still set, so a later save_pending_on_stop()
        // on this object would try once more.
        return dialogs().ask_after_error(
            QStringLiteral("エラー"),
            unsaved_answer_text(e, true) +
                QStringLiteral("\nこのまま移ると、この解答は失われることがあります。保存せずに移りますか？"),
            leave, QStringLiteral("戻る"));
    }
}

void BaseQuizApp::save_pending_on_stop() {
    if (!answer_pending_) return;
    try {
        finish_pending_result();
        answer_pending_ = false;
    } catch (const FileError& e) {
        // Logged rather than shown, as a dialog would hold up the stop until someone answered it.
        // The flag stays set.
        qWarning().noquote() << unsaved_answer_text(e, true);
    }
}

}  // namespace kelvarin
