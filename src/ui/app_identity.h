#pragma once

namespace kelvarin {

// The program's name, its desktop entry and its icon, which every window
// (quiz, review, chart) shows. Called once, right after Qt starts.
void apply_app_identity();

}  // namespace kelvarin
