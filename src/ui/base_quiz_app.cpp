#include "ui/base_quiz_app.h"

#include "core/data_manager.h"
#include "core/dialogs.h"
#include "ui/store_messages.h"
#include "ui/quiz_keys.h"
#include "ui/theme_switch.h"

#include <QAccessible>
#include "ui/x11_colors.h"

namespace kelvarin {

void set_window_background(QWidget* window, const QString& x11_name) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, x11_color(x11_name));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setProperty("background_name", x11_name);
}

BaseQuizApp::BaseQuizApp(QuizWindow* root_window, WordList words, const QString& bg_color, const QString& title,
                         const QString& header_text, const QString& sub_text)
    : QObject(root_window), root(root_window), words_(std::move(words)), bg_color_(bg_color) {
    root->setWindowTitle(title);
    root->resize(500, 580);
    root->set_close_handler([this] { exit_quiz(); });
    set_window_background(root, bg_color);
    layout = new PackLayout(root);

    header_label = new ColoredLabel(header_text, quiz_font(14, true), {bg_color, QStringLiteral("dark green"), {}}, root);
    layout->pack(header_label, Side::Top, Margins::vertical(10, 2));
    sub_label = new ColoredLabel(sub_text, quiz_font(10), {bg_color, {}, {}}, root);
    layout->pack(sub_label, Side::Top);
    question_label = new ColoredLabel({}, quiz_font(16), {bg_color, {}, {}}, root);
    layout->pack(question_label, Side::Top, Margins::vertical(20));

    answer_frame = new QWidget(root);
    set_window_background(answer_frame, bg_color);
    auto* answer_layout = new PackLayout(answer_frame);
    // The answer's three lines line up on the left; the block is centred.
    answer_label = new BlockLabel({}, quiz_font(12), {bg_color, {}, {}}, answer_frame);
    answer_layout->pack(answer_label, Side::Top);
    layout->pack(answer_frame, Side::Top);

    show_answer_btn = add_button(QStringLiteral("答えを見る"), {QStringLiteral("light blue"), {}, {}}, Margins::vertical(10));
    correct_btn = add_button(QStringLiteral("正解"),
                             {QStringLiteral("light green"), QStringLiteral("white"), QStringLiteral("dark green")},
                             Margins::around(50, 10), Side::Left);
    correct_btn->setEnabled(false);
    incorrect_btn = add_button(QStringLiteral("不正解"),
                               {QStringLiteral("tomato"), QStringLiteral("white"), QStringLiteral("firebrick")},
                               Margins::around(50, 10), Side::Right);
    incorrect_btn->setEnabled(false);
    next_btn = add_button(QStringLiteral("🌱 次の問題へ"), {QStringLiteral("light yellow"), {}, {}}, Margins::vertical(10));
    next_btn->setEnabled(false);
    exit_btn = add_button(QStringLiteral("終了"), {QStringLiteral("gray90"), {}, {}}, Margins::vertical(5));

    connect(show_answer_btn, &QPushButton::clicked, this, [this] { show_answer(); });
    connect(correct_btn, &QPushButton::clicked, this, [this] { record(true); });
    connect(incorrect_btn, &QPushButton::clicked, this, [this] { record(false); });
    connect(next_btn, &QPushButton::clicked, this, [this] { next_question(); });
    connect(exit_btn, &QPushButton::clicked, this, [this] { exit_quiz(); });

    // Nothing paints before the event loop runs, so showing now costs nothing
    // and puts the window behind any notice shown while it is being built.
    root->show();
}

ColoredButton* BaseQuizApp::add_button(const QString& text, WidgetColors colors, Margins margins, Side side) {
    auto* button = new ColoredButton(text, quiz_font(12), std::move(colors), root);
    layout->pack(button, side, margins);
    return button;
}

