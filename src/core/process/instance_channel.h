#pragma once
// How a second start on the same data reaches the program already running
// there: a Unix socket in the user's own runtime folder (mode 0700), named
// from the data folder's canonical path. The running program listens; a
// second start rings, saying what it was started for, and ends. Only the same
// user can ring: the listener checks the caller's credentials as well.

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace kelvarin {

// What a second start asks of the program already running.
enum class StartRequest {
    Raise,         // the window to the front
    TodaysReview,  // today's review (kelvarin --due)
};

// The socket's path for the data folder at `data_folder`.
QString instance_socket_path(const QString& data_folder);

class InstanceDoorbell : public QObject {
    Q_OBJECT
public:
    // Listens at `socket_path`, replacing a socket left there by a program
    // that has ended (the caller holds the data folder's lock, so no live
    // program can be listening there).
    InstanceDoorbell(QString socket_path, QObject* parent);
    ~InstanceDoorbell() override;

    bool listening() const { return fd_ >= 0; }

signals:
    // Another start on the same data asked for the window, or for today's
    // review.
    void rung(kelvarin::StartRequest request);

private:
    void take_callers();
    // Reads the caller's one-line request as it arrives, answers and hangs
    // up; a caller that says nothing within two seconds is hung up on.
    void hear(int caller);

    QString path_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::shared_ptr<int> callers_ = std::make_shared<int>(0);  // being heard now
};

// Asks the program listening at `socket_path` for `request`; whether one
// answered within `timeout_ms`.
bool ring_running_instance(const QString& socket_path, StartRequest request = StartRequest::Raise, int timeout_ms = 2000);

}  // namespace kelvarin
