// Loaded into the real program with LD_PRELOAD by the package test: once the
// first quiz window shows its question, writes the question line to the file
// named by KELVARIN_PROBE_OUT and ends the program. Nothing of it is shipped.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>

namespace {

void watch_for_question() {
    const QByteArray out = qgetenv("KELVARIN_PROBE_OUT");
    if (out.isEmpty()) return;
    auto* timer = new QTimer(qApp);
    auto* waited_ms = new int(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [out, timer, waited_ms] {
        *waited_ms += 100;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (!label->text().startsWith(QStringLiteral("Q1:"))) continue;
                QFile file(QString::fromLocal8Bit(out));
                if (file.open(QIODevice::WriteOnly)) file.write(label->text().toUtf8());
                timer->stop();
                QCoreApplication::exit(0);
                return;
            }
        }
        if (*waited_ms > 20'000) {
            timer->stop();
            QCoreApplication::exit(3);
        }
    });
    timer->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_for_question)
