#include "core/process/instance_channel.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <memory>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelvarin {
namespace {

// The socket address of `path`, or false when it does not fit.
bool address_of(const QString& path, sockaddr_un& address) {
    if (path.isEmpty()) return false;
    const QByteArray bytes = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (bytes.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

// A folder only this user can enter: the session's runtime folder, or else
// one of our own in the temporary folder. Empty when neither can be had.
QString private_folder() {
    const auto owned_and_closed = [](const QByteArray& path) {
        struct stat st {};
        return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
               (st.st_mode & 077) == 0;
    };
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && owned_and_closed(runtime)) return QFile::decodeName(runtime);
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/kelvarin-" + QByteArray::number(::getuid());
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) return {};
    return owned_and_closed(own) ? QFile::decodeName(own) : QString();
}

// The request lines: what the caller writes after connecting. Anything else,
// or nothing at all, asks for the window.
constexpr char kDueLine[] = "due\n";
constexpr char kRaiseLine[] = "raise\n";
constexpr qsizetype kLongestLine = 16;
// Callers heard at once; more are hung up on.
constexpr int kMaxCallers = 8;

StartRequest request_of(const QByteArray& line) {
    return line == QByteArray(kDueLine) ? StartRequest::TodaysReview : StartRequest::Raise;
}

}  // namespace

QString instance_socket_path(const QString& data_folder) {
    const QString folder = private_folder();
    if (folder.isEmpty()) return {};
    const QString canonical = QDir(data_folder).canonicalPath();
    const QByteArray hash =
        QCryptographicHash::hash((canonical.isEmpty() ? QDir(data_folder).absolutePath() : canonical).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    return folder + QStringLiteral("/kelvarin-%1.sock").arg(QString::fromLatin1(hash));
}

InstanceDoorbell::InstanceDoorbell(QString socket_path, QObject* parent) : QObject(parent), path_(std::move(socket_path)) {
    sockaddr_un address;
    if (!address_of(path_, address)) return;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return;
    ::unlink(address.sun_path);  // a socket left by a program that has ended
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0) {
        qWarning().noquote() << path_ + QStringLiteral(": 二つ目の起動を受け付けられません（") +
                                    QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("）");
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { take_callers(); });
}

InstanceDoorbell::~InstanceDoorbell() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(QFile::encodeName(path_).constData());
}

void InstanceDoorbell::take_callers() {
    for (;;) {
        const int caller = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (caller < 0) break;
        ucred credentials{};
        socklen_t length = sizeof credentials;
        // Only the same user may ask anything of this program, and only a
        // few callers are heard at a time.
        if (::getsockopt(caller, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid() &&
            *callers_ < kMaxCallers)
            hear(caller);
        else
            ::close(caller);
    }
}

void InstanceDoorbell::hear(int caller) {
    // The caller writes its line right after connecting; it may not have
    // arrived yet. The descriptor closes with its notifier, however that
    // goes: answered, failed, timed out, or this doorbell gone (the count
    // outlives it).
    auto* notifier = new QSocketNotifier(caller, QSocketNotifier::Read, this);
    ++*callers_;
    connect(notifier, &QObject::destroyed, [caller, count = callers_] {
        ::close(caller);
        --*count;
    });
    QTimer::singleShot(2000, notifier, [notifier] { notifier->deleteLater(); });
    auto line = std::make_shared<QByteArray>();
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, caller, line] {
        char bytes[kLongestLine];
        const ssize_t n = ::read(caller, bytes, sizeof bytes);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n > 0) line->append(bytes, n);
        // Wait for the rest of a line, unless the caller has hung up or
        // says more than any request.
        if (n > 0 && !line->endsWith('\n') && line->size() < kLongestLine) return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        if (n < 0) return;  // the connection failed: nobody to answer
        // A caller gone already must not end this program with SIGPIPE.
        [[maybe_unused]] const ssize_t sent = ::send(caller, "ok\n", 3, MSG_NOSIGNAL);
        emit rung(request_of(*line));
    });
}

bool ring_running_instance(const QString& socket_path, StartRequest request, int timeout_ms) {
    const char* line = request == StartRequest::TodaysReview ? kDueLine : kRaiseLine;
    const std::size_t line_size = std::strlen(line);
    sockaddr_un address;
    if (!address_of(socket_path, address)) return false;
    QElapsedTimer clock;
    clock.start();
    // The running program may hold the lock a moment before it listens: until
    // it does, connecting fails and is tried again. Once connected, the
    // request is made once and its answer awaited for the rest of the time
    // (the program may be busy a while), never sent twice.
    do {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            QThread::msleep(50);
            continue;
        }
        const qint64 left_ms = std::max<qint64>(timeout_ms - clock.elapsed(), 1);
        timeval wait{static_cast<time_t>(left_ms / 1000), static_cast<suseconds_t>((left_ms % 1000) * 1000)};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char answer[3] = {};
        const bool answered = ::send(fd, line, line_size, MSG_NOSIGNAL) == static_cast<ssize_t>(line_size) &&
                              ::recv(fd, answer, sizeof answer, MSG_WAITALL) == 3 && std::memcmp(answer, "ok\n", 3) == 0;
        ::close(fd);
        return answered;
    } while (clock.elapsed() < timeout_ms);
    return false;
}

}  // namespace kelvarin
