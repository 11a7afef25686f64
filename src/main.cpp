// Kelvarin: start-up only. Configures the process log, makes sure the data
// folder exists and opens the normal quiz.

#include "core/data_manager.h"
#include "core/dialogs.h"
#include "core/process_log.h"
#include "ui/message_box_dialogs.h"
#include "ui/quiz_app.h"
#include "ui/store_messages.h"

#include <QApplication>

int main(int argc, char** argv) {
    kelvarin::install_process_log();
    QApplication app(argc, argv);
    kelvarin::install_dialogs(std::make_unique<kelvarin::MessageBoxDialogs>());

    try {
        kelvarin::ensure_data_folder();
    } catch (const kelvarin::FileError& e) {
        kelvarin::dialogs().show_error(QStringLiteral("エラー"), kelvarin::describe_failure(e, {}));
        return 0;
    }
    kelvarin::launch_quiz();
    return 0;
}
