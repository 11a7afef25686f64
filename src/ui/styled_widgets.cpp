/*
 * Gives the quiz's labels, buttons and progress bars their look from X11 colour names. Labels and
 * buttons build a style sheet from their current colours, and the bar looks its pair of colours up
 * by style name in a table, so quiz_bar_styles() and bar_style_for() have to agree on the names.
 * Window backgrounds go through the palette instead of a style sheet.
 */
#include "ui/styled_widgets.h"

#include "colors/x11_colors.h"

#include <QPainter>
#include <QStyle>

namespace kelvarin {
namespace {

// Style sheets get the hex value, never the name: X11 and CSS disagree on some names, "green"
// being #00ff00 in the one and #008000 in the other.
QString css(const QString& x11_name) { return x11_color(x11_name).name(QColor::HexRgb); }

}  // namespace

void set_window_background(QWidget* window, const QString& x11_name) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, x11_color(x11_name));
    window->setPalette(palette);
    // Without this a child widget would not paint the palette's Window colour.
    window->setAutoFillBackground(true);
    // The palette holds just the resolved colour; the property keeps the name it came from.
    window->setProperty("background_name", x11_name);
}

QFont quiz_font(int point_size, bool bold) {
    QFont font;
    // Qt looks in these families in order for each character the earlier ones lack, so a text such
    // as "🔁 復習モード" can mix an emoji font with a Japanese one.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Noto Color Emoji"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

ColoredLabel::ColoredLabel(const QString& text, const QFont& font, WidgetColors colors, QWidget* parent)
    : Colored(text, font, std::move(colors), parent) {
    setAlignment(Qt::AlignCenter);
    // Keeps Qt from taking a text with tags in it for rich text; it is shown as written.
    setTextFormat(Qt::PlainText);
    refresh();
}

QString ColoredLabel::style_sheet() const {
    QString sheet = QStringLiteral("QLabel { padding: 1px; background-color: %1;").arg(css(colors().background));
    // An empty foreground adds no colour rule, which leaves the text in its default colour.
    if (!colors().foreground.isEmpty()) sheet += QStringLiteral(" color: %1;").arg(css(colors().foreground));
    return sheet + QStringLiteral(" }");
}

// Takes over the label's whole drawing, so the frame has to be painted here too.
void BlockLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().marginsRemoved({margin(), margin(), margin(), margin()});
    // With no flags, line breaks count: the width is that of the longest line and the height that
    // of all lines together.
    const QSize block = fontMetrics().size(0, text());
    // Left-aligned lines, the block centred: when the label is narrower than
    // the block, the block starts left of the label and both ends are cut.
    const QRect area(room.left() + (room.width() - block.width()) / 2, room.top(), block.width(), room.height());
    // In a room 300 wide, a block of 200 starts 50 in; a block of 400 starts at -50 and runs 50
    // past each end.
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), text(),
                          foregroundRole());
}

ColoredButton::ColoredButton(const QString& text, const QFont& font, WidgetColors colors, QWidget* parent)
    : Colored(text, font, std::move(colors), parent) {
    // No accessible name is set: Qt then announces the button's current text.
    setAutoDefault(false);
    refresh();
}

// Derives the shades that are not given: darker(140) divides the colour's brightness by 1.4, so a
// background of brightness 210 gets a border of 150.
QString ColoredButton::style_sheet() const {
    const QColor bg = x11_color(colors().background);
    QString sheet = QStringLiteral("QPushButton { background-color: %1; border: 1px solid %2; border-radius: 3px;"
                                   " padding: 4px 12px;")
                        .arg(bg.name(), bg.darker(140).name());
    if (!colors().foreground.isEmpty()) sheet += QStringLiteral(" color: %1;").arg(css(colors().foreground));
    sheet += QStringLiteral(" }");
    // An explicit active background wins; otherwise the pressed button is the background at a
    // brightness divided by 1.15, for instance 200 from 230.
    const QColor pressed =
        colors().active_background.isEmpty() ? bg.darker(115) : x11_color(colors().active_background);
    sheet += QStringLiteral(" QPushButton:pressed { background-color: %1; }").arg(pressed.name());
    // Sets the text colour alone, so a disabled button keeps the background and border of the
    // first rule.
    sheet += QStringLiteral(" QPushButton:disabled { color: #a3a3a3; }");
    return sheet;
}

// Has to register every name that bar_style_for() can return, since set_style() looks them up
// here.
BarStyles quiz_bar_styles() {
    BarStyles styles;
    styles.configure(RED_BAR_STYLE, {QStringLiteral("white"), QStringLiteral("tomato")});
    styles.configure(YELLOW_BAR_STYLE, {QStringLiteral("white"), QStringLiteral("gold")});
    styles.configure(GREEN_BAR_STYLE, {QStringLiteral("white"), QStringLiteral("mediumseagreen")});
    return styles;
}

QString bar_style_for(ShareBand band) {
    switch (band) {
    case ShareBand::Red: return RED_BAR_STYLE;
    case ShareBand::Yellow: return YELLOW_BAR_STYLE;
    // Green leaves the switch for the final return, so the function returns a style on every path,
    // and with no default the compiler can warn about a band added later.
    case ShareBand::Green: break;
    }
    return GREEN_BAR_STYLE;
}

StyledProgressBar::StyledProgressBar(int length, QWidget* parent) : QProgressBar(parent), length_(length) {
    setOrientation(Qt::Horizontal);
    setTextVisible(false);
    setMinimum(0);
}

// The table is needed during this call alone: the name and the colours found are kept in the bar.
// The trough colours the whole bar, the chunk its filled part.
void StyledProgressBar::set_style(const QString& name, const BarStyles& styles) {
    style_name_ = name;
    colors_ = styles.lookup(name);
    setStyleSheet(QStringLiteral("QProgressBar { background-color: %1; border: 1px solid #8c8c8c; }"
                                 " QProgressBar::chunk { background-color: %2; }")
                      .arg(css(colors_.trough), css(colors_.bar)));
}

QSize StyledProgressBar::sizeHint() const { return {length_, 16}; }
// One pixel wide at least, so a layout may squeeze the bar below its preferred length instead of
// keeping the window wide.
QSize StyledProgressBar::minimumSizeHint() const { return {1, 16}; }

}  // namespace kelvarin
