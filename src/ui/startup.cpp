#include "ui/startup.h"

#include "audio/audio_player.h"
#include "core/files/file_io.h"
#include "ui/dialogs.h"
#include "core/process/instance_channel.h"
#include "core/process/stop_signals.h"
#include "core/store/folder_lock.h"
#include "core/store/data_manager.h"
#include "core/store/study_list.h"
#include "ui/due_review.h"
#include "ui/open_list.h"
#include "ui/quiz_app.h"
#include "ui/quiz_navigator.h"
#include "ui/quiz_window.h"
#include "ui/store_messages.h"

#include <QApplication>
#include <QDebug>
#include <QTimer>

#include <memory>
#include <optional>

namespace kelvarin {
namespace {

// Once the start's scan of the results log is done, the memory model's
// parameters chosen again in a worker when due (start_memory_refit()):
// asked every so often from the event loop, never waiting for the scan.
void refit_after_scan(QObject* owner) {
    auto* poll = new QTimer(owner);
    poll->setInterval(200);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (start_memory_refit()) poll->deleteLater();
    });
    poll->start();
}

// Once the first quiz window has painted, and the event loop is idle again,
// loads what the learner may want next: the audio module; then the memory
// model's refit.
class AfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && qobject_cast<QuizWindow*>(widget->window())) {
                done_ = true;
                QTimer::singleShot(0, this, [this] {
                    load_audio_module();
                    refit_after_scan(qApp);
                    deleteLater();
                });
            }
        }
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace

// Durability rule 10: the folder lock, and a second start that only hands over.
int run_kelvarin(const QString& list_file, bool due) {
    {
        // Only reading so far: a stop signal ends the program at once.
        const EndAtOnceOnStop reading;
        // Nothing is written for a list that cannot be studied.
        if (!list_file.isEmpty() && !open_study_list(list_file)) return 1;
    }
    std::optional<FolderLock> lock;
    try {
        create_data_folder();
    } catch (const FileError&) {
        // No folder, or one whose creation is not durable yet: the next
        // step and the saves say so (and sync it again), as they always have.
    }
    try {
        // Taken whenever the folder is there, also when its sync failed:
        // nothing is written before the lock is held.
        if (is_directory(data_folder())) lock.emplace(data_folder(), FolderLock::Wait::No);
    } catch (const FileError&) {
        // A folder that cannot be opened: the saves say so.
    }
    const QString socket = instance_socket_path(QString::fromStdString(data_folder()));
    if (lock && !lock->held()) {
        // Another Kelvarin studies this data: it comes to the front instead,
        // and this one ends without writing anything.
        if (ring_running_instance(socket, due ? StartRequest::TodaysReview : StartRequest::Raise)) return 0;
        dialogs().show_error(QStringLiteral("エラー"),
                             QStringLiteral("Kelvarin はこのデータ（%1）ですでに起動しています。\n"
                                            "起動中の Kelvarin を使うか、終了してからもう一度起動してください。")
                                 .arg(QString::fromStdString(absolute_path(data_folder()))));
        return 1;
    }
    // Held, like the lock, until the program ends.
    std::unique_ptr<InstanceDoorbell> doorbell;
    if (lock) {
        doorbell = std::make_unique<InstanceDoorbell>(socket, nullptr);
        QObject::connect(doorbell.get(), &InstanceDoorbell::rung, qApp, [](StartRequest request) {
            if (request == StartRequest::TodaysReview && switch_to_due_review())
                qInfo().noquote() << QStringLiteral("もう一度の起動（--due）を受けて、今日の復習を開きました。");
            qInfo().noquote() << QStringLiteral("同じデータでもう一度起動されたため、この窓を前面に出します。");
            quiz_navigator().raise_window();
        });
    }
    try {
        ensure_data_folder();
    } catch (const FileError& e) {
        dialogs().show_error(QStringLiteral("エラー"), describe_failure(e, {}));
        return 0;
    }
    // The log is read in the background; the first answer, review or chart waits for it.
    results_log().start_scan();
    qApp->installEventFilter(new AfterFirstPaint(qApp));
    if (due) launch_due_review();
    else launch_quiz();
    return 0;
}

}  // namespace kelvarin
