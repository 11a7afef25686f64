#pragma once
// The chart window's page 「記憶」: what the learner knows and what is due, in
// the chart's colours and font. Every figure is a label whose accessible
// name is its text; the two bar rows carry theirs in words as well.

#include "chart/chart_module.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace kelvarin::chart {

class MemoryPageWidget : public QWidget {
    Q_OBJECT
public:
    // Built empty; the figures are asked for when the page is first shown.
    // `page` null: the page says the log cannot tell.
    MemoryPageWidget(const MemoryPage* page, const QString& font_family, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void build();
    void build_figures(const MemoryFigures& figures);
    // The button follows the program: off once a review is on show.
    void refresh_button();

    std::optional<MemoryPage> page_;
    QString family_;
    bool built_ = false;
    std::optional<MemoryFigures> figures_;
    QPushButton* start_button_ = nullptr;
};

}  // namespace kelvarin::chart
