/*
 * Settles which list is studied at start-up and supplies its words to the quiz windows.
 * open_study_list() reads the file and claims its folder before it hands the parsed rows over;
 * load_study_words() later takes those rows or reads the file again. The errors caught here end in
 * a log entry and a dialog, so the caller only sees false or nothing.
 */
#include "ui/open_list.h"

#include "core/lists/word_list_file.h"
#include "core/store/data_manager.h"
#include "core/store/study_list.h"
#include "ui/dialogs.h"
#include "ui/store_messages.h"

#include <QDebug>
#include <QFileInfo>

namespace kelvarin {
namespace {

void show_list_error(const QString& path, const QString& reason) {
    // Both values go into one arg() call, so a path that itself contains "%2" is not filled in
    // with the reason.
    const QString message = QStringLiteral("%1 を開けませんでした。\n%2").arg(path, reason);
    qCritical().noquote() << message;
    dialogs().show_error(QStringLiteral("エラー"), message);
}

// The skipped-rows notice last shown, so returning from the review to the
// same list does not repeat it.
QString& last_notice() {
    static QString notice;
    return notice;
}

WordList with_notice(ParsedList list) {
    const QString notice = skipped_notice(list, study_list_format());
    if (!notice.isEmpty() && notice != last_notice()) dialogs().show_info(QStringLiteral("お知らせ"), notice);
    // Stored even when empty: a notice that goes away and later comes back is shown again.
    last_notice() = notice;
    return std::move(list.words);
}

}  // namespace

bool open_study_list(const QString& path) {
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    const QString bundled = QFileInfo(get_resource_path(WORD_LIST_FILE)).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, and two empty paths would
    // compare equal.
    if (!canonical.isEmpty() && canonical == bundled) {
        study_bundled_list();
        return true;
    }
    ParsedList list;
    try {
        list = read_word_list_file(absolute);
    } catch (const ListError& e) {
        show_list_error(absolute, QString::fromUtf8(e.what()));
        return false;
    }
    QString folder;
    // Claimed only after the read succeeded, so an unreadable file gets no data folder.
    try {
        folder = claim_list_folder(list_identity(absolute), list_name_of(absolute));
    } catch (const FileError& e) {
        show_list_error(absolute, describe_failure(e, QStringLiteral("単語リストの記録")));
        return false;
    }
    // A newly opened list tells its skipped rows even if the text matches the last notice.
    last_notice().clear();
    study_list(absolute, folder, *list_format_of(absolute), std::move(list));
    return true;
}

std::optional<WordList> load_study_words() {
    if (studying_bundled_list()) {
        try {
            return load_words();
        } catch (const WordListError& e) {
            qCritical().noquote() << e.message();
            dialogs().show_error(QStringLiteral("エラー"), e.message());
            return std::nullopt;
        }
    }
    if (std::optional<ParsedList> first = take_first_load()) return with_notice(std::move(*first));
    try {
        return with_notice(read_word_list_file(study_list_file()));
    } catch (const ListError& e) {
        show_list_error(study_list_file(), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QString window_title(const QString& base) {
    if (studying_bundled_list()) return base;
    return QStringLiteral("%1 — %2").arg(base, study_list_name());
}

}  // namespace kelvarin
