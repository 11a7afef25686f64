// What keeps answers safe beyond a crash: folders whose creation is durable
// before anything is written in them, folder syncs whose failure fails the
// save (with the bytes put back) until the save is done and never after,
// one program per list's data, list files that cannot hold the start up, and
// a linked log that stays a link.

#include "core/files/disk.h"
#include "core/files/file_io.h"
#include "core/lists/word_list_file.h"
#include "core/process/instance_channel.h"
#include "core/store/data_manager.h"
#include "core/store/folder_lock.h"
#include "core/store/results_log.h"
#include "core/store/study_list.h"
#include "dialog_recorder.h"
#include "log_files.h"
#include "test_support.h"
#include "ui/startup.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kelvarin;
using namespace kelvarin::testing;

class TestDataSafety : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void foldersAreDurableBeforeTheirContent_data();
    void foldersAreDurableBeforeTheirContent();
    void failedFolderSyncFailsTheSave_data();
    void failedFolderSyncFailsTheSave();
    void shortReadIsToldAsInputOutputError();
    void oddListFilesAreRefusedAtOnce_data();
    void oddListFilesAreRefusedAtOnce();
    void oneProgramPerListsData();
    void unreachableRunningCopyIsTold();
    void linkedLogStaysALink();
};

namespace {

// What each folder sync saw: the folder synced, and whether the data folder
// below it held anything yet.
struct SyncSeen {
    QString folder;
    QStringList contents_of_data_folder;
};
QList<SyncSeen> syncs_seen;
QString watched_data_folder;
int syncs_until_failure = -1;  // fail the sync this many syncs from now (0: the next one); -1 never

QString folder_of(int fd) {
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

// Watches every folder sync, and fails the one `syncs_until_failure` names.
class FolderSyncRecorder : public Disk {
public:
    int fsync(int fd) override {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return Disk::fsync(fd);
        const QDir data(watched_data_folder);
        syncs_seen.append({folder_of(fd), data.exists() ? data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot) : QStringList{}});
        if (syncs_until_failure == 0) {
            syncs_until_failure = -1;
            errno = EIO;
            return -1;
        }
        if (syncs_until_failure > 0) --syncs_until_failure;
        return Disk::fsync(fd);
    }
};

class ScopedSyncRecorder {
public:
    explicit ScopedSyncRecorder(const QString& data_folder) {
        watched_data_folder = QDir(data_folder).absolutePath();
        syncs_seen.clear();
        syncs_until_failure = -1;
    }

private:
    FolderSyncRecorder recorder_;
    DiskOverride installed_{recorder_};
};

json::Value word(const std::string& text) { return json::parse(R"({"word": ")" + text + R"(", "meaning": "意味"})"); }

}  // namespace

void TestDataSafety::cleanup() { study_bundled_list(); }

void TestDataSafety::foldersAreDurableBeforeTheirContent_data() {
    QTest::addColumn<bool>("own_list");
    QTest::newRow("the bundled list's folder") << false;
    QTest::newRow("a list of one's own: Kelvarin, lists and the list's folder") << true;
}

void TestDataSafety::foldersAreDurableBeforeTheirContent() {
    QFETCH(bool, own_list);
    ScopedWorkDir dir;
    if (own_list) {
        write_bytes("words.csv", "apple,りんご\n");
        const QString file = dir.file("words.csv");
        const QString folder = claim_list_folder(list_identity(file), list_name_of(file));
        QDir("Kelvarin").removeRecursively();  // from nothing, as on a first start
        study_list(file, folder, ListFormat::Csv);
    }
    ScopedSyncRecorder recorder(QString::fromStdString(data_folder()));
    save_result(word("apply"), true);
    // Each new folder's parent is synced right after the folder is made,
    // while the data folder is still empty.
    const QStringList expected_parents = own_list
        ? QStringList{dir.path(), dir.file("Kelvarin"), dir.file("Kelvarin/lists")}
        : QStringList{dir.path()};
    QList<SyncSeen> firsts = syncs_seen.mid(0, expected_parents.size());
    QStringList parents;
    for (const SyncSeen& s : firsts) parents << s.folder;
    QCOMPARE(parents, expected_parents);
    for (const SyncSeen& s : firsts) QVERIFY2(s.contents_of_data_folder.isEmpty(), qPrintable(s.contents_of_data_folder.join(',')));
    // And then the log is there.
    QVERIFY(QFileInfo::exists(QString::fromStdString(results_file())));
}

