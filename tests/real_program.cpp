#include "real_program.h"

#include "core/json/json_writer.h"
#include "log_files.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvarin::testing {
namespace {

// Windows come and go while we look at them: an X error about one that has
// just gone is not a failure of the test.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// A key whose press closed the window that had the keyboard is released once
// the next window has it, as a window manager would hand it over before the
// finger comes up (release_with_no_focus() is the other case). When the press
// ended the program, no window is left: the key is released once none has
// been seen for kNoWindowMs (a program swaps its windows in one go, so a
// swap never shows none for that long), or after kReleaseFocusMs at most.
constexpr int kReleaseFocusMs = 20'000;
constexpr int kNoWindowMs = 500;

QByteArray read_file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_file_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

struct VirtualDisplay::Recorder {
    Display* data = nullptr;  // RECORD sends what it records on a connection of its own
    XRecordContext context = 0;
    QHash<int, int> presses, releases;  // by key code

    // Counts the key events in what the server sent.
    static void take(XPointer self, XRecordInterceptData* recorded) {
        auto* recorder = reinterpret_cast<Recorder*>(self);
        if (recorded->category == XRecordFromServer && recorded->data_len > 0) {
            const int type = recorded->data[0] & 0x7f;
            const int code = recorded->data[1];
            if (type == KeyPress) ++recorder->presses[code];
            if (type == KeyRelease) ++recorder->releases[code];
        }
        XRecordFreeData(recorded);
    }

    // Counts what has arrived, waiting up to `wait_ms` for something to.
    void read(int wait_ms) {
        XRecordProcessReplies(data);
        pollfd ready{ConnectionNumber(data), POLLIN, 0};
        if (wait_ms > 0 && ::poll(&ready, 1, wait_ms) > 0) XRecordProcessReplies(data);
    }
};

bool xvfb_installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

VirtualDisplay::VirtualDisplay(unsigned repeat_delay_ms, unsigned repeat_interval_ms) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string fd_text = std::to_string(fds[1]);
    const std::string xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toStdString();
    server_ = ::fork();
    if (server_ == 0) {
        // Xvfb picks the first free display and writes its number to the fd.
        ::fcntl(fds[1], F_SETFD, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string digits;
    pollfd wait_for{fds[0], POLLIN, 0};
    while (server_ > 0 && ::poll(&wait_for, 1, 20'000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        digits += c;
    }
    ::close(fds[0]);
    if (digits.empty()) return;
    number_ = std::stoi(digits);
    XSetErrorHandler(ignore_x_error);
    display_ = XOpenDisplay(name().toLatin1().constData());
    if (!display_) return;
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    XAutoRepeatOn(display_);
    XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, repeat_delay_ms, repeat_interval_ms);
    // The programs answer pings on the root window, to those who watch its
    // structure.
    XSelectInput(display_, DefaultRootWindow(display_), StructureNotifyMask);
    XSync(display_, False);

    // Every key event the server generates, whoever it goes to.
    int record_major, record_minor;
    if (!XRecordQueryVersion(display_, &record_major, &record_minor)) return;
    auto recorder = std::make_unique<Recorder>();
    XRecordRange* range = XRecordAllocRange();
    if (!range) return;
    range->device_events.first = KeyPress;
    range->device_events.last = KeyRelease;
    XRecordClientSpec clients = XRecordAllClients;
    recorder->context = XRecordCreateContext(display_, 0, &clients, 1, &range, 1);
    XFree(range);
    recorder->data = XOpenDisplay(name().toLatin1().constData());
    XSync(display_, False);
    if (!recorder->context || !recorder->data ||
        !XRecordEnableContextAsync(recorder->data, recorder->context, &Recorder::take,
                                   reinterpret_cast<XPointer>(recorder.get()))) {
        if (recorder->context) XRecordFreeContext(display_, recorder->context);
        if (recorder->data) XCloseDisplay(recorder->data);
        return;
    }
    recorder_ = std::move(recorder);
}

VirtualDisplay::~VirtualDisplay() {
    if (recorder_) {
        XRecordDisableContext(display_, recorder_->context);
        XSync(display_, False);
        XRecordProcessReplies(recorder_->data);
        XRecordFreeContext(display_, recorder_->context);
        XCloseDisplay(recorder_->data);
    }
    if (display_) XCloseDisplay(display_);
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        int status;
        ::waitpid(server_, &status, 0);
    }
}

std::vector<std::pair<XID, QString>> VirtualDisplay::windows() const {
    std::vector<std::pair<XID, QString>> out;
    if (!display_) return out;
    XSync(display_, False);
    const Atom net_wm_name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return out;
    // Bottom to top, as XQueryTree lists them.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, children[i], net_wm_name, 0, 1024, False, utf8, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
            out.emplace_back(children[i],
                             QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items)));
            XFree(data);
        }
    }
    if (children) XFree(children);
    return out;
}

QStringList VirtualDisplay::window_titles() const {
    QStringList titles;
    for (const auto& [id, title] : windows()) titles << title;
    return titles;
}

