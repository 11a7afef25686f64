#pragma once
// The process log: every Qt message of info level and above becomes one line
// "LEVEL:root:message" on standard error.

#include <QtGlobal>
#include <QString>

namespace kelvarin {

// The line for a message, or an empty string when it is below info level.
QString format_log_line(QtMsgType type, const QString& message);

// Routes Qt's messages through format_log_line to standard error.
void install_process_log();

}  // namespace kelvarin
