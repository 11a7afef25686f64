#include "core/process/stop_signals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kelvarin {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int pipe_fds[2] = {-1, -1};
int received = 0;
volatile std::sig_atomic_t end_at_once = 0;

// The default action of `signal`, now: the process ends by it.
void end_now(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

void on_signal(int signal) {
    // Only async-signal-safe calls here.
    if (end_at_once) end_now(signal);
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &byte, 1);
    errno = saved_errno;
}

void read_signals() {
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], bytes, sizeof bytes)) > 0) {
        if (received == 0) {
            received = bytes[0];
            qInfo().noquote() << QStringLiteral("シグナル %1 (%2) を受けたため終了します。")
                                     .arg(received)
                                     .arg(QString::fromLocal8Bit(::strsignal(received)));
        }
    }
    // Ends the main loop and every nested one (an open dialog returns at
    // once); a loop started later returns at once too.
    if (received != 0) QCoreApplication::exit(0);
}

}  // namespace

void stop_on_signals() {
    if (pipe_fds[0] >= 0) return;
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning().noquote() << "シグナル用のパイプを作れませんでした:" << ::strerror(errno);
        return;
    }
    auto* notifier = new QSocketNotifier(pipe_fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { read_signals(); });
    for (const int signal : kSignals) {
        // A signal ignored from the start stays ignored: `nohup` and shells
        // that start background jobs ask for exactly that.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

int stop_signal() { return received; }

EndAtOnceOnStop::EndAtOnceOnStop() {
    end_at_once = end_at_once + 1;  // they nest
    // A signal that came just before is still in the pipe: act on it now.
    unsigned char byte = 0;
    if (pipe_fds[0] >= 0 && received == 0 && ::read(pipe_fds[0], &byte, 1) == 1) end_now(byte);
}

EndAtOnceOnStop::~EndAtOnceOnStop() { end_at_once = end_at_once - 1; }

void end_by_signal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    std::fflush(nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the default action ends the process
}

}  // namespace kelvarin