XID VirtualDisplay::window(const QString& title) const {
    for (const auto& [id, t] : windows())
        if (t == title) return id;
    return 0;
}

bool VirtualDisplay::follow_focus() const {
    // What a window manager would do: a window that appears gets the
    // keyboard; when the one that had it goes, the topmost one left gets it.
    const auto now = windows();
    XID newest = 0;
    bool focused_alive = false;
    for (const auto& [id, title] : now) {
        if (!known_.contains(id)) newest = id;
        if (id == focused_) focused_alive = true;
    }
    known_.clear();
    for (const auto& [id, title] : now) known_.insert(id);
    XID target = newest;
    if (!target && !focused_alive && !now.empty()) target = now.back().first;
    if (!target) return focused_alive;
    XSetInputFocus(display_, target, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
    focused_ = target;
    return true;
}

bool VirtualDisplay::wait_for_focus(int timeout_ms) const {
    QElapsedTimer clock, none_seen;
    clock.start();
    while (!follow_focus()) {
        if (clock.elapsed() > timeout_ms) return false;
        if (!windows().empty()) {
            none_seen.invalidate();
        } else if (!none_seen.isValid()) {
            none_seen.start();
        } else if (none_seen.elapsed() > kNoWindowMs) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

void VirtualDisplay::pause(int ms) const {
    QElapsedTimer clock;
    clock.start();
    do {
        follow_focus();
        QThread::msleep(5);
    } while (clock.elapsed() < ms);
}

bool VirtualDisplay::wait_for_window(const QString& title, int timeout_ms, bool shown) const {
    QElapsedTimer clock;
    clock.start();
    while ((window(title) != 0) != shown) {
        if (clock.elapsed() > timeout_ms) return false;
        pause(20);
    }
    if (!settle()) qWarning("the focused window did not answer a ping: %s", qPrintable(window_titles().join(", ")));
    return true;
}

bool VirtualDisplay::settle() const {
    follow_focus();
    const XID target = focused_;
    if (!target) return false;
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom ping_atom = XInternAtom(display_, "_NET_WM_PING", False);
    const long stamp = ++pings_;
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = target;
    ping.xclient.message_type = protocols;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(ping_atom);
    ping.xclient.data.l[1] = stamp;  // in place of a time stamp, to know the answer by
    ping.xclient.data.l[2] = static_cast<long>(target);
    XSendEvent(display_, target, False, NoEventMask, &ping);
    XSync(display_, False);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20'000) {
        // The answer is the same message, sent to the root window.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == ping_atom && event.xclient.data.l[1] == stamp)
                return true;
        }
        bool there = false;
        for (const auto& [id, title] : windows()) there = there || id == target;
        if (!there) return false;
        QThread::msleep(5);
    }
    return false;
}

void VirtualDisplay::key(const char* name, bool down) const {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
    // The server stamps events in milliseconds, and a press stamped like the
    // same key's release is how X11 sends a held key's repeat: a finger never
    // presses again within the millisecond it let go, so neither does this.
    if (down && released_.contains(code))
        while (released_.value(code).elapsed() < 2) QThread::usleep(200);
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XSync(display_, False);
    if (!down) released_[code].start();
}

void VirtualDisplay::release_with_no_focus(const char* name) const {
    XSetInputFocus(display_, None, RevertToNone, CurrentTime);
    XSync(display_, False);
    focused_ = 0;
    key(name, false);
}

void VirtualDisplay::tap(const char* name, bool shift) const {
    follow_focus();
    if (shift) key("Shift_L", true);
    key(name, true);
    pause(40);  // well within the repeat delay
    wait_for_focus(kReleaseFocusMs);
    key(name, false);
    if (shift) key("Shift_L", false);
    settle();  // the program has taken the key in
}

int VirtualDisplay::hold(const char* name, int repeats, bool shift) const {
    if (!recorder_) return -1;
    follow_focus();
    const int code = XKeysymToKeycode(display_, XStringToKeysym(name));
    if (shift) key("Shift_L", true);
    recorder_->read(0);
    const int presses = recorder_->presses.value(code), releases = recorder_->releases.value(code);
    key(name, true);
    QElapsedTimer clock;
    clock.start();
    bool came = true;
    while (recorder_->presses.value(code) - presses < 1 + repeats) {
        if (clock.elapsed() > 20'000) {
            came = false;
            break;
        }
        recorder_->read(5);
        follow_focus();  // the press may have opened a window
    }
    wait_for_focus(kReleaseFocusMs);
    key(name, false);
    if (shift) key("Shift_L", false);
    // Every repeat before the release is recorded before it.
    clock.restart();
    while (recorder_->releases.value(code) == releases && clock.elapsed() < 20'000) recorder_->read(5);
    settle();  // the program has taken the key in
    if (!came || recorder_->releases.value(code) == releases) return -1;
    return recorder_->presses.value(code) - presses - 1;
}

json::Value plain_word(const std::string& word, int rank) {
    json::Value record = json::Value::object();
    record.set("word", json::Value::string(word));
    record.set("meaning", json::Value::string("意味 " + word));
    record.set("derivatives", json::Value::array());
    record.set("example", json::Value::string(""));
    record.set("rank", json::Value::integer(rank));
    return record;
}

json::Value earlier_answer(const json::Value& record, bool correct) {
    return answer_entry(record, correct, "2026-12-01T09:00:00");
}

RealProgram::RealProgram(const std::vector<json::Value>& words) {
    QDir root(dir_.path());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("share/kelvarin"));
    root.mkpath(QStringLiteral("home"));
    // The program finds its word list beside its own bin/ folder.
    const QString exe = root.filePath(QStringLiteral("bin/kelvarin"));
    if (!QFile::copy(QStringLiteral(KELVARIN_PROGRAM), exe)) qFatal("cannot copy the program");
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    // ... and its modules (speech, the chart) in lib/kelvarin beside it.
    root.mkpath(QStringLiteral("lib"));
    if (!QFile::link(QStringLiteral(KELVARIN_MODULES), root.filePath(QStringLiteral("lib/kelvarin"))))
        qFatal("cannot link the program's modules");
    json::Value list = json::Value::array();
    for (const json::Value& w : words) list.push_back(w);
    if (!write_file_bytes(root.filePath(QStringLiteral("share/kelvarin/premium_words.json")),
                          QByteArray::fromStdString(json::to_layout_text(list))))
        qFatal("cannot write the word list");
}

RealProgram::~RealProgram() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
}

