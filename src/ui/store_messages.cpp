/*
 * Turns a file error into one sentence for the learner, with the absolute path and the reason,
 * worded by the kind of error and then by the operation that failed.
 */
#include "ui/store_messages.h"

namespace kelvarin {

QString describe_failure(const FileError& error, const QString& file_label) {
    const QString path = QString::fromStdString(absolute_path(error.path()));
    const QString reason = QString::fromStdString(error.reason());
    // Tested before op(): here the file was written and the folder's sync failed, so the plain
    // write message would be untrue.
    if (dynamic_cast<const NotDurableError*>(&error))
        return QStringLiteral("%1を書き込みましたが、フォルダー %2 の同期に失敗しました（%3）。").arg(file_label, path, reason);
    switch (error.op()) {
    case FileError::Op::CreateFolder:
        return QStringLiteral("データフォルダー %1 を作成できませんでした（%2）。").arg(path, reason);
    case FileError::Op::Read:
        return QStringLiteral("%1 %2 を読み込めませんでした（%3）。").arg(file_label, path, reason);
    case FileError::Op::Write:
        break;
    }
    return QStringLiteral("%1 %2 に書き込めませんでした（%3）。").arg(file_label, path, reason);
}

}  // namespace kelvarin
