// Kelvarin: start-up only. Reads the command line, configures the process
// log, installs the real dialogs, takes over the stop signals and hands over
// to the quiz.

#include "core/process/command_line.h"
#include "core/process/process_log.h"
#include "core/process/stop_signals.h"
#include "ui/app_identity.h"
#include "ui/message_box_dialogs.h"
#include "ui/startup.h"
#include "ui/stats.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // The command line is read before Qt starts: --help and a wrong option
    // open no window and need no display.
    const kelvarin::CommandLine command = kelvarin::parse_command_line({argv + 1, argv + argc});
    if (command.action == kelvarin::CommandLine::Action::Help) {
        std::fputs(kelvarin::usage_text().c_str(), stdout);
        return 0;
    }
    if (command.action == kelvarin::CommandLine::Action::Wrong) {
        std::fprintf(stderr, "kelvarin: %s\n\n%s", command.error.c_str(), kelvarin::usage_text().c_str());
        return 2;
    }
    kelvarin::install_process_log();
    int status = 0;
    {
        // Qt gets no arguments of its own: the file is the program's.
        int qt_argc = 1;
        QApplication app(qt_argc, argv);
        kelvarin::stop_on_signals();
        kelvarin::apply_app_identity();
        kelvarin::choose_chart_font_family();
        kelvarin::install_dialogs(std::make_unique<kelvarin::MessageBoxDialogs>());
        status = kelvarin::run_kelvarin(QString::fromLocal8Bit(command.file.c_str()), command.due);
    }
    if (const int signal = kelvarin::stop_signal()) kelvarin::end_by_signal(signal);
    return status;
}
