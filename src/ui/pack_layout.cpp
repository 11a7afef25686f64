/*
 * Shares out a rectangle strip by strip, in packing order. setGeometry() starts with the whole
 * rectangle as the cavity, cuts each entry's strip off one edge and leaves the rest to the entries
 * after it, so the last ones packed are the first to run short. pack() and addItem() fill
 * entries_, which owns the layout items but not the widgets in them.
 */
#include "ui/pack_layout.h"

#include <QWidget>

#include <algorithm>

namespace kelvarin {

PackLayout::PackLayout(QWidget* parent) : QLayout(parent) {
    // The geometry code reads neither contents margins nor spacing; space around a widget comes
    // from its entry's Margins alone.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The window keeps the size it is given; the learner may shrink it freely.
    setSizeConstraint(QLayout::SetNoConstraint);
}

// takeAt() returns null once the list is empty, which ends the loop. Deleting an item leaves its
// widget to the parent widget.
PackLayout::~PackLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void PackLayout::pack(QWidget* widget, Side side, Margins margins) {
    addChildWidget(widget);
    // Packing shows the widget at once; Qt would otherwise wait for the event
    // loop when the window is already visible, and lay it out a turn late.
    if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) widget->show();
    entries_.append({new QWidgetItem(widget), side, margins});
    invalidate();
}

void PackLayout::addItem(QLayoutItem* item) { entries_.append({item, Side::Top, {}}); }

QLayoutItem* PackLayout::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

// The caller owns the item returned; null for an index out of range is how Qt's own loops find the
// end.
QLayoutItem* PackLayout::takeAt(int index) {
    if (index < 0 || index >= entries_.size()) return nullptr;
    return entries_.takeAt(index).item;
}

int PackLayout::count() const { return static_cast<int>(entries_.size()); }

QSize PackLayout::sizeHint() const {
    // Walk from the last widget to the first: each strip wraps what was packed after it.
    int width = 0, height = 0, max_width = 0, max_height = 0;
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it) {
        if (it->item->isEmpty()) continue;
        const QSize hint = it->item->sizeHint();
        const int pad_x = it->margins.left + it->margins.right;
        const int pad_y = it->margins.top + it->margins.bottom;
        if (it->side == Side::Top || it->side == Side::Bottom) {
            max_width = std::max(max_width, hint.width() + pad_x + width);
            height += hint.height() + pad_y;
        } else {
            max_height = std::max(max_height, hint.height() + pad_y + height);
            width += hint.width() + pad_x;
        }
    }
    return {std::max(width, max_width), std::max(height, max_height)};
}

// Lets the window shrink below the natural size; setGeometry() then clamps the strips.
QSize PackLayout::minimumSize() const { return {0, 0}; }

void PackLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QRect cavity = rect;
    for (const Entry& entry : entries_) {
        // A hidden widget gives up its strip to those packed later.
        if (entry.item->isEmpty()) continue;
        const QSize hint = entry.item->sizeHint();
        const Margins& m = entry.margins;
        const int pad_x = m.left + m.right;
        const int pad_y = m.top + m.bottom;

        QRect strip;
        if (entry.side == Side::Top || entry.side == Side::Bottom) {
            const int depth = std::min(hint.height() + pad_y, cavity.height());
            if (entry.side == Side::Top) {
                strip = QRect(cavity.x(), cavity.y(), cavity.width(), depth);
                cavity.setTop(cavity.top() + depth);
            } else {
                // QRect's bottom() is y + height - 1, hence the + 1. With a cavity of y 0 and
                // height 100, a depth of 20 gives a strip from 80 to 99 and leaves 0 to 79.
                strip = QRect(cavity.x(), cavity.bottom() + 1 - depth, cavity.width(), depth);
                cavity.setBottom(cavity.bottom() - depth);
            }
        } else {
            const int depth = std::min(hint.width() + pad_x, cavity.width());
            if (entry.side == Side::Left) {
                strip = QRect(cavity.x(), cavity.y(), depth, cavity.height());
                cavity.setLeft(cavity.left() + depth);
            } else {
                strip = QRect(cavity.right() + 1 - depth, cavity.y(), depth, cavity.height());
                cavity.setRight(cavity.right() - depth);
            }
        }

        // Negative when the strip is thinner than the margins; the test on w and h below catches
        // that.
        const int room_w = strip.width() - pad_x;
        const int room_h = strip.height() - pad_y;
        const int w = std::min(hint.width(), room_w);
        const int h = std::min(hint.height(), room_h);
        QWidget* widget = entry.item->widget();
        // Not hidden, because isEmpty() would then skip it in every later pass and it would not
        // return when the window grows.
        if (w <= 0 || h <= 0) {
            // No room left: the widget takes no space and shows nothing.
            if (widget) widget->setGeometry(strip.x(), strip.y(), 0, 0);
            continue;
        }
        // Centred between the margins, not in the whole strip: 200 wide with margins 10 and 30
        // leaves 160, so a widget of 100 starts at 10 + 30 = 40.
        const QRect placed(strip.x() + m.left + (room_w - w) / 2, strip.y() + m.top + (room_h - h) / 2, w, h);
        if (widget)
            widget->setGeometry(placed);
        else
            entry.item->setGeometry(placed);
    }
}

}  // namespace kelvarin
