#pragma once
// Labels, buttons and the progress bar of the quiz windows, coloured by X11
// colour name. Each widget remembers the names it was given, so the windows
// (and the tests) can ask a widget for its colours as the learner sees them.

#include "core/rounds/share_band.h"

#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

namespace kelvarin {

// Every font of the quiz windows: Arial (Liberation Sans where Arial itself is
// missing), then colour emoji, then Japanese glyphs from Noto CJK. A real text
// family must come before the emoji family, or Qt ignores the emoji variation
// selector; the emoji family must come before the CJK one, whose monochrome
// symbols (the sun of "☀️") would otherwise win.
QFont quiz_font(int point_size, bool bold = false);

// A window's or container's background by X11 colour name, painted on the
// widget itself (not its children) and kept in its "background_name" property.
void set_window_background(QWidget* window, const QString& x11_name);

// Colour names of a widget. An empty foreground is the toolkit's default text colour.
struct WidgetColors {
    QString background;
    QString foreground;
    QString active_background;  // buttons: the colour while pressed
};

// A Qt widget with a text, a font and colours by name, painted through a
// style sheet that the concrete widget composes from its colours.
template <class QtWidget>
class Colored : public QtWidget {
public:
    const WidgetColors& colors() const { return colors_; }
    void set_background(const QString& name) {
        colors_.background = name;
        refresh();
    }
    void set_foreground(const QString& name) {
        colors_.foreground = name;
        refresh();
    }

protected:
    Colored(const QString& text, const QFont& font, WidgetColors colors, QWidget* parent)
        : QtWidget(text, parent), colors_(std::move(colors)) {
        this->setFont(font);
    }
    void refresh() { this->setStyleSheet(style_sheet()); }
    virtual QString style_sheet() const = 0;

private:
    WidgetColors colors_;
};

class ColoredLabel : public Colored<QLabel> {
public:
    ColoredLabel(const QString& text, const QFont& font, WidgetColors colors, QWidget* parent);

protected:
    QString style_sheet() const override;
};

// A label of several lines that line up on the left with one another, the
// block centred in the label. Like every label, when it is narrower than its
// text it shows the middle of the block and cuts off both ends.
class BlockLabel : public ColoredLabel {
public:
    using ColoredLabel::ColoredLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ColoredButton : public Colored<QPushButton> {
public:
    ColoredButton(const QString& text, const QFont& font, WidgetColors colors, QWidget* parent);

protected:
    QString style_sheet() const override;
};

// Named trough and bar colours for progress bars, like a theme's style table.
class BarStyles {
public:
    struct Colors {
        QString trough;
        QString bar;
    };
    void configure(const QString& name, Colors colors) { styles_.insert(name, colors); }
    Colors lookup(const QString& name) const { return styles_.value(name); }
    bool contains(const QString& name) const { return styles_.contains(name); }

private:
    QMap<QString, Colors> styles_;
};

// The three bar styles both quiz windows define.
inline const QString RED_BAR_STYLE = QStringLiteral("Red.Horizontal.TProgressbar");
inline const QString YELLOW_BAR_STYLE = QStringLiteral("Yellow.Horizontal.TProgressbar");
inline const QString GREEN_BAR_STYLE = QStringLiteral("Green.Horizontal.TProgressbar");
BarStyles quiz_bar_styles();
// The bar's style for a round's colour band.
QString bar_style_for(ShareBand band);

// A horizontal progress bar of a given length that takes a named style.
class StyledProgressBar : public QProgressBar {
    Q_OBJECT
public:
    StyledProgressBar(int length, QWidget* parent);

    void set_style(const QString& name, const BarStyles& styles);
    const QString& style_name() const { return style_name_; }
    const BarStyles::Colors& style_colors() const { return colors_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int length_;
    QString style_name_;
    BarStyles::Colors colors_;
};

}  // namespace kelvarin
