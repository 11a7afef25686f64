// The start-up floor: a bare Qt program that shows one window with one label
// and ends as soon as the label has been painted (writing the moment of that
// paint to the file named by KELVARIN_PROBE_PAINT_NS, when set).

#include <QApplication>
#include <QLabel>
#include <QFile>
#include <QTimer>

#include <ctime>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;

private:
    bool done_ = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<QLabel*>(watched) && !done_) {
            done_ = true;
            // The moment of the paint, on the clock the program's probe uses.
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const QByteArray out = qgetenv("KELVARIN_PROBE_PAINT_NS");
            QFile file(QString::fromLocal8Bit(out));
            if (!out.isEmpty() && file.open(QIODevice::WriteOnly))
                file.write(QByteArray::number(static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.installEventFilter(new FirstPaint(&app));
    QLabel label(QStringLiteral("Q1: apply（登録番号#1）"));
    label.resize(500, 580);
    label.show();
    return QApplication::exec();
}
