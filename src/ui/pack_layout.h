#pragma once
// A stacking layout: each widget, in the order it was packed, takes a strip of
// the space still free, along the top, bottom, left or right edge, as deep as
// its natural size plus its margins, and sits centred in that strip at its
// natural size (narrowed when the strip is smaller; not shown when no room is
// left). The layout's own natural size is what its widgets need, so a
// container holding one label is exactly the label's size.

#include <QLayout>
#include <QList>

namespace kelvarin {

enum class Side { Top, Bottom, Left, Right };

struct Margins {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    static Margins vertical(int top, int bottom) { return {0, 0, top, bottom}; }
    static Margins vertical(int both) { return {0, 0, both, both}; }
    static Margins around(int horizontal, int vertical) { return {horizontal, horizontal, vertical, vertical}; }
};

class PackLayout : public QLayout {
    Q_OBJECT
public:
    explicit PackLayout(QWidget* parent = nullptr);
    ~PackLayout() override;

    void pack(QWidget* widget, Side side, Margins margins = {});

    void addItem(QLayoutItem* item) override;  // packs at the top, no margins
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    struct Entry {
        QLayoutItem* item;
        Side side;
        Margins margins;
    };
    QList<Entry> entries_;
};

}  // namespace kelvarin
