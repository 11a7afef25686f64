#include "core/store/data_manager.h"

#include "core/files/file_io.h"
#include "core/history/recent_mistakes.h"
#include "core/history/timestamp.h"
#include "core/lists/resources.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "core/store/rollback_record.h"
#include "core/store/study_list.h"

#include <QDebug>
#include <QDir>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unordered_set>

namespace kelvarin {
namespace {

json::Value parse_file(const std::string& path) {
    const PaddedBytes bytes = read_file(path, json::PARSE_PADDING);
    return json::parse_padded(bytes.data(), bytes.size, bytes.capacity());
}

// The one line of the progress file.
std::string progress_file_text(long long index) { return "{\"index\": " + std::to_string(index) + "}"; }

ProgramLog& studied_log() {
    // One owner for the run's list; a new one only when another list is chosen.
    static std::unique_ptr<ProgramLog> current;
    if (!current || current->log().path() != results_file())
        current = std::make_unique<ProgramLog>(results_file(), LOG_READ_BLOCK, memory_parameters_file());
    return *current;
}

}  // namespace

void create_data_folder() {
    if (studying_bundled_list()) {
        // Anything of that name will do: in place of a folder, a plain file of
        // that name makes each save fail and say so, while reading goes on.
        make_durable_folder(DATA_FOLDER);
    } else {
        ensure_list_folder();
    }
}

// Durability rules 1 and 2.
void ensure_data_folder() {
    create_data_folder();
    // What a crash or a kill left behind while saving either file (or the
    // results log's rollback record) goes at the start and before every save,
    // whichever file that save writes.
    if (is_directory(data_folder())) {
        remove_stale_temp_files(results_file());
        remove_stale_temp_files(rollback_path(results_file()));
        remove_stale_temp_files(progress_file());
        remove_stale_temp_files(memory_parameters_file());
    }
}

QString get_resource_path(const QString& filename) { return QDir(resource_base_dir()).filePath(filename); }

WordList load_words() {
    const QString file_name = get_resource_path(WORD_LIST_FILE);
    const std::string path = file_name.toStdString();
    if (!path_exists(path)) throw WordListError(QStringLiteral("%1 が見つかりません。").arg(file_name));
    QString reason;
    try {
        json::Value list = parse_file(path);
        if (list.is_array()) return std::move(list.items());
        reason = QStringLiteral("単語の配列ではありません");
    } catch (const FileError& e) {
        reason = QString::fromStdString(e.reason());
    } catch (const json::ParseError& e) {
        reason = QString::fromUtf8(e.what());
    }
    throw WordListError(QStringLiteral("%1 を読み込めませんでした（%2）。").arg(file_name, reason));
}

long long load_progress() {
    try {
        ensure_data_folder();
        if (!path_exists(progress_file())) return 0;
        const json::Value progress = parse_file(progress_file());
        if (!progress.is_object()) {
            qWarning().noquote() << QString::fromStdString(progress_file()) << "はオブジェクトではないため、最初の単語から始めます。";
            return 0;
        }
        const json::Value* index = progress.find("index");
        if (!index) return 0;
        const auto value = index->to_int64();
        if (!value || *value < 0) {
            qWarning().noquote() << QString::fromStdString(progress_file())
                                 << "の index が 0 以上の整数ではないため、最初の単語から始めます。";
            return 0;
        }
        return *value;
    } catch (const FileError& e) {
        qWarning().noquote() << QString::fromStdString(e.path()) << "を読み込めないため、最初の単語から始めます:"
                             << QString::fromStdString(e.reason());
    } catch (const json::ParseError& e) {
        qWarning().noquote() << QString::fromStdString(progress_file())
                             << "が正しくないため、最初の単語から始めます:" << QString::fromUtf8(e.what());
    }
    return 0;
}

void save_progress(long long index) {
    ensure_data_folder();
    write_file_atomically(progress_file(), progress_file_text(index));
}

void save_result(const WordRecord& word_data, bool correct) {
    ensure_data_folder();
    json::Value entry = json::Value::object();
    entry.set("word_data", word_data);
    entry.set("correct", json::Value::boolean(correct));
    entry.set("timestamp", json::Value::string(current_timestamp()));
    results_log().append(entry);
}

void finish_pending_result(std::optional<bool> correct) {
    ensure_data_folder();
    results_log().finish_pending(correct);
}

WordList extract_unique_incorrect(const json::Value& results, std::size_t limit) {
    WordList picked;
    std::unordered_set<std::string> taken;
    const auto& entries = results.items();
    for (auto it = entries.rbegin(); it != entries.rend() && picked.size() < limit; ++it) {
        const json::Value* record = wrong_answer_record(*it);
        if (record && taken.insert(record->find("word")->text()).second) picked.push_back(*record);
    }
    return picked;
}

WordList load_recent_incorrect_words(std::size_t limit) {
    try {
        ensure_data_folder();
        return studied_log().recent_mistakes(limit);
    } catch (const FileError&) {
        return {};  // nothing to review; the caller says there are no recent mistakes
    }
}

ResultsLog& results_log() { return studied_log().log(); }

std::vector<DayStats> daily_stats() { return studied_log().daily_stats(); }

const MemoryStates& memory_states() { return studied_log().memory_states(); }

bool start_memory_refit() {
    ProgramLog& log = studied_log();
    if (log.log().scanning()) return false;
    try {
        log.start_refit();
    } catch (const FileError&) {
        // A log that cannot be used has nothing to fit; the learner hears of it where it is read.
    }
    return true;
}

}  // namespace kelvarin
