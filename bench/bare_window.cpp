// The start-up floor: a bare Qt program that shows one window with one label
// and ends as soon as the label has been painted.

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<QLabel*>(watched))
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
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
