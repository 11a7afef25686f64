#include "ui/startup.h"

#include "core/data_manager.h"
#include "core/dialogs.h"
#include "ui/quiz_app.h"
#include "ui/store_messages.h"

namespace kelvarin {

int run_kelvarin() {
    try {
        ensure_data_folder();
    } catch (const FileError& e) {
        dialogs().show_error(QStringLiteral("エラー"), describe_failure(e, {}));
        return 0;
    }
    // The log is read in the background; the first answer, review or chart waits for it.
    results_log().start_scan();
    launch_quiz();
    return 0;
}

}  // namespace kelvarin