void TestDataSafety::failedFolderSyncFailsTheSave_data() {
    QTest::addColumn<QString>("save");   // what the save has to do
    QTest::addColumn<int>("failing");    // which folder sync of the save fails
    QTest::addColumn<bool>("pending");   // whether the log holds the answer, unconfirmed
    // An append in place syncs the folder twice: the rollback record in place,
    // then its removal. The first failing puts the bytes back; after the
    // second the entry is in the log and a power cut could bring the record
    // back to undo it: pending.
    QTest::newRow("in place: the record's creation") << "in place" << 0 << false;
    QTest::newRow("in place: the record's removal") << "in place" << 1 << true;
    // After a whole rewrite's rename the new log is read, but a power cut
    // could still bring the old one back: the answer is pending.
    QTest::newRow("rewrite: after the rename") << "rewrite" << 0 << true;
    // The data folder's own creation: nothing is written in it, and the next
    // save syncs it again.
    QTest::newRow("first save: the new data folder") << "first" << 0 << false;
    QTest::newRow("first save: after the new log's rename") << "first" << 1 << true;
}

void TestDataSafety::failedFolderSyncFailsTheSave() {
    QFETCH(QString, save);
    QFETCH(int, failing);
    QFETCH(bool, pending);
    ScopedWorkDir dir;
    if (save != "first") save_result(word("first"), false);
    if (save == "rewrite") write_bytes(kResultsFile, read_bytes(kResultsFile).replace("\n  ", "\n "));  // out of the layout
    results_log().state();  // the owner has read it as it is now
    const QByteArray before = QFileInfo::exists(kResultsFile) ? read_bytes(kResultsFile) : QByteArray();
    const std::size_t answers_before = save == "first" ? 0 : 1;
    ScopedSyncRecorder recorder(dir.file("Kelvarin"));
    syncs_until_failure = failing;
    bool not_durable = false;
    try {
        save_result(word("second"), true);
        QFAIL("a save whose folder sync failed was taken as saved");
    } catch (const NotDurableError& e) {
        not_durable = true;
        QVERIFY2(e.error_number() == EIO, e.what());
    } catch (const FileError& e) {
        QVERIFY2(e.error_number() == EIO, e.what());
    }
    QCOMPARE(not_durable, pending);
    QCOMPARE(results_log().pending() != nullptr, pending);
    QVERIFY2(syncs_until_failure == -1, "the failing sync was never reached");
    QVERIFY(!QFileInfo::exists(kResultsRollbackFile));
    const qsizetype before_retry = syncs_seen.size();
    if (pending) {
        // The log as read holds it; saved again (as 不正解 this time), it is
        // there once, with the mark of the retry.
        QCOMPARE(read_log().items().size(), answers_before + 1);
        finish_pending_result(false);
        QVERIFY(!results_log().pending());
    } else {
        QCOMPARE(QFileInfo::exists(kResultsFile) ? read_bytes(kResultsFile) : QByteArray(), before);
        // The same answer again, with the disk well: saved once.
        save_result(word("second"), false);
    }
    if (save == "first" && !pending) QCOMPARE(syncs_seen.value(before_retry).folder, dir.path());  // made durable at last
    const json::Value log = read_log();
    QCOMPARE(log.items().size(), answers_before + 1);
    QCOMPARE(log.items().back().find("word_data")->find("word")->text(), std::string("second"));
    QCOMPARE(log.items().back().find("correct")->as_bool(), false);
}

void TestDataSafety::shortReadIsToldAsInputOutputError() {
    ScopedWorkDir dir;
    write_bytes("log.json", "[\n  1\n]");
    FdGuard fd{::open("log.json", O_RDWR)};
    struct stat st {};
    QCOMPARE(::fstat(fd.fd, &st), 0);
    st.st_size += 10;  // longer than the file: the read of its end comes up short
    errno = ENOENT;    // a leftover that must not be quoted
    try {
        overwrite_end_guarded(fd.fd, "log.json", st, static_cast<std::uint64_t>(st.st_size) - 2, ",\n  2\n]");
        QFAIL("a short read went unnoticed");
    } catch (const FileError& e) {
        QCOMPARE(e.error_number(), EIO);
    }
    QCOMPARE(read_bytes("log.json"), QByteArray("[\n  1\n]"));
}