BaseQuizApp::ThemeAndAudioRows BaseQuizApp::add_theme_and_audio_rows() {
    ThemeAndAudioRows rows{};
    rows.toggle_theme_btn = add_button(DARK_MODE_TEXT, {QStringLiteral("light gray"), {}, {}}, Margins::vertical(5));
    rows.play_audio_btn =
        add_button(QStringLiteral("🔊 英語音声を聞く"), {QStringLiteral("light cyan"), {}, {}}, Margins::vertical(5));
    rows.play_audio_btn->setEnabled(false);
    rows.play_audio_btn->setObjectName(QStringLiteral("play_audio_btn"));
    rows.play_audio_btn->setAccessibleDescription(QStringLiteral("単語、派生語、例文を英語で読み上げます。キー: S"));
    rows.toggle_theme_btn->setAccessibleDescription(QStringLiteral("明るい配色と暗い配色を切り替えます"));
    rows.audio_status_label = new ColoredLabel({}, quiz_font(12), {bg_color_, QStringLiteral("green"), {}}, root);
    rows.audio_status_label->setAccessibleDescription(QStringLiteral("音声の再生状況"));
    layout->pack(rows.audio_status_label, Side::Top, Margins::vertical(2));
    speech = new SpeechControl(*rows.audio_status_label, this);
    connect(rows.play_audio_btn, &QPushButton::clicked, this, [this] { play_audio(); });
    return rows;
}

StyledProgressBar* BaseQuizApp::add_progress_bar(int maximum, Side side, Margins margins) {
    style_ = quiz_bar_styles();
    auto* bar = new StyledProgressBar(300, root);
    bar->setAccessibleName(QStringLiteral("進み具合"));
    bar->setMaximum(maximum);
    bar->set_style(RED_BAR_STYLE, style_);
    bar->setValue(0);
    layout->pack(bar, side, margins);
    return bar;
}

void BaseQuizApp::show_progress(StyledProgressBar* bar, double share_done, double value) {
    bar->set_style(bar_style_for(share_done), style_);
    set_progress(bar, value);
}

void BaseQuizApp::set_progress(StyledProgressBar* bar, double value) {
    progress_var_ = value;
    bar->setValue(static_cast<int>(value));
}

namespace {

// Tells assistive technology that a label's text changed, so the new word
// or the revealed answer is read out.
void announce(QLabel* label) {
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void BaseQuizApp::present(long long counter) {
    question_label->setText(question_text(counter, *word_data_));
    answer_label->clear();
    show_answer_btn->setEnabled(true);
    correct_btn->setEnabled(false);
    incorrect_btn->setEnabled(false);
    next_btn->setEnabled(false);
    show_answer_btn->setFocus();
    announce(question_label);
}

void BaseQuizApp::enter_answered_state() {
    correct_btn->setEnabled(false);
    incorrect_btn->setEnabled(false);
    next_btn->setEnabled(true);
    next_btn->setFocus();
}

void BaseQuizApp::bind_keys() {
    // Each button's accessible name is its own text (Qt's default); the
    // descriptions say what it does.
    const auto describe = [](QWidget* w, const QString& text) { w->setAccessibleDescription(text); };
    describe(header_label, QStringLiteral("画面の見出し"));
    describe(sub_label, QStringLiteral("画面の説明"));
    describe(question_label, QStringLiteral("問題: 英単語と登録番号"));
    describe(answer_label, QStringLiteral("答え: 意味、派生語、例文"));
    describe(show_answer_btn, QStringLiteral("答えを表示します。キー: Space または Enter"));
    describe(correct_btn, QStringLiteral("正解として記録します。キー: O または ←"));
    describe(incorrect_btn, QStringLiteral("不正解として記録します。キー: X または →"));
    describe(next_btn, QStringLiteral("次の単語に進みます。キー: Space または Enter"));
    describe(exit_btn, QStringLiteral("この画面を終了します"));
    auto* play = root->findChild<ColoredButton*>(QStringLiteral("play_audio_btn"));
    new QuizKeys(root, {show_answer_btn, correct_btn, incorrect_btn, next_btn, play});
}

void BaseQuizApp::play_audio() {
    if (word_data_) speech->play_audio(*word_data_);
}

bool BaseQuizApp::save_answer(bool correct) {
    try {
        save_result(*word_data_, correct);
        return true;
    } catch (const FileError& e) {
        dialogs().show_error(QStringLiteral("エラー"), describe_failure(e, QStringLiteral("結果ファイル")) +
                                                         QStringLiteral("\nこの解答は保存されていません。"));
        return false;
    }
}

void BaseQuizApp::show_answer() {
    if (!word_data_) return;
    answer_label->setText(answer_text(*word_data_));
    correct_btn->setEnabled(true);
    incorrect_btn->setEnabled(true);
    show_answer_btn->setEnabled(false);
    correct_btn->setFocus();
    announce(answer_label);
}

}  // namespace kelvarin
