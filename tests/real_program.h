#pragma once
// Helpers of the tests that drive the real, built program from outside: an
// Xvfb server of their own with real key events through XTest, the program
// installed into a temporary folder with a word list of the test's choice,
// and its data files read back from disk.

#include "core/json/json.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace kelvarin::testing {

// The test's exit status when it cannot run here, for CTest's SKIP_RETURN_CODE.
inline constexpr int SKIP_STATUS = 77;

// Whether an Xvfb binary is on the PATH.
bool xvfb_installed();

// An Xvfb server on the first free display, with the keyboard's auto-repeat
// on, and a connection to it that also counts every key press the server
// generates (through the RECORD extension), the repeats of a held key among
// them. Ends the server when it goes.
class VirtualDisplay {
public:
    // Server-side auto-repeat: the first repeat after this many ms, then one
    // every `interval` ms, as a learner's desktop would.
    VirtualDisplay(unsigned repeat_delay_ms = 250, unsigned repeat_interval_ms = 30);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return display_ != nullptr; }
    QString name() const { return QStringLiteral(":%1").arg(number_); }

    // The viewable top-level window with this title, or 0.
    XID window(const QString& title) const;
    QStringList window_titles() const;
    // Waits up to `timeout_ms` for a window with this title to be viewable
    // (or, with `shown` false, for none to be), then until the program has
    // taken in the keyboard focus (see settle()); whether the window came (or
    // went).
    bool wait_for_window(const QString& title, int timeout_ms = 20'000, bool shown = true) const;

    // Real key events, by X key name ("space", "Return", "KP_Enter", "o",
    // "Left", "Tab", …); `shift` holds Shift around the key.
    void tap(const char* key, bool shift = false) const;
    // Pressed and held until the server has repeated it `repeats` times,
    // then released: the number of repeats the server generated before the
    // release (`repeats`, or one or two more on a loaded machine), or -1 when
    // they stopped coming (20 s) or the server records no key events.
    int hold(const char* key, int repeats, bool shift = false) const;
    // Waits, giving the keyboard to windows as they come and go.
    void pause(int ms) const;
    // One key event alone, sent now (the program acts on the press).
    void key(const char* name, bool down) const;
    // Releases `name` while no window has the keyboard, as when a window
    // manager hands the keyboard to a new window only after the finger has
    // come up: the release reaches no program.
    void release_with_no_focus(const char* name) const;
    // Waits until the program owning the focused window has handled every
    // event sent to it so far, the focus among them: it answers a
    // _NET_WM_PING (as it would a window manager's) once it gets to it.
    // Whether it answered before the window went or 20 s passed.
    bool settle() const;

private:
    std::vector<std::pair<XID, QString>> windows() const;  // bottom to top
    // There is no window manager: the keyboard goes to the window that
    // appeared last, or to the topmost one when the focused one is gone.
    // Whether a window has the keyboard.
    bool follow_focus() const;
    // Waits up to `timeout_ms` for a window to have the keyboard, or until
    // the display has had no window for a moment; whether one has it.
    bool wait_for_focus(int timeout_ms) const;
    // The RECORD connection, its context and the key events counted.
    struct Recorder;

    pid_t server_ = -1;
    int number_ = -1;
    Display* display_ = nullptr;
    mutable QSet<XID> known_;
    mutable XID focused_ = 0;
    mutable QHash<unsigned, QElapsedTimer> released_;  // by key code: since its last release
    mutable long pings_ = 0;
    std::unique_ptr<Recorder> recorder_;
};

// One word of a test word list, with nothing to reveal but its meaning.
json::Value plain_word(const std::string& word, int rank);

// A result entry of an earlier day, for a fixture log.
json::Value earlier_answer(const json::Value& record, bool correct);

// The built program, installed with `words` as its bundled list into a
// temporary folder, and started from a working folder beside it.
class RealProgram {
public:
    explicit RealProgram(const std::vector<json::Value>& words);
    ~RealProgram();  // kills the program if it still runs
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    // The working folder (its data folder is "Kelvarin" in it).
    QString work_dir() const;
    // Writes a results log before the start.
    void write_results(const std::vector<json::Value>& entries) const;

    // Starts the program with these environment settings on top of the
    // test's own ("NAME=value"), and these command-line arguments.
    bool start(const QStringList& environment, const QStringList& arguments = {});
    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to `timeout_ms` for the program to end; its wait status, or
    // -1 while it still runs.
    int wait_for_end(int timeout_ms);

    // What the program wrote to its standard output and error.
    QString output() const;
    // The results log in `data_folder` (relative to the working folder) as
    // (word, correct) pairs, oldest first.
    std::vector<std::pair<std::string, bool>> answers(const QString& data_folder = QStringLiteral("Kelvarin")) const;
    // Waits until the log holds `count` answers; whether it did.
    bool wait_for_answers(std::size_t count, int timeout_ms = 20'000,
                          const QString& data_folder = QStringLiteral("Kelvarin")) const;
    // A file of the working folder, whole; empty when it cannot be read.
    QByteArray file(const QString& relative) const;
    // The saved progress index, or -1 without a progress file.
    long long progress() const;
    // Temporary files of the data files left in the data folder.
    QStringList temporary_files() const;

private:
    QTemporaryDir dir_;
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace kelvarin::testing
