#pragma once
// The reminder of today's review at login: an XDG autostart entry for the
// user that starts the reminder program in the folder that holds a data
// folder. One entry per such folder, named after it, so two folders (two
// lists studied in two places) each keep their own.

#include <string>

namespace kelvarin {

// Where the user's autostart entries go: $XDG_CONFIG_HOME/autostart, or
// ~/.config/autostart.
std::string autostart_folder();

// The entry's path for the data of `work_folder` (an absolute path).
std::string reminder_entry_path(const std::string& work_folder);

// The entry's text: it runs `reminder` (an absolute path) in `work_folder`.
std::string reminder_entry_text(const std::string& reminder, const std::string& work_folder);

// Whether the entry for `work_folder` is installed.
bool reminder_installed(const std::string& work_folder);

// Installs (durably, making the folders it needs) or removes the entry.
// Throws FileError.
void install_reminder(const std::string& reminder, const std::string& work_folder);
void remove_reminder(const std::string& work_folder);

}  // namespace kelvarin
