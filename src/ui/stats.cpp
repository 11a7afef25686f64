/*
 * Gathers the figures for the statistics chart and hands them to the chart module, which is loaded
 * on first use and reached through a table of functions. show_daily_stats() reads the day totals,
 * builds the memory page and opens the window; a failed log or module ends there in a dialog. The
 * memory page is a set of callbacks that may run long after it was built, so they own copies of
 * their data or look up the current quiz and folder when called. The font family and the module
 * handle are kept for the life of the program.
 */
#include "ui/stats.h"

#include "chart/chart_module.h"
#include "core/files/file_io.h"
#include "core/process/reminder_entry.h"
#include "core/store/study_list.h"
#include "ui/dialogs.h"
#include "core/process/modules.h"
#include "core/store/data_manager.h"
#include "ui/due_review.h"
#include "ui/quiz_app.h"
#include "ui/quiz_navigator.h"
#include "ui/store_messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QScreen>

namespace kelvarin {
namespace {

// Handed out by reference so that choose_chart_font_family() can replace it; "Meiryo" stands until
// then, and also when no candidate is installed.
QString& font_family() {
    static QString family = QStringLiteral("Meiryo");
    return family;
}

// One handle for the whole program: close_chart_windows() can tell from it whether chart_api() has
// loaded the module.
Module& chart_module() {
    static Module module(QStringLiteral("kelvarin_chart"));
    return module;
}

// The module's table, loading it on first use. Throws ModuleError.
const ChartModuleApi& chart_api() {
    // The resolved address is cast to the entry's function type and called, which yields the
    // table. The cast is unchecked, so the module must be built with the same declaration of
    // ChartModuleEntry.
    return *reinterpret_cast<ChartModuleEntry>(chart_module().resolve(CHART_MODULE_ENTRY))();
}

}  // namespace

// The first installed candidate wins, so the list is in order of preference: with Noto Sans JP and
// IPAGothic installed, Noto Sans JP is taken. The font database needs the Qt application object to
// exist already.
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

// The reminder: beside the modules (the build), or where the package puts
// it, in libexec/kelvarin beside the program's bin/.
QString reminder_program() {
    // The build's location comes first. From a program in /usr/bin the fallback is
    // /usr/bin/../libexec/kelvarin/kelvarin-reminder, returned whether or not a file is there.
    const QString beside_modules = QDir(module_dir()).absoluteFilePath(QStringLiteral("kelvarin-reminder"));
    if (QFileInfo::exists(beside_modules)) return beside_modules;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../libexec/kelvarin/kelvarin-reminder"));
}

std::optional<MemoryFigures> memory_figures(const WordList& words, const std::vector<DayStats>& days) {
    MemoryFigures figures;
    // Read once, so that the summary and the streak speak of the same day even when midnight
    // passes between them.
    figures.today = today_local_day();
    try {
        figures.summary = summarize_memory(memory_states(), words, figures.today);
    } catch (const FileError&) {
        return std::nullopt;  // the page says the log cannot tell
    }
    figures.streak = study_streak(days, figures.today);
    return figures;
}

std::optional<MemoryPage> memory_page(const std::vector<DayStats>& days) {
    // The list the normal quiz on show studies (the chart opens from it).
    const QuizApp* quiz = quiz_navigator().normal_quiz_on_show();
    // Without a normal quiz there is no word list to work the figures out for.
    if (!quiz) return std::nullopt;
    MemoryPage page;
    // Both the words and the days are captured as copies, so the page can still work out its
    // figures after the quiz window has been replaced. The memory states, in contrast, are asked
    // for at each call.
    page.figures = [words = quiz->words(), days] { return memory_figures(words, days); };
    // Asks for the quiz again instead of using `quiz`, which may be gone by now. An open modal
    // dialog also blocks the start, since the switch would replace the window beneath it.
    page.can_start_review = [](const MemoryFigures& figures) {
        return figures.summary.due_today > 0 && quiz_navigator().normal_quiz_on_show() != nullptr &&
               !QApplication::activeModalWidget();
    };
    page.start_review = [] { switch_to_due_review(); };
    // The reminder runs in the folder that holds the bundled list's data.
    page.reminder_on = []() -> std::optional<bool> {
        // No value means that the reminder does not apply to this list, which differs from false,
        // a reminder that is off.
        if (!studying_bundled_list()) return std::nullopt;
        return reminder_installed(QDir::currentPath().toStdString());
    };
    page.set_reminder = [](bool on) {
        const std::string here = QDir::currentPath().toStdString();
        try {
            const QString program = reminder_program();
            if (on) install_reminder(program.toStdString(), here);
            else remove_reminder(here);
        } catch (const FileError& e) {
            dialogs().show_error(QStringLiteral("エラー"), describe_failure(e, QStringLiteral("自動起動の設定ファイル")) +
                                                             QStringLiteral("\nお知らせの設定を変更できませんでした。"));
        }
        // Reports what is installed now, not what was asked for: after a failed change the caller
        // gets the real state back.
        return reminder_installed(here);
    };
    return page;
}

QWidget* open_chart_window(const std::vector<DayStats>& days, const MemoryPage* page) {
    // Comes first, so a module that cannot be loaded throws before any window is placed.
    const ChartModuleApi& chart = chart_api();
    // Beside the quiz window, when there is one, on its screen.
    ChartPlace place;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (const QWidget* quiz = quiz_navigator().window_on_show()) {
        place.beside = quiz->frameGeometry();
        const QRect inside = quiz->geometry();
        // The thickness of the window's frame on each side. With the frame's left edge at 100 and
        // the content's at 108, the left margin is 8. QRect's right and bottom lie one pixel
        // inside the true edge, but on both rectangles, so the differences are exact.
        place.frame = QMargins(inside.left() - place.beside.left(), inside.top() - place.beside.top(),
                               place.beside.right() - inside.right(), place.beside.bottom() - inside.bottom());
        // The quiz window's own screen takes precedence over the primary one, which serves when
        // there is no quiz window.
        if (quiz->screen()) screen = quiz->screen();
    }
    if (screen) {
        place.available = screen->availableGeometry();
        place.dots_per_inch = screen->logicalDotsPerInch();
    }
    return chart.open_window(days, chart_font_family(), place, page);
}

void show_daily_stats() {
    std::vector<DayStats> days;
    try {
        // A log that does not exist yet is no error: it gets a plain notice, while an unusable one
        // throws and is reported below.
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
        const std::optional<MemoryPage> page = memory_page(days);
        // The pointer leads to a local, so the page is valid for the length of this call; whatever
        // the chart window keeps has to be copied.
        open_chart_window(days, page ? &*page : nullptr);
    } catch (const ModuleError& e) {
        dialogs().show_error(QStringLiteral("エラー"), QString::fromStdString(e.what()) + QStringLiteral("\n統計を表示できません。"));
    }
}

void close_chart_windows() {
    // Asked before chart_api(), which would otherwise load the module at the end of the program
    // just to close nothing, and could throw.
    if (!chart_module().is_loaded()) return;  // none was ever opened
    chart_api().close_windows();
}

}  // namespace kelvarin
