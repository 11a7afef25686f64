#pragma once
// Where the bundled list's data lives, relative to the working directory,
// and the bundled list's file name. Lists of one's own keep theirs below
// LISTS_FOLDER (study_list.h).

#include <QString>

#include <string>

namespace kelvarin {

inline const std::string DATA_FOLDER = "Kelvarin";
inline const std::string RESULTS_FILE = DATA_FOLDER + "/quiz_results.json";
inline const std::string PROGRESS_FILE = DATA_FOLDER + "/progress.json";
// Derived from the results log, safe to delete (core/store/parameters_file.h).
inline const std::string MEMORY_PARAMETERS_NAME = "memory_parameters.json";
inline const std::string MEMORY_PARAMETERS_FILE = DATA_FOLDER + "/" + MEMORY_PARAMETERS_NAME;
inline const std::string LISTS_FOLDER = DATA_FOLDER + "/lists";
inline const QString WORD_LIST_FILE = QStringLiteral("premium_words.json");

}  // namespace kelvarin
