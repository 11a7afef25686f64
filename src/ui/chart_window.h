#pragma once
// The chart window, built in the chart module (see modules.h): the program
// reaches it through the module's two C functions below.

#include "core/daily_stats.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

namespace kelvarin {

// A new chart window for these days, in `font_family`, placed to the right
// of `beside` when that is valid.
QWidget* open_chart_window(const std::vector<DayStats>& days, const QString& font_family, const QRect& beside);

// Closes every chart window still open.
void close_chart_windows();

}  // namespace kelvarin

// The module's entry points, with the signatures above.
using OpenChartWindowFn = QWidget* (*)(const std::vector<kelvarin::DayStats>&, const QString&, const QRect&);
using CloseChartWindowsFn = void (*)();
