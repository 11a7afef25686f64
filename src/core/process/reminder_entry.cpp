/*
 * Builds, checks, writes and deletes the desktop entry that starts the reminder at login. The
 * entry's path is worked out afresh from the work folder's text each time, so installing, checking
 * and removing meet at the same file only when given the same spelling of the folder under the
 * same environment.
 */
#include "core/process/reminder_entry.h"

#include "core/files/disk.h"
#include "core/files/file_io.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>

#include <cerrno>
#include <cstdlib>

namespace kelvarin {
namespace {

// A value of a desktop entry's string key, escaped as desktop entries require
// (\s for a leading space, \n, \t, \r, \\).
std::string escaped_value(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == ' ' && i == 0) out += "\\s";
        else out += c;
    }
    return out;
}

// An argument of Exec, quoted: in double quotes, with ", `, $ and \ escaped
// by a backslash (and that backslash then escaped as a string value).
std::string quoted_argument(const std::string& argument) {
    // Two layers, undone in reverse by the reader: a$b becomes "a\$b" and then "a\\$b", and a
    // single backslash ends up as four. The opening quote comes first, so a leading space in the
    // argument is never turned into \s.
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return escaped_value(out);
}

}  // namespace

std::string autostart_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over, as the XDG base directory specification asks, and the home
    // folder is used instead.
    if (config && *config == '/') return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    // The temporary behind c_str() lives until the end of this full expression, long enough to be
    // copied.
    return std::string(home && *home ? home : QDir::homePath().toStdString().c_str()) + "/.config/autostart";
}

std::string reminder_entry_path(const std::string& work_folder) {
    // The text is hashed as given, without resolving links or a trailing slash: "/a" and "/a/" get
    // different entries.
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(work_folder), QCryptographicHash::Sha256).toHex();
    return autostart_folder() + "/io.github.kelvarin.Kelvarin.Reminder-" + hash.left(12).toStdString() + ".desktop";
}

std::string reminder_entry_text(const std::string& reminder, const std::string& work_folder) {
    // Exec is read as a command line and needs the quoting; Path is a plain string value and is
    // only escaped.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kelvarin Reminder\n"
           "Name[ja]=Kelvarin 今日の復習のお知らせ\n"
           "Comment=Tells at login when words are due for today's review\n"
           "Comment[ja]=ログイン時に、今日復習する単語があれば知らせます\n"
           "Exec=" + quoted_argument(reminder) + "\n"
           "Path=" + escaped_value(work_folder) + "\n"
           "Icon=io.github.kelvarin.Kelvarin\n"
           "NoDisplay=true\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool reminder_installed(const std::string& work_folder) { return path_exists(reminder_entry_path(work_folder)); }

void install_reminder(const std::string& reminder, const std::string& work_folder) {
    const std::string folder = autostart_folder();
    // ~/.config may be missing on a fresh account: each folder made durable.
    const std::string config = folder.substr(0, folder.find_last_of('/'));
    // The parent comes first, since the autostart folder is created inside it.
    make_durable_folder(config);
    make_durable_folder(folder);
    write_file_atomically(reminder_entry_path(work_folder), reminder_entry_text(reminder, work_folder));
}

void remove_reminder(const std::string& work_folder) {
    const std::string path = reminder_entry_path(work_folder);
    // An entry already gone is no error here, and the folder is still synced afterwards so that a
    // removal lasts through a crash.
    if (disk().unlink(path.c_str()) != 0 && errno != ENOENT) throw FileError(FileError::Op::Write, path, errno);
    if (const int err = sync_folder_of(path)) throw FileError(FileError::Op::Write, autostart_folder(), err);
}

}  // namespace kelvarin
