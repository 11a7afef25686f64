// Loaded into the real program with LD_PRELOAD by the package test and the
// start-up benchmark: the moment the first quiz window paints its question,
// writes the question line to the file named by KELVARIN_PROBE_OUT and the
// moment of that paint (CLOCK_MONOTONIC, in nanoseconds) to the file named by
// KELVARIN_PROBE_PAINT_NS and the number of shared libraries mapped to the
// file named by KELVARIN_PROBE_LIBS (each when set), and ends the program.
// Nothing of it is shipped.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTimer>

#include <ctime>

namespace {

class QuestionWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->text().startsWith(QStringLiteral("Q1:"))) {
                done_ = true;
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                // The shared libraries mapped at this moment.
                const QByteArray libs_out = qgetenv("KELVARIN_PROBE_LIBS");
                QFile libs_file(QString::fromLocal8Bit(libs_out));
                QFile maps(QStringLiteral("/proc/self/maps"));
                if (!libs_out.isEmpty() && libs_file.open(QIODevice::WriteOnly) && maps.open(QIODevice::ReadOnly)) {
                    QSet<QByteArray> libraries;
                    for (const QByteArray& line : maps.readAll().split('\n'))
                        if (const qsizetype slash = line.indexOf('/'); slash >= 0 && line.contains(".so"))
                            libraries.insert(line.mid(slash));
                    libs_file.write(QByteArray::number(libraries.size()));
                }
                const QByteArray paint_out = qgetenv("KELVARIN_PROBE_PAINT_NS");
                QFile paint_file(QString::fromLocal8Bit(paint_out));
                if (!paint_out.isEmpty() && paint_file.open(QIODevice::WriteOnly))
                    paint_file.write(QByteArray::number(static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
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
