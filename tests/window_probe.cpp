// Loaded into the real program with LD_PRELOAD by the package test and the
// start-up benchmark: the moment the first quiz window paints its question,
// writes the question line to the file named by KELVARIN_PROBE_OUT (when
// set) and ends the program. Nothing of it is shipped.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>

namespace {

class QuestionWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->text().startsWith(QStringLiteral("Q1:"))) {
                done_ = true;
                const QByteArray out = qgetenv("KELVARIN_PROBE_OUT");
                QFile file(QString::fromLocal8Bit(out));
                if (!out.isEmpty() && file.open(QIODevice::WriteOnly)) file.write(label->text().toUtf8());
                // Once this paint is done, the question has reached the screen.
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            }
        }
        return false;
    }

private:
    bool done_ = false;
};

void watch_for_question() {
    qApp->installEventFilter(new QuestionWatcher(qApp));
    // Never wait forever: a program that shows no question fails the caller.
    QTimer::singleShot(30'000, qApp, [] { QCoreApplication::exit(3); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_for_question)
