// Kelvarin: start-up only. Configures the process log, installs the real
// dialogs and hands over to the quiz.

#include "core/process_log.h"
#include "ui/app_identity.h"
#include "ui/message_box_dialogs.h"
#include "ui/startup.h"
#include "ui/stats.h"

#include <QApplication>

int main(int argc, char** argv) {
    kelvarin::install_process_log();
    QApplication app(argc, argv);
    kelvarin::apply_app_identity();
    kelvarin::choose_chart_font_family();
    kelvarin::install_dialogs(std::make_unique<kelvarin::MessageBoxDialogs>());
    return kelvarin::run_kelvarin();
}
