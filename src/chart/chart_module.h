#pragma once
// The chart module's one entry point. The module (Qt Charts and the chart
// window) exports a single C function, CHART_MODULE_ENTRY, which hands the
// program this table; everything else in it is hidden.

#include "core/history/daily_stats.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

namespace kelvarin {

struct ChartModuleApi {
    // A new chart window for these days, in `font_family`, placed to the
    // right of `beside` when that is valid.
    QWidget* (*open_window)(const std::vector<DayStats>& days, const QString& font_family, const QRect& beside);
    // Closes every chart window still open.
    void (*close_windows)();
};

inline constexpr char CHART_MODULE_ENTRY[] = "kelvarin_chart_module";
using ChartModuleEntry = const ChartModuleApi* (*)();

}  // namespace kelvarin
