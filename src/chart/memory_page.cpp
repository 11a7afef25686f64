/*
 * Turns one set of figures, fetched through a callback, into rows of labels, two hand-painted bars
 * and a few controls. The constructor just copies the page and sets colours; the first Show event
 * runs build(), which stores the figures in figures_ and either lays out a notice or passes them
 * to build_figures(). Later Show and WindowActivate events leave the figures as they are and
 * recheck whether the review button may be pressed. The painted bars keep copies of their numbers,
 * so repainting never goes back to the callback.
 */
#include "chart/memory_page.h"

#include "colors/x11_colors.h"

#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvarin::chart {
namespace {

// Digits are grouped the Japanese way: 12345 reads 12,345.
QString count(long long n) { return QLocale(QLocale::Japanese).toString(n); }
// Rounds to the nearest whole number, halves away from zero, so 2.5 reads 3.
QString count(double n) { return count(static_cast<long long>(std::llround(n))); }

// A LocalDay counts days from 1 January 1970: 0 is that date itself and 31 is 1 February.
QDate date_of(LocalDay day) { return QDate(1970, 1, 1).addDays(day); }

QFont page_font(const QString& family, int points, bool bold = false) {
    QFont font(family);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// A figure as text, read out by its text.
QLabel* figure(const QString& text, const QString& name, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    label->setFont(font);
    // Lets a long sentence break over several lines instead of forcing the page wider.
    label->setWordWrap(true);
    return label;
}

// The words falling due on each of the coming days, as bars in the chart's
// colour, the date under every seventh.
class DueBars : public QWidget {
public:
    DueBars(const std::array<std::size_t, DAYS_AHEAD>& counts, LocalDay today, const QFont& font, QWidget* parent)
        : QWidget(parent), counts_(counts), today_(today), font_(font) {
        setObjectName(QStringLiteral("due_ahead_bars"));
        setMinimumHeight(110);
        QStringList said;
        for (std::size_t d = 0; d < DAYS_AHEAD; ++d)
            if (counts_[d] > 0) {
                // Entry 0 stands for tomorrow, hence the + 1: with today_ at 100, entry 6 is day
                // 107. paintEvent() must use the same shift, or the spoken and painted dates part.
                const QDate day = date_of(today_ + static_cast<LocalDay>(d) + 1);
                said << QStringLiteral("%1月%2日 %3 語").arg(day.month()).arg(day.day()).arg(counts_[d]);
            }
        // Days without words are left out of the list, so an empty list means that all counts are
        // zero. The 30 is written into the text and does not follow DAYS_AHEAD.
        setAccessibleName(said.isEmpty() ? QStringLiteral("これからの 30 日に復習する単語はありません")
                                         : QStringLiteral("これからの復習: ") + said.join(QStringLiteral("、")));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        const QFontMetrics metrics(font_);
        const int label_height = metrics.height() + 4;
        // Leaves room on the left for a three-digit scale, below for the dates, and half a text
        // line above so that the top scale number, centred on the plot's edge, is not cut off.
        const QRect plot = rect().adjusted(metrics.horizontalAdvance(QStringLiteral("000")) + 6, metrics.height() / 2,
                                           -4, -label_height);
        // At least 1, so that a month with nothing due does not divide by zero below; the bars
        // then have no height and the scale reads 1.
        const std::size_t most = std::max<std::size_t>(1, *std::max_element(counts_.begin(), counts_.end()));
        // Kept fractional, so that rounding does not add up across the bars.
        const double slot = static_cast<double>(plot.width()) / DAYS_AHEAD;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(0, plot.top() - metrics.height() / 2, plot.left() - 4, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(most));
        p.drawText(QRect(0, plot.bottom() - metrics.height() / 2, plot.left() - 4, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
        p.drawLine(plot.bottomLeft(), plot.bottomRight());
        for (std::size_t d = 0; d < DAYS_AHEAD; ++d) {
            const double x = plot.left() + slot * static_cast<double>(d);
            // The fullest day fills the plot: with most at 20 and a plot 100 pixels high, 5 words
            // give a bar of 25.
            const double height = plot.height() * static_cast<double>(counts_[d]) / static_cast<double>(most);
            // The bar takes the middle 70 % of its slot, leaving 15 % free on either side.
            p.fillRect(QRectF(x + slot * 0.15, plot.bottom() - height, slot * 0.7, height), x11_color(QStringLiteral("skyblue")));
            if (d % 7 == 0) {
                const QDate day = date_of(today_ + static_cast<LocalDay>(d) + 1);
                // A date can be wider than its slot, so it gets three, starting one to the left;
                // its centre is then x + slot / 2, under the middle of the bar.
                p.drawText(QRectF(x - slot, plot.bottom() + 2, slot * 3, metrics.height()), Qt::AlignHCenter,
                           QStringLiteral("%1/%2").arg(day.month()).arg(day.day()));
            }
        }
    }

private:
    std::array<std::size_t, DAYS_AHEAD> counts_;
    LocalDay today_;
    QFont font_;
};

// The words of the list by state, as one bar: never answered, learning,
// learnt well.
class StateBar : public QWidget {
public:
    // The order of the parts matters: colour() and the legend in build_figures() go by the same
    // indices.
    StateBar(std::size_t never, std::size_t learning, std::size_t learnt, QWidget* parent)
        : QWidget(parent), parts_{never, learning, learnt} {
        setObjectName(QStringLiteral("word_state_bar"));
        setMinimumHeight(22);
        setAccessibleName(QStringLiteral("単語の状態: 未学習 %1 語、学習中 %2 語、定着 %3 語")
                              .arg(count(static_cast<long long>(never)), count(static_cast<long long>(learning)),
                                   count(static_cast<long long>(learnt))));
    }
    // Static and public so that the legend can paint its swatches without a bar at hand and cannot
    // drift from the bar's colours.
    static QColor colour(int part) {
        return x11_color(part == 0 ? QStringLiteral("gainsboro") : part == 1 ? QStringLiteral("orange") : QStringLiteral("skyblue"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const double total = static_cast<double>(parts_[0] + parts_[1] + parts_[2]);
        double x = 0;
        for (int part = 0; part < 3; ++part) {
            // Shares of the width: 50, 30 and 20 words on 200 pixels give 100, 60 and 40. An empty
            // list would divide by zero, so part 0 then takes the whole width.
            const double w = total > 0 ? width() * static_cast<double>(parts_[part]) / total : (part == 0 ? width() : 0);
            p.fillRect(QRectF(x, 0, w, height()), colour(part));
            x += w;
        }
    }

private:
    std::array<std::size_t, 3> parts_;
};

}  // namespace

MemoryPageWidget::MemoryPageWidget(const MemoryPage* page, const QString& font_family, QWidget* parent)
    : QWidget(parent), family_(font_family) {
    setObjectName(QStringLiteral("memory_page"));
    // Copied, so the caller's object need not outlive the constructor. With a null pointer page_
    // stays empty and build() ends at the notice.
    if (page) page_ = *page;
    // A child widget does not fill its own background by default; without this the white set below
    // would not be painted.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);  // the chart's own background
    // DueBars inherits this palette and draws its axis, scale and dates in this colour.
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
}

void MemoryPageWidget::build() {
    // Set before the figures are asked for, so that a Show arriving meanwhile cannot start a
    // second build. An empty answer is not asked for again either.
    built_ = true;
    if (page_ && page_->figures) figures_ = page_->figures();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    auto* title = figure(QStringLiteral("記憶"), QStringLiteral("memory_title"), page_font(family_, 12), this);
    title->setAlignment(Qt::AlignHCenter);
    outer->addWidget(title);
    // Reached without a page, without a figures function, or when that function gave nothing.
    // start_button_ stays null on this path.
    if (!figures_) {
        outer->addWidget(figure(QStringLiteral("結果ファイルを読めないため、記憶の様子を表示できません。"),
                                QStringLiteral("memory_unavailable"), page_font(family_, 11), this));
        outer->addStretch();
        return;
    }
    build_figures(*figures_);
    outer->addStretch();
}

void MemoryPageWidget::build_figures(const MemoryFigures& page_figures) {
    const QFont heading = page_font(family_, 11, true), text = page_font(family_, 11), small = page_font(family_, 9);
    // Relies on build() having given this widget a QVBoxLayout first; the cast is not checked.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    const MemorySummary& s = page_figures.summary;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    int row = 0;
    const auto add_row = [&](const QString& name, QWidget* value) {
        grid->addWidget(figure(name, QString(), heading, this), row, 0, Qt::AlignTop);
        // The row number moves on here, after the heading was placed, so both cells share one row.
        grid->addWidget(value, row++, 1);
    };
    const auto column = [&](std::initializer_list<QWidget*> parts) {
        auto* box = new QWidget(this);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        // addWidget() hands the part over to box, so parts created with the page as parent end up
        // owned by their column.
        for (QWidget* part : parts) layout->addWidget(part);
        return box;
    };

    add_row(QStringLiteral("覚えている単語"),
            column({figure(QStringLiteral("今日思い出せる単語: 約 %1 語（そのうち思い出せる見込みが 90 % 以上: %2 語）")
                               .arg(count(s.recalled_today), count(static_cast<long long>(s.recalled_well))),
                           QStringLiteral("recalled_today"), text, this),
                    figure(QStringLiteral("まだ答えていない単語: %1 語（%2 語中）")
                               .arg(count(static_cast<long long>(s.never_answered)), count(static_cast<long long>(s.list_words))),
                           QStringLiteral("never_answered"), text, this)}));

    // Without an estimate the row tells how many answered words one takes and how many there are
    // so far. The chance is rounded, not cut: 0.29 * 100 comes out just below 29, and a plain cast
    // would show 28.
    const QString estimate =
        s.estimate ? QStringLiteral("単語帳全体で約 %1 語（%2 % の確かさで %3〜%4 語）")
                         .arg(count(s.estimate->words))
                         .arg(std::lround(VocabularyEstimate::CHANCE * 100))
                         .arg(count(s.estimate->low), count(s.estimate->high))
                   : QStringLiteral("答えた単語が %1 語になると推定します（いま %2 語）")
                         .arg(VocabularyEstimate::MIN_ANSWERED)
                         .arg(s.answered);
    add_row(QStringLiteral("推定語彙"), figure(estimate, QStringLiteral("vocabulary_estimate"), text, this));

    auto* due_box = new QWidget(this);
    auto* due_line = new QHBoxLayout(due_box);
    due_line->setContentsMargins(0, 0, 0, 0);
    due_line->addWidget(figure(QStringLiteral("%1 語").arg(count(static_cast<long long>(s.due_today))),
                               QStringLiteral("due_today"), text, this));
    start_button_ = new QPushButton(QStringLiteral("今日の復習を始める"), due_box);
    start_button_->setObjectName(QStringLiteral("start_todays_review_btn"));
    start_button_->setAccessibleName(start_button_->text());
    start_button_->setFont(text);
    start_button_->setToolTip(QStringLiteral("通常モードを今日の復習に切り替えます（通常モードのキー: D）"));
    connect(start_button_, &QPushButton::clicked, this, [this] {
        // Asked again at the click, because the answer may have changed since the button was last
        // refreshed.
        if (page_ && figures_ && page_->can_start_review(*figures_) && page_->start_review) page_->start_review();
        // Brings the button up to date at once, without waiting for the next Show or
        // WindowActivate.
        refresh_button();
    });
    due_line->addWidget(start_button_);
    due_line->addStretch();
    QWidget* due_part = due_box;
    // Tests whether there is an answer, not what it is: false still shows the box, unticked, while
    // nullopt leaves it out. page_ is set here, since the figures came from it.
    if (const std::optional<bool> on = page_->reminder_on ? page_->reminder_on() : std::nullopt) {
        auto* remind = new QCheckBox(QStringLiteral("ログイン時に今日の復習を知らせる"), this);
        remind->setObjectName(QStringLiteral("reminder_check"));
        remind->setAccessibleName(remind->text());
        remind->setToolTip(QStringLiteral("ログインしたとき、今日復習する単語があれば通知でお知らせします（窓は開きません）"));
        remind->setFont(text);
        // Comes before connect(), so that showing the present state does not call set_reminder().
        remind->setChecked(*on);
        connect(remind, &QCheckBox::toggled, this, [this, remind](bool wanted) {
            // The box follows what set_reminder() returns. If ticking it yields false, the tick is
            // taken back.
            const bool now = page_->set_reminder(wanted);
            if (now != wanted) {
                // Without the blocker, setting the box back would emit toggled again and call
                // set_reminder() a second time.
                const QSignalBlocker quiet(remind);
                remind->setChecked(now);
            }
        });
        // due_box moves into the new column here, and the column takes its place as the row's
        // value.
        due_part = column({due_box, remind});
    }
    add_row(QStringLiteral("今日の復習"), due_part);
    refresh_button();

    // Words due today are not part of this sum; they have the row above.
    std::size_t ahead = 0;
    for (std::size_t n : s.due_ahead) ahead += n;
    add_row(QStringLiteral("これからの復習"),
            column({figure(QStringLiteral("明日から 30 日間に %1 語").arg(count(static_cast<long long>(ahead))),
                           QStringLiteral("due_ahead"), text, this),
                    new DueBars(s.due_ahead, page_figures.today, small, this)}));

    add_row(QStringLiteral("連続学習"),
            column({figure(QStringLiteral("%1 日連続（最長 %2 日）").arg(page_figures.streak.current).arg(page_figures.streak.longest),
                           QStringLiteral("study_streak"), text, this),
                    figure(QStringLiteral("今日の解答: %1 問").arg(count(page_figures.streak.answers_today)),
                           QStringLiteral("answers_today"), text, this)}));

    auto* legend = new QWidget(this);
    auto* legend_line = new QHBoxLayout(legend);
    legend_line->setContentsMargins(0, 0, 0, 0);
    // These three arrays run in parallel, in StateBar's order: never answered, learning, learnt. A
    // change of order has to be made in all of them and in colour().
    const QString names[] = {QStringLiteral("未学習"), QStringLiteral("学習中"), QStringLiteral("定着（21 日以上）")};
    const std::size_t values[] = {s.never_answered, s.learning, s.learnt_well};
    const char* objects[] = {"state_never", "state_learning", "state_learnt"};
    for (int part = 0; part < 3; ++part) {
        auto* swatch = new QLabel(legend);
        swatch->setFixedSize(12, 12);
        // name() gives the colour as #rrggbb, which style sheets accept.
        swatch->setStyleSheet(QStringLiteral("background: %1").arg(StateBar::colour(part).name()));
        legend_line->addWidget(swatch);
        legend_line->addWidget(figure(QStringLiteral("%1 %2 語").arg(names[part], count(static_cast<long long>(values[part]))),
                                      QString::fromLatin1(objects[part]), text, legend));
        legend_line->addSpacing(12);
    }
    legend_line->addStretch();
    add_row(QStringLiteral("単語の状態"),
            column({new StateBar(s.never_answered, s.learning, s.learnt_well, this), legend}));
}

bool MemoryPageWidget::event(QEvent* event) {
    // The figures are worked out the first time the page is shown; back to
    // the window, or onto the page, the button follows the program, which
    // may have switched quiz windows meanwhile.
    if (event->type() == QEvent::Show && !built_) build();
    // Comes after build(), so on the first Show the button already exists.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) refresh_button();
    // The base class still handles the event; returning early would drop Qt's own treatment of it.
    return QWidget::event(event);
}

void MemoryPageWidget::refresh_button() {
    // The button is null until build_figures() has made it, and stays so on a page that shows the
    // notice.
    if (start_button_) start_button_->setEnabled(page_ && figures_ && page_->can_start_review(*figures_));
}

}  // namespace kelvarin::chart
