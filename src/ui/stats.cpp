#include "ui/stats.h"

#include "chart/chart_module.h"
#include "core/files/file_io.h"
#include "ui/dialogs.h"
#include "core/process/modules.h"
#include "core/store/data_manager.h"
#include "ui/quiz_navigator.h"
#include "ui/store_messages.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>

namespace kelvarin {
namespace {

QString& font_family() {
    static QString family = QStringLiteral("Meiryo");
    return family;
}

Module& chart_module() {
    static Module module(QStringLiteral("kelvarin_chart"));
    return module;
}

// The module's table, loading it on first use. Throws ModuleError.
const ChartModuleApi& chart_api() {
    return *reinterpret_cast<ChartModuleEntry>(chart_module().resolve(CHART_MODULE_ENTRY))();
}

}  // namespace

void choose_chart_font_family() {
    const QStringList families = QFontDatabase::families();
    for (const QString& candidate : {QStringLiteral("Meiryo"), QStringLiteral("Noto Sans CJK JP"),
                                     QStringLiteral("Noto Sans JP"), QStringLiteral("IPAGothic")}) {
        if (families.contains(candidate)) {
            font_family() = candidate;
            return;
        }
    }
}

QString chart_font_family() { return font_family(); }

QWidget* open_chart_window(const std::vector<DayStats>& days) {
    const ChartModuleApi& chart = chart_api();
    // Beside the quiz window, when there is one, on its screen.
    ChartPlace place;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (const QWidget* quiz = quiz_navigator().window_on_show()) {
        place.beside = quiz->frameGeometry();
        const QRect inside = quiz->geometry();
        place.frame = QMargins(inside.left() - place.beside.left(), inside.top() - place.beside.top(),
                               place.beside.right() - inside.right(), place.beside.bottom() - inside.bottom());
        if (quiz->screen()) screen = quiz->screen();
    }
    if (screen) {
        place.available = screen->availableGeometry();
        place.dots_per_inch = screen->logicalDotsPerInch();
    }
    return chart.open_window(days, chart_font_family(), place);
}

void show_daily_stats() {
    std::vector<DayStats> days;
    try {
        if (!results_log().exists()) {
            dialogs().show_info(QStringLiteral("統計"), QStringLiteral("まだ記録がありません。"));
            return;
        }
        days = daily_stats();
    } catch (const FileError& e) {
        dialogs().show_error(QStringLiteral("エラー"), describe_failure(e, QStringLiteral("結果ファイル")) +
                                                         QStringLiteral("\n統計を表示できません。"));
        return;
    }
    try {
        open_chart_window(days);
    } catch (const ModuleError& e) {
        dialogs().show_error(QStringLiteral("エラー"), QString::fromStdString(e.what()) + QStringLiteral("\n統計を表示できません。"));
    }
}

void close_chart_windows() {
    if (!chart_module().is_loaded()) return;  // none was ever opened
    chart_api().close_windows();
}

}  // namespace kelvarin
