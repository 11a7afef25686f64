/*
 * Works out date labels, circle sizes and the window's place from its arguments alone, keeping no
 * state between calls. For the dates, the font's height gives a distance, the distance and the
 * days' spacing give a step, and the step picks the days to label.
 */
#include "chart/chart_layout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace kelvarin::chart {

int label_distance(const QFont& font) { return label_distance(QFontMetricsF(font).height()); }

// A height of 12 gives 16.97, so 17. The 1e-9 keeps a rounding error just above a whole number
// from costing a pixel.
int label_distance(double font_height) {
    // d · sin 45° ≥ height, in whole pixels.
    return std::max(1, static_cast<int>(std::ceil(font_height * std::sqrt(2.0) - 1e-9)));
}

int label_step(double spacing, int distance, int count) {
    const int most = std::max(count, 1);
    // Written as a negation so that NaN is caught along with zero, before the division.
    if (!(spacing > 0)) return most;
    const auto apart = [&](int k) { return std::floor(k * spacing + 1e-9) >= distance; };
    const double guess = std::ceil(distance / spacing);
    // Also keeps a quotient too large for int away from the cast.
    if (!(guess < most)) return most;
    // Rounding can put the guess off, so the loops move it to the smallest step that passes.
    // Spacing 5.5 and distance 17 give 4: 22 pixels suffice, 16 at step 3 do not.
    int k = std::max(1, static_cast<int>(guess));
    while (k < most && !apart(k)) ++k;
    while (k > 1 && apart(k - 1)) --k;
    return k;
}

std::vector<bool> labelled_days(int count, int step) {
    std::vector<bool> labelled(static_cast<std::size_t>(std::max(count, 0)), false);
    if (count <= 0) return labelled;
    step = std::max(step, 1);
    const int last = count - 1;
    labelled[0] = true;
    // With 10 days and step 4, days 0, 4 and 9 are labelled; 8 is too near 9.
    for (int i = step; i <= last - step; i += step) labelled[static_cast<std::size_t>(i)] = true;
    labelled[static_cast<std::size_t>(last)] = true;
    return labelled;
}

MarkerLook rate_markers(double spacing) {
    const double room = spacing - kMarkerGap;
    // Spacing 10 gives circles of 8, 16 or more gives 14, below 5 none.
    if (!(room >= kSmallestMarker)) return {};
    return {true, std::min(room, kLargestMarker)};
}

QRect chart_geometry(const QRect& quiz_frame, const QSize& figure, const QRect& available, const QMargins& frame) {
    // The frame's size: the figure with the window frame around it, at most
    // the screen's.
    const int frame_width = std::min(figure.width() + frame.left() + frame.right(), available.width());
    const int frame_height = std::min(figure.height() + frame.top() + frame.bottom(), available.height());
    const int left_edge = available.x();
    const int right_edge = available.x() + available.width();  // one past the last column
    const int top_edge = available.y();
    const int bottom_edge = available.y() + available.height();
    const auto fits = [&](int x) { return x >= left_edge && x + frame_width <= right_edge; };

    int x = 0;
    int y = 0;
    if (!quiz_frame.isValid()) {
        x = left_edge + (available.width() - frame_width) / 2;
        y = top_edge + (available.height() - frame_height) / 2;
    } else {
        const int beside = quiz_frame.x() + quiz_frame.width() + kBesideGap;
        const int before = quiz_frame.x() - kBesideGap - frame_width;
        // On a screen 1920 wide from 0, a 1000-wide frame and a quiz window at 300, 800 wide, fit
        // neither at 1110 nor at -710, so x is 920.
        x = fits(beside) ? beside : fits(before) ? before : right_edge - frame_width;
        // std::clamp needs ordered bounds, which capping frame_height at the screen's height
        // ensures.
        y = std::clamp(quiz_frame.y(), top_edge, bottom_edge - frame_height);
    }
    const QRect outside(x, y, frame_width, frame_height);
    const QRect inside = outside.marginsRemoved(frame);
    // Margins that use up the whole capped frame leave no valid inside, hence the single pixel.
    return inside.isValid() ? inside : QRect(outside.topLeft(), QSize(1, 1));
}

}  // namespace kelvarin::chart
