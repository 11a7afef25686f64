#pragma once

#include <QString>

namespace kelvarin {

// What the program does once Qt is up: makes sure the data folder exists,
// then opens the normal quiz and runs until the last window has closed.
// Ends early, with a dialog, when the folder cannot be made or no word list
// can be loaded. Returns the exit status (0, as for a missing bundled list).
// With `list_file`, studies that list instead of the bundled one; a list
// that cannot be opened ends it first, with its dialog and status 1. With
// `due`, today's review of the list comes first (due_review.h).
int run_kelvarin(const QString& list_file = {}, bool due = false);

}  // namespace kelvarin