void TestDataSafety::oddListFilesAreRefusedAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO with no writer") << "fifo" << "通常のファイルではありません";
    QTest::newRow("a device") << "device" << "通常のファイルではありません";
    QTest::newRow("65 MiB") << "large" << "ファイルが大きすぎます（64 MiB まで）";
}

void TestDataSafety::oddListFilesAreRefusedAtOnce() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    ScopedWorkDir dir;
    const QString list = dir.file("list.csv");
    if (kind == "fifo") QCOMPARE(::mkfifo(list.toLocal8Bit().constData(), 0600), 0);
    if (kind == "device") QVERIFY(QFile::link("/dev/zero", list));
    if (kind == "large") {
        write_bytes(list, "apple,りんご\n");
        QVERIFY(QFile(list).resize(65ll << 20));
    }
    // A FIFO would block a plain open for ever: this returns.
    try {
        read_word_list_file(list);
        QFAIL("the list was read");
    } catch (const ListError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(reason), e.what());
    }
}

void TestDataSafety::oneProgramPerListsData() {
    ScopedWorkDir dir;
    QDir().mkdir("Kelvarin");
    FolderLock first("Kelvarin", FolderLock::Wait::No);
    QVERIFY(first.held());
    FolderLock second("Kelvarin", FolderLock::Wait::No);
    QVERIFY(!second.held());
    // Another list's folder is another lock.
    QDir().mkpath("Kelvarin/lists/mine");
    QVERIFY(FolderLock("Kelvarin/lists/mine", FolderLock::Wait::No).held());
    // The running copy's doorbell answers a second start.
    const QString socket = instance_socket_path(dir.file("Kelvarin"));
    QVERIFY(!socket.isEmpty());
    auto doorbell = std::make_unique<InstanceDoorbell>(socket, nullptr);
    QVERIFY(doorbell->listening());
    std::vector<StartRequest> heard;
    connect(doorbell.get(), &InstanceDoorbell::rung, this, [&](StartRequest request) { heard.push_back(request); });
    // The running copy answers from its event loop; the second start, another
    // process in life, waits for the answer, and says what it was started for.
    for (StartRequest request : {StartRequest::Raise, StartRequest::TodaysReview}) {
        auto second_start = std::async(std::launch::async, [&] { return ring_running_instance(socket, request, 5000); });
        QTRY_VERIFY_WITH_TIMEOUT(second_start.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 60000);
        QVERIFY(second_start.get());
        QCOMPARE(heard.size(), 1u);
        QCOMPARE(heard.back(), request);
        heard.clear();
    }
    // Callers that do not speak as a second start does. Something else, or
    // nothing before hanging up, asks for the window; a line in pieces is
    // heard whole; one that keeps silent is hung up on; one that goes before
    // the answer must not take the program with it (SIGPIPE would end this
    // test's process).
    enum class Then { Read, HalfCloseThenRead, Close };
    const auto raw_caller = [&socket](QList<QByteArray> pieces, Then then) {
        return std::async(std::launch::async, [&socket, pieces, then] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(socket);
            std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
            QByteArray answer(8, '\0');
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) answer = "no connection";
            else {
                for (qsizetype i = 0; i < pieces.size(); ++i) {
                    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    if (::send(fd, pieces[i].constData(), static_cast<std::size_t>(pieces[i].size()), MSG_NOSIGNAL) !=
                        pieces[i].size())
                        answer = "not sent";
                }
                if (then == Then::HalfCloseThenRead) ::shutdown(fd, SHUT_WR);
                if (then == Then::Close) answer.clear();
                else answer.resize(std::max<ssize_t>(0, ::read(fd, answer.data(), static_cast<std::size_t>(answer.size()))));
            }
            ::close(fd);
            return answer;
        });
    };
    struct Caller {
        const char* what;
        QList<QByteArray> pieces;
        Then then;
        QByteArray answer;
        std::vector<StartRequest> heard;
    };
    const std::vector<Caller> callers = {
        {"something else", {"due please\n"}, Then::Read, "ok\n", {StartRequest::Raise}},
        {"nothing, then hangs up", {}, Then::HalfCloseThenRead, "ok\n", {StartRequest::Raise}},
        {"more than any request", {QByteArray(64, 'x')}, Then::Read, "ok\n", {StartRequest::Raise}},
        {"the request in two pieces", {"du", "e\n"}, Then::Read, "ok\n", {StartRequest::TodaysReview}},
        {"the request, then gone", {"due\n"}, Then::Close, "", {StartRequest::TodaysReview}},
        {"nothing at all", {}, Then::Read, "", {}},
    };
    for (const Caller& c : callers) {
        auto call = raw_caller(c.pieces, c.then);
        QTRY_VERIFY_WITH_TIMEOUT(call.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 5000);
        QVERIFY2(call.get() == c.answer, c.what);
        // Heard by the time the caller is done, or soon after for one that
        // did not wait for the answer.
        QTRY_VERIFY2(heard == c.heard, c.what);
        QTest::qWait(100);
        QVERIFY2(heard == c.heard, c.what);
        heard.clear();
    }
    // A few callers are heard at a time: with eight silent ones waiting, the
    // next is hung up on at once; once they are gone, callers are heard again.
    std::vector<std::future<QByteArray>> silent;
    for (int i = 0; i < 8; ++i) silent.push_back(raw_caller({}, Then::Read));
    QTest::qWait(300);
    auto ninth = raw_caller({"raise\n"}, Then::Read);
    QTRY_VERIFY_WITH_TIMEOUT(ninth.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 1500);
    QCOMPARE(ninth.get(), QByteArray());
    for (auto& s : silent) {
        QTRY_VERIFY_WITH_TIMEOUT(s.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 5000);
        QCOMPARE(s.get(), QByteArray());
    }
    QVERIFY(heard.empty());
    auto after = std::async(std::launch::async, [&] { return ring_running_instance(socket, StartRequest::Raise, 5000); });
    QTRY_VERIFY_WITH_TIMEOUT(after.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 60000);
    QVERIFY(after.get());
    QCOMPARE(heard, std::vector<StartRequest>{StartRequest::Raise});
    heard.clear();
    // Gone with its program: nothing answers, and the socket is gone too.
    doorbell.reset();
    QVERIFY(!QFileInfo::exists(socket));
    QVERIFY(!ring_running_instance(socket, StartRequest::Raise, 200));
    QVERIFY(heard.empty());
}

