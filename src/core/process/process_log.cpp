/*
 * Formats each Qt message as a line and writes it to standard error, dropping those whose line is
 * empty.
 */
#include "core/process/process_log.h"

#include <cstdio>

namespace kelvarin {

QString format_log_line(QtMsgType type, const QString& message) {
    const char* level = nullptr;
    switch (type) {
    case QtDebugMsg: return {};
    case QtInfoMsg: level = "INFO"; break;
    case QtWarningMsg: level = "WARNING"; break;
    case QtCriticalMsg: level = "ERROR"; break;
    case QtFatalMsg: level = "CRITICAL"; break;
    }
    return QStringLiteral("%1:root:%2").arg(QLatin1String(level), message);
}

namespace {

void write_log_line(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QString line = format_log_line(type, message);
    // Only debug messages give an empty line; an info message without text still gives
    // "INFO:root:".
    if (line.isEmpty()) return;
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    // Qt aborts once the handler returns from a fatal message, so the line must be out before
    // then.
    std::fflush(stderr);
}

}  // namespace

void install_process_log() { qInstallMessageHandler(write_log_line); }

}  // namespace kelvarin
