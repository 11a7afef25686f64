#pragma once
// The windows' side of studying a list the learner opens: reading it with
// its dialogs, and the window title that says which list is open.

#include "core/lists/word_record.h"

#include <QString>

#include <optional>

namespace kelvarin {

// Start-up with a file: reads the list at `path`, finds its data folder and
// studies it; the bundled list's own file is studied as the bundled list.
// After an error dialog "エラー" that names the file, false, with nothing
// written.
bool open_study_list(const QString& path);

// The list being studied, as a quiz window opens on it: the bundled list
// through load_words(); another list read afresh (the first time, what
// start-up read), with a notice of the rows it skipped whenever that notice
// changes. Nothing, after an error dialog "エラー" (also on the process log),
// when it cannot be read; an empty list is empty, without a word.
std::optional<WordList> load_study_words();

// `base` for the bundled list; "base — <data folder name>" for another.
QString window_title(const QString& base);

}  // namespace kelvarin
