#pragma once
// The daily statistics chart: answers per day as bars and the day's correct
// rate as a line, in a window of its own beside the quiz window.

#include "core/history/daily_stats.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace kelvarin {

// Chooses the font family of every chart: "Meiryo", or where it is missing a
// family with Japanese glyphs. Called once at start-up.
void choose_chart_font_family();
QString chart_font_family();

// Reads the results log and opens a new chart window, or says there is
// nothing to show ("統計" when there is no log, "エラー" when it is unusable).
void show_daily_stats();

// A chart window for these days (no dialog, no file), from the chart module,
// which is loaded on first use. Throws ModuleError when it cannot be loaded.
QWidget* open_chart_window(const std::vector<DayStats>& days);

// Closes every chart window still open: they end with the program.
void close_chart_windows();

}  // namespace kelvarin