void TestDataSafety::unreachableRunningCopyIsTold() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes("premium_words.json", R"([{"word": "apply", "meaning": "申し込む"}])");
    QDir().mkdir("Kelvarin");
    // Held by a copy that does not answer (hung, or its doorbell gone).
    FolderLock running("Kelvarin", FolderLock::Wait::No);
    QVERIFY(running.held());
    QCOMPARE(run_kelvarin(), 1);
    const RecordedDialog shown = only_dialog(*dialogs);
    QCOMPARE(shown.title, QStringLiteral("エラー"));
    QVERIFY2(shown.text.contains(dir.file("Kelvarin")) && shown.text.contains("すでに起動しています"), qPrintable(shown.text));
    // Nothing written.
    QCOMPARE(QDir("Kelvarin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

void TestDataSafety::linkedLogStaysALink() {
    ScopedWorkDir dir;
    QDir().mkpath("Kelvarin");
    QDir().mkpath("synced");
    write_bytes("synced/quiz_results.json", "[]");
    QVERIFY(QFile::link("../synced/quiz_results.json", kResultsFile));
    save_result(word("apply"), true);  // never in place through a link: a whole rewrite
    save_result(word("adapt"), false);
    QVERIFY(QFileInfo(kResultsFile).isSymLink());
    const json::Value log = read_log("synced/quiz_results.json");
    QCOMPARE(log.items().size(), std::size_t{2});
    QCOMPARE(QDir("synced").entryList(QDir::Files), QStringList{"quiz_results.json"});
}

QTEST_MAIN(TestDataSafety)
#include "test_data_safety.moc"