QString RealProgram::work_dir() const { return QDir(dir_.path()).filePath(QStringLiteral("home")); }

void RealProgram::write_results(const std::vector<json::Value>& entries) const {
    QDir(work_dir()).mkpath(QStringLiteral("Kelvarin"));
    LogBuilder log;
    for (const json::Value& e : entries) log.entry(e);
    log.write(work_dir() + QStringLiteral("/Kelvarin/quiz_results.json"));
}

bool RealProgram::start(const QStringList& environment, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : environment) {
        const qsizetype eq = setting.indexOf('=');
        env.insert(setting.left(eq), setting.mid(eq + 1));
    }
    std::vector<std::string> strings;
    for (const QString& s : env.toStringList()) strings.push_back(s.toStdString());
    std::vector<char*> envp;
    for (std::string& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string exe = QDir(dir_.path()).filePath(QStringLiteral("bin/kelvarin")).toStdString();
    const std::string work = work_dir().toStdString();
    const std::string log = QDir(dir_.path()).filePath(QStringLiteral("program.log")).toStdString();
    std::vector<std::string> argument_strings{"kelvarin"};
    for (const QString& a : arguments) argument_strings.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : argument_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = ::fork();
    if (pid_ == 0) {
        if (log_fd >= 0) {
            ::dup2(log_fd, 1);
            ::dup2(log_fd, 2);
        }
        if (::chdir(work.c_str()) != 0) ::_exit(126);
        ::execve(exe.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (log_fd >= 0) ::close(log_fd);
    return pid_ > 0;
}

bool RealProgram::running() {
    if (pid_ <= 0 || status_ != -1) return false;
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

int RealProgram::wait_for_end(int timeout_ms) {
    for (int waited = 0; running(); waited += 10) {
        if (waited >= timeout_ms) return -1;
        QThread::msleep(10);
    }
    return status_;
}

QString RealProgram::output() const {
    return QString::fromUtf8(read_file_bytes(QDir(dir_.path()).filePath(QStringLiteral("program.log"))));
}

QByteArray RealProgram::file(const QString& relative) const { return read_file_bytes(work_dir() + "/" + relative); }

std::vector<std::pair<std::string, bool>> RealProgram::answers(const QString& data_folder) const {
    std::vector<std::pair<std::string, bool>> out;
    const QByteArray bytes = file(data_folder + QStringLiteral("/quiz_results.json"));
    if (bytes.isEmpty()) return out;
    try {
        const json::Value log = json::parse(bytes.toStdString());
        for (const json::Value& entry : log.items())
            out.emplace_back(entry.find("word_data")->find("word")->text(), entry.find("correct")->as_bool());
    } catch (const json::ParseError&) {
        // The program appends an answer in place, over the log's closing
        // bracket: read while that write is under way, the log does not
        // parse, and shows as empty until it is done.
    }
    return out;
}

bool RealProgram::wait_for_answers(std::size_t count, int timeout_ms, const QString& data_folder) const {
    for (int waited = 0;; waited += 20) {
        if (answers(data_folder).size() >= count) return answers(data_folder).size() == count;
        if (waited >= timeout_ms) return false;
        QThread::msleep(20);
    }
}

long long RealProgram::progress() const {
    const QByteArray bytes = read_file_bytes(work_dir() + QStringLiteral("/Kelvarin/progress.json"));
    if (bytes.isEmpty()) return -1;
    return json::parse(bytes.toStdString()).find("index")->to_int64().value_or(-1);
}

QStringList RealProgram::temporary_files() const {
    return leftover_temp_files(work_dir() + QStringLiteral("/Kelvarin"));
}

}  // namespace kelvarin::testing
