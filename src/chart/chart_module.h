#pragma once
// The chart module's one entry point. The module (Qt Charts and the chart
// window) exports a single C function, CHART_MODULE_ENTRY, which hands the
// program this table; everything else in it is hidden.

#include "core/history/daily_stats.h"
#include "core/memory/memory_summary.h"

#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kelvarin {

// Where a chart window opens: beside the quiz window, on that window's screen.
struct ChartPlace {
    QRect beside;       // the quiz window's frame; invalid when there is none
    QMargins frame;     // the window frame around the quiz window, taken to be the chart's too
    QRect available;    // the available geometry of the quiz window's screen (else the primary one)
    double dots_per_inch = 96;  // that screen's logical dots per inch
};

// What the memory page shows, worked out when the page is first shown (so
// the daily chart opens as fast as ever).
struct MemoryFigures {
    MemorySummary summary;
    StudyStreak streak;
    LocalDay today = 0;
};

// The program's side of the memory page: its figures (none when the log
// cannot tell), and the way from it into today's review.
struct MemoryPage {
    std::function<std::optional<MemoryFigures>()> figures;
    // Whether today's review can start now (words due, the normal quiz on
    // show), and starting it.
    std::function<bool(const MemoryFigures&)> can_start_review;
    std::function<void()> start_review;
    // The reminder at login: whether it is on (none: not offered for this
    // data), and turning it on or off; what it is afterwards.
    std::function<std::optional<bool>()> reminder_on;
    std::function<bool(bool)> set_reminder;
};

struct ChartModuleApi {
    // A new chart window for these days, in `font_family`, placed by `place`,
    // with the memory page beside the daily chart (none: the page says the
    // log cannot tell).
    QWidget* (*open_window)(const std::vector<DayStats>& days, const QString& font_family, const ChartPlace& place,
                            const MemoryPage* page);
    // Closes every chart window still open.
    void (*close_windows)();
};

inline constexpr char CHART_MODULE_ENTRY[] = "kelvarin_chart_module";
using ChartModuleEntry = const ChartModuleApi* (*)();

}  // namespace kelvarin
