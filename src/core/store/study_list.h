#pragma once
// Which word list this run studies, and where its data lives. The bundled
// list keeps its data in DATA_FOLDER as it always has. A list the learner
// opens keeps its own progress file and results log (same names, same
// formats) in LISTS_FOLDER/<name>, <name> being the list file's name without
// its extension, made safe as a folder name. Beside them LIST_OWNER_FILE
// holds the absolute path of the list the folder belongs to, so a list of
// the same name from another folder gets "<name> (2)", "<name> (3)" … rather
// than the first one's data; the window title shows the folder's name.

#include "core/lists/word_list_file.h"
#include "core/store/data_paths.h"

#include <QString>

#include <optional>
#include <string>

namespace kelvarin {

inline const std::string LIST_OWNER_FILE = "list_file.txt";

// The data folder, results log and progress file of the list being studied,
// and the memory model's parameters derived from that log.
const std::string& data_folder();
const std::string& results_file();
const std::string& progress_file();
const std::string& memory_parameters_file();

bool studying_bundled_list();
// The list's data folder name under LISTS_FOLDER; empty for the bundled list.
const QString& study_list_name();
// The list file's absolute path; empty for the bundled list.
const QString& study_list_file();

// Back to the bundled list (the start without a file).
void study_bundled_list();
// Studies the list at `file` (absolute), with its data in LISTS_FOLDER/`folder_name`.
// `first`, when given, is what the next load_study_words() hands out instead
// of reading the file again (start-up has just read it).
void study_list(const QString& file, const QString& folder_name, ListFormat format,
                std::optional<ParsedList> first = std::nullopt);
ListFormat study_list_format();
// The list start-up read, once; nothing afterwards.
std::optional<ParsedList> take_first_load();

// `name` as a folder name: "/", "\" and control characters become "_", an
// empty name, "." and ".." become "_", and it is cut to at most 200 bytes.
// Japanese and other text stays as it is.
QString safe_folder_name(const QString& name);

// The list's name: its file name without the extension.
QString list_name_of(const QString& file);

// The identity of a list file in owner files: its absolute path with links
// resolved, so a list opened through a link shares its data.
QString list_identity(const QString& file);

// The folder name under LISTS_FOLDER whose data belongs to `identity` (see
// list_identity): the first of "<name>", "<name> (2)", … (`name` made safe)
// that is free, holds `identity` in its owner file, or has no owner file yet
// (a folder made by hand, or whose owner file was lost, is taken over).
// Creates the folder and its owner file. Throws FileError.
QString claim_list_folder(const QString& identity, const QString& name);

// Makes sure the data folder of the list being studied exists with its
// owner file. Throws FileError.
void ensure_list_folder();

}  // namespace kelvarin
