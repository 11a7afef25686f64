#include "core/store/study_list.h"

#include "core/files/file_io.h"
#include "core/store/data_paths.h"
#include "core/store/folder_lock.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace kelvarin {

namespace {

// Long enough for any sensible list name, short enough that " (999)" and
// the data files' temporary names stay within a file name's 255 bytes.
constexpr qsizetype kMaxFolderNameBytes = 200;
constexpr int kMaxSameName = 999;

struct StudyState {
    QString file;  // empty: the bundled list
    QString folder_name;
    ListFormat format = ListFormat::Json;
    std::string data_folder = DATA_FOLDER;
    std::string results_file = RESULTS_FILE;
    std::string progress_file = PROGRESS_FILE;
    std::string memory_parameters_file = MEMORY_PARAMETERS_FILE;
    std::optional<ParsedList> first;
};

StudyState& state() {
    static StudyState s;
    return s;
}

// A folder that is durable before anything is written in it.
// Also for a folder that is there: one this run made whose sync failed is
// made durable at last (durability rule 1).
void make_folder(const std::string& path) { make_durable_folder(path); }

std::string folder_path(const QString& folder_name) { return LISTS_FOLDER + "/" + folder_name.toStdString(); }

std::string owner_path(const std::string& folder) { return folder + "/" + LIST_OWNER_FILE; }

void write_owner(const std::string& folder, const QString& file) {
    write_file_atomically(owner_path(folder), file.toStdString());
}

}  // namespace

const std::string& data_folder() { return state().data_folder; }
const std::string& results_file() { return state().results_file; }
const std::string& progress_file() { return state().progress_file; }
const std::string& memory_parameters_file() { return state().memory_parameters_file; }

bool studying_bundled_list() { return state().file.isEmpty(); }
const QString& study_list_name() { return state().folder_name; }
const QString& study_list_file() { return state().file; }
ListFormat study_list_format() { return state().format; }

void study_bundled_list() { state() = StudyState{}; }

void study_list(const QString& file, const QString& folder_name, ListFormat format, std::optional<ParsedList> first) {
    StudyState& s = state();
    s.file = file;
    s.folder_name = folder_name;
    s.format = format;
    s.data_folder = folder_path(folder_name);
    s.results_file = s.data_folder + "/quiz_results.json";
    s.progress_file = s.data_folder + "/progress.json";
    s.memory_parameters_file = s.data_folder + "/" + MEMORY_PARAMETERS_NAME;
    s.first = std::move(first);
}

std::optional<ParsedList> take_first_load() { return std::exchange(state().first, std::nullopt); }

QString safe_folder_name(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        safe += (control || u == u'/' || u == u'\\') ? QChar(u'_') : c;
    }
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String("..")) safe = QStringLiteral("_");
    // Cut whole characters (a surrogate pair is one) until it fits.
    while (safe.toUtf8().size() > kMaxFolderNameBytes) {
        safe.chop(1);
        if (!safe.isEmpty() && safe.back().isHighSurrogate()) safe.chop(1);
    }
    return safe;
}

QString list_name_of(const QString& file) {
    const QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

QString list_identity(const QString& file) {
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString claim_list_folder(const QString& file, const QString& name) {
    const QString base = safe_folder_name(name);
    make_folder(DATA_FOLDER);
    make_folder(LISTS_FOLDER);
    // Two starts never claim the same name: each claims under this short lock
    // (not that of the data folder, which a running bundled list holds).
    const FolderLock claiming(LISTS_FOLDER, FolderLock::Wait::Yes);
    for (int n = 1; n <= kMaxSameName; ++n) {
        const QString candidate = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
        const std::string folder = folder_path(candidate);
        if (!path_exists(folder)) {
            make_folder(folder);
            write_owner(folder, file);
            return candidate;
        }
        if (!is_directory(folder)) continue;
        const std::string owner = owner_path(folder);
        if (!path_exists(owner)) {
            write_owner(folder, file);
            return candidate;
        }
        if (read_file(owner).view() == file.toStdString()) return candidate;
    }
    throw FileError(FileError::Op::CreateFolder, folder_path(base),
                    "同じ名前の単語リストのフォルダーが多すぎます");
}

void ensure_list_folder() {
    const StudyState& s = state();
    if (s.file.isEmpty()) return;
    make_folder(DATA_FOLDER);
    make_folder(LISTS_FOLDER);
    make_folder(s.data_folder);
    // A folder removed while the program runs comes back with its owner file.
    if (!path_exists(owner_path(s.data_folder))) write_owner(s.data_folder, list_identity(s.file));
}

}  // namespace kelvarin
