#pragma once
// The daily statistics chart: answers per day as bars and the day's correct
// rate as a line, in a window of its own beside the quiz window.

#include "chart/chart_module.h"
#include "core/history/daily_stats.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace kelvarin {

// Chooses the font family of every chart: "Meiryo", or where it is missing a
// family with Japanese glyphs. Called once at start-up.
void choose_chart_font_family();
QString chart_font_family();

// Reads the results log and opens a new chart window, or says there is
// nothing to show ("統計" when there is no log, "エラー" when it is unusable).
void show_daily_stats();

// The memory page's figures for `words`, as they stand now (the one scan and
// the appends; `days` gives the study days). None when the log cannot tell.
std::optional<MemoryFigures> memory_figures(const WordList& words, const std::vector<DayStats>& days);

// The memory page for the list the normal quiz on show studies (its figures
// worked out when the page is first shown), with the way into today's
// review. None without that quiz.
std::optional<MemoryPage> memory_page(const std::vector<DayStats>& days);

// A chart window for these days (no dialog, no file), with the memory page
// of `page` (none: it says the log cannot tell), from the chart module,
// which is loaded on first use. Throws ModuleError when it cannot be loaded.
QWidget* open_chart_window(const std::vector<DayStats>& days, const MemoryPage* page = nullptr);

// Closes every chart window still open: they end with the program.
void close_chart_windows();

}  // namespace kelvarin
