/*
 * Builds results logs whose content depends only on entry index and day count, so repeated runs
 * measure the same text. Both text functions pass make_entry's values one at a time to a
 * LayoutWriter, between begin_array and end_container. The day-based one sets its own timestamps,
 * because its days vary in length.
 */
#include "log_generator.h"

#include "core/json/json_writer.h"

#include <QDate>

#include <cstdio>

namespace kelvarin::bench {

json::Value make_entry(std::size_t i) {
    using json::Value;
    // The stem gets a number appended: entry 15 becomes "achieve2" (15 % 7 = 1, 15 / 7 = 2).
    static const char* const words[] = {"apply", "achieve", "require", "consider", "provide", "maintain", "improve"};
    static const char* const meanings[] = {"（動）申し込む、応募する；適用する、当てはめる", "（動）達成する、成し遂げる",
                                           "（動）必要とする、要求する", "（動）よく考える、検討する；〜とみなす"};
    Value record = Value::object();
    // About two thousand different words, as in the bundled list.
    record.set("word", Value::string(words[i % 7] + std::to_string(i % 2000 / 7)));
    record.set("meaning", Value::string(meanings[i % 4]));
    Value derivatives = Value::array();
    // Entry 7 gets three: "applyment", "achievement", "requirement"; every fourth entry keeps an
    // empty array.
    for (std::size_t d = 0; d < i % 4; ++d) derivatives.push_back(Value::string(std::string(words[(i + d) % 7]) + "ment"));
    record.set("derivatives", std::move(derivatives));
    record.set("example", Value::string("She decided to apply for a scholarship to study abroad next year."));
    record.set("rank", Value::integer(static_cast<long long>(i % 1000 + 1)));
    if (i % 10 == 0) {
        record.set("score", Value::real(0.1 * static_cast<double>(i % 7)));
        record.set("tags", Value::array());
        record.set("note", Value());
        record.set("checked", Value::boolean(true));
    }
    Value entry = Value::object();
    entry.set("word_data", std::move(record));
    entry.set("correct", Value::boolean(i % 3 != 0));
    // A hundred answers a day, day after day.
    const QDate day = QDate(2024, 1, 1).addDays(static_cast<qint64>(i / 100));
    // Entry 250 falls on 2024-01-03; the time of day is the same for every entry.
    entry.set("timestamp", Value::string(day.toString(Qt::ISODate).toStdString() + "T08:05:09.123456"));
    return entry;
}

std::string make_days_log_text(int days) {
    json::LayoutWriter writer;
    writer.begin_array();
    // Runs on across days, so the words do not restart each morning.
    std::size_t i = 0;
    for (int d = 0; d < days; ++d) {
        const std::string date = QDate(2024, 1, 1).addDays(d).toString(Qt::ISODate).toStdString();
        // 37 and 56 share no factor, so 56 days pass before the counts repeat: 5, 42, 23 and so
        // on.
        const int answers = 5 + (d * 37) % 56;
        for (int a = 0; a < answers; ++a, ++i) {
            json::Value entry = make_entry(i);
            char time[32];
            // With at most 60 answers, a stays below 60 and the times rise by one second within
            // minute 00.
            std::snprintf(time, sizeof time, "T08:%02d:%02d.123456", a / 60, a % 60);
            entry.set("timestamp", json::Value::string(date + time));
            writer.write(entry);
        }
    }
    writer.end_container();
    return writer.text();
}

std::string make_log_text(std::size_t entries) {
    json::LayoutWriter writer;
    writer.begin_array();
    for (std::size_t i = 0; i < entries; ++i) writer.write(make_entry(i));
    writer.end_container();
    return writer.text();
}

}  // namespace kelvarin::bench
