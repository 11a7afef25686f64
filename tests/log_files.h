#pragma once
// The one builder of results logs for the tests and the one reader of the
// logs they find on disk. An answer is laid out as the program appends it:
// "word_data" (the word's record), "correct", "timestamp"; odd entries,
// which a hand-edited log may hold, go in as they are.

#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/lists/word_record.h"
#include "core/store/data_paths.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>

namespace kelvarin::testing {

// A word's record: its word and, unless empty, its meaning.
inline WordRecord word_record(const std::string& word, const std::string& meaning = "意味") {
    json::Value record = json::Value::object();
    record.set("word", json::Value::string(word));
    if (!meaning.empty()) record.set("meaning", json::Value::string(meaning));
    return record;
}

// One answer as the program appends it; `extra`, when an object, adds its
// members after the record, as a log written by hand may hold them.
inline json::Value answer_entry(const WordRecord& record, bool correct, const std::string& timestamp,
                                const json::Value& extra = json::Value()) {
    json::Value entry = json::Value::object();
    entry.set("word_data", record);
    if (extra.is_object())
        for (const auto& [key, value] : extra.members()) entry.set(key, value);
    entry.set("correct", json::Value::boolean(correct));
    entry.set("timestamp", json::Value::string(timestamp));
    return entry;
}

// A time stamp `days_ago` days before today, at `time` local time.
inline std::string stamp_days_ago(int days_ago, const std::string& time = "08:00:00") {
    return QDate::currentDate().addDays(-days_ago).toString(Qt::ISODate).toStdString() + "T" + time;
}

class LogBuilder {
public:
    LogBuilder& answer(const WordRecord& record, bool correct, const std::string& timestamp) {
        return entry(answer_entry(record, correct, timestamp));
    }
    LogBuilder& answer(const std::string& word, bool correct, const std::string& timestamp) {
        return answer(word_record(word), correct, timestamp);
    }
    // Any entry, as it is.
    LogBuilder& entry(json::Value entry) {
        log_.push_back(std::move(entry));
        return *this;
    }

    const json::Value& tree() const { return log_; }
    // In the program's own layout.
    std::string text() const { return json::to_layout_text(log_); }
    // Makes the folder when there is none.
    void write(const QString& path = QString::fromStdString(RESULTS_FILE)) const {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
        file.write(QByteArray::fromStdString(text()));
    }

private:
    json::Value log_ = json::Value::array();
};

// The log a test finds at `path`, parsed; a log that is missing or does not
// parse ends the test run, since every later check would be about nothing.
inline json::Value read_log(const QString& path = QString::fromStdString(RESULTS_FILE)) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read the log %s", qPrintable(path));
    return json::parse(file.readAll().toStdString());
}

// The answers of a log from its entry `from` on, as "word+" (right) or
// "word-" (wrong).
inline QStringList marks_of(const json::Value& log, std::size_t from = 0) {
    const std::vector<json::Value>& items = log.items();
    QStringList out;
    for (std::size_t i = from; i < items.size(); ++i) {
        const json::Value* record = items[i].find("word_data");
        const json::Value* correct = items[i].find("correct");
        out << QString::fromStdString(record && record->find("word") ? record->find("word")->text() : std::string("?")) +
                   (correct && correct->is_bool() && correct->as_bool() ? "+" : "-");
    }
    return out;
}

}  // namespace kelvarin::testing
