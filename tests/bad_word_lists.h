#pragma once
// Word lists that cannot be read, as one table for the core's tests (what
// it says of each) and the windows' (what they show of it).

#include "core/store/data_manager.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <optional>
#include <vector>

namespace kelvarin::testing {

// What load_words() throws, or "" when it loads.
inline QString word_list_failure() {
    try {
        load_words();
    } catch (const WordListError& e) {
        return e.message();
    }
    return {};
}

// Word lists that cannot be read, and what is said of each after the file's
// path: " が見つかりません。" for a missing one, else " を読み込めませんでした（"
// and the reason.
struct BadWordList {
    const char* name;
    std::optional<QByteArray> content;  // none: no file
    QString reason;
};
inline const std::vector<BadWordList>& bad_word_lists() {
    static const std::vector<BadWordList> lists{
        {"missing", std::nullopt, {}},
        {"not json", QByteArray("apply, achieve"), "JSON として正しくありません"},
        {"not an array", QByteArray("{\"word\": \"apply\"}"), "単語の配列ではありません"},
        {"invalid utf-8", QByteArray("[{\"word\": \"\xff\"}]"), "UTF-8 として正しくありません"},
        {"byte-order mark", QByteArray("\xEF\xBB\xBF[]"), "バイト順マーク"},
        {"empty file", QByteArray(""), "中身が空です"},
    };
    return lists;
}

// The rows of a table over bad_word_lists(): the column "row", its index.
inline void add_bad_word_list_rows() {
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < bad_word_lists().size(); ++i)
        QTest::newRow(bad_word_lists()[i].name) << static_cast<int>(i);
}

}  // namespace kelvarin::testing
