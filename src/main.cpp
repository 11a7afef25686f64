// Kelvarin: start-up only. Configures the process log, installs the real
// dialogs, takes over the stop signals and hands over to the quiz.

#include "core/process_log.h"
#include "core/stop_signals.h"
#include "ui/app_identity.h"
#include "ui/message_box_dialogs.h"
#include "ui/startup.h"
#include "ui/stats.h"

#include <QApplication>

int main(int argc, char** argv) {
    kelvarin::install_process_log();
    int status = 0;
    {
        QApplication app(argc, argv);
        kelvarin::stop_on_signals();
        kelvarin::apply_app_identity();
        kelvarin::choose_chart_font_family();
        kelvarin::install_dialogs(std::make_unique<kelvarin::MessageBoxDialogs>());
        status = kelvarin::run_kelvarin();
    }
    if (const int signal = kelvarin::stop_signal()) kelvarin::end_by_signal(signal);
    return status;
}
