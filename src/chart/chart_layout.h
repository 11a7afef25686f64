#pragma once
// The chart's arithmetic, apart from Qt Charts: which days carry a date label
// at a given spacing, how large the rate line's circles are drawn, and where
// the window goes on the screen. Pure functions, linked into the chart module
// (and into the tests, which take them as tables).

#include <QFont>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <vector>

namespace kelvarin::chart {

// ---- date labels ---------------------------------------------------------
// Each day has its tick and its place for a date; the dates are drawn rising
// at 45°, each centred on its day. Two such labels d pixels apart lie
// parallel, d·sin 45° apart across their slant, so they stay clear of each
// other when that is at least a label's height (QFontMetrics::height, the
// line of text). Labels are placed on whole pixels, so two labels k days
// apart are at least floor(k × spacing) pixels apart, and that is the
// distance that counts. Every date is labelled while the days' own spacing
// keeps them clear; past that, every k-th.

// The least whole number of pixels between two labelled days at which their
// slanted labels, in `font`, stay clear of each other.
int label_distance(const QFont& font);
// The same from the font's height in pixels.
int label_distance(double font_height);

// The smallest step k ≥ 1 at which labels on every k-th of `count` days,
// `spacing` pixels apart from day to day, are `distance` whole pixels apart
// or more. At most `count` (then only the first and the last day keep
// theirs, the least any chart shows).
int label_step(double spacing, int distance, int count);

// Which of `count` days carry their date at `step`: the first, every
// step-th after it, and the last; a multiple of the step closer than one step
// to the last day gives way to it.
std::vector<bool> labelled_days(int count, int step);

// ---- the rate line's circles and the bars ---------------------------------
// A day's circle is `kLargestMarker` pixels across while the spacing between
// days leaves that and `kMarkerGap` clear pixels to the next; with less room
// it shrinks to spacing − gap, down to `kSmallestMarker` pixels. Where even
// circles that small would come closer than the gap, the line is drawn
// without circles.
inline constexpr double kLargestMarker = 14;  // pixels across, with few days
inline constexpr double kSmallestMarker = 3;
inline constexpr double kMarkerGap = 2;

struct MarkerLook {
    bool visible = false;
    double diameter = 0;  // pixels across, when visible
    bool operator==(const MarkerLook&) const = default;
};
MarkerLook rate_markers(double spacing);

// Qt Charts draws a point of marker size m as a circle of radius m.
inline double marker_size_for(double diameter) { return diameter / 2; }

// A bar fills this share of its day's width, without an outline: the rest is
// the gap to its neighbour, a pixel or more down to two pixels a day.
inline constexpr double kBarShare = 0.5;

// ---- placement -------------------------------------------------------------
inline constexpr int kBesideGap = 10;  // pixels between the quiz window and the chart

// Where the chart window goes: its geometry (the inside of its frame, as
// QWidget::setGeometry takes it) for a figure of `figure` pixels, given the
// quiz window's frame (`quiz_frame`, invalid when there is none), the
// available geometry of that window's screen, and the window frame's margins
// (taken to be the quiz window's). The figure keeps its size unless the
// screen is smaller, and then fills the screen in that direction. The window
// goes `kBesideGap` pixels right of the quiz window when it fits there, else
// as far left of it, else as far right as the screen allows; at the quiz
// window's top, moved up or down as far as needed to stay on the screen.
// Without a quiz window, it is centred. Never past an edge of `available`.
QRect chart_geometry(const QRect& quiz_frame, const QSize& figure, const QRect& available,
                     const QMargins& frame = {});

}  // namespace kelvarin::chart
