#include "ui/startup.h"

#include "audio/audio_player.h"
#include "core/process/dialogs.h"
#include "core/store/data_manager.h"
#include "ui/due_review.h"
#include "ui/open_list.h"
#include "ui/quiz_app.h"
#include "ui/quiz_window.h"
#include "ui/store_messages.h"

#include <QApplication>
#include <QTimer>

namespace kelvarin {
namespace {

// Once the first quiz window has painted, and the event loop is idle again,
// loads what the learner may want next: the audio module.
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

int run_kelvarin(const QString& list_file, bool due) {
    // Nothing is written for a list that cannot be studied.
    if (!list_file.isEmpty() && !open_study_list(list_file)) return 1;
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
