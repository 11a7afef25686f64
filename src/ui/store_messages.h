#pragma once
// What the learner is told when the data folder or a data file fails.

#include "core/files/file_io.h"

#include <QString>

namespace kelvarin {

// E.g. "結果ファイル /home/a/Kelvarin/quiz_results.json を読み込めませんでした（JSON として正しくありません）。"
// `file_label` names the kind of file ("結果ファイル", "進捗ファイル"); a folder
// failure names the data folder instead.
QString describe_failure(const FileError& error, const QString& file_label);

}  // namespace kelvarin
