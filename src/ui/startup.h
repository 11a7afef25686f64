#pragma once

namespace kelvarin {

// What the program does once Qt is up: makes sure the data folder exists,
// then opens the normal quiz and runs until the last window has closed.
// Ends early, with a dialog, when the folder cannot be made or no word list
// can be loaded. Returns the exit status (always 0, as for a missing list).
int run_kelvarin();

}  // namespace kelvarin
