#pragma once
// Ending the program from outside: SIGTERM (kill, logout, service managers),
// SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal closed). The
// handler only writes the signal's number into a pipe; the event loop reads
// it and ends every running loop, modal dialogs included, so the program
// winds down on its one thread like after its last window has closed. Every
// save is synchronous on that thread, so one in progress completes first.

namespace kelvarin {

// Installs the handlers and watches the pipe. Needs the application object;
// call it before anything starts SDL, whose own handlers would take the
// signals over. A signal that was ignored when the program started (nohup)
// stays ignored.
void stop_on_signals();

// The signal that asked the program to end, or 0.
int stop_signal();

// While one of these lives, the program only reads (a word list at start, a
// notice about it) and no event loop may run for a while: a stop signal then
// ends the process at once by its default action, instead of waiting for a
// loop to read the pipe.
class EndAtOnceOnStop {
public:
    EndAtOnceOnStop();
    ~EndAtOnceOnStop();
    EndAtOnceOnStop(const EndAtOnceOnStop&) = delete;
    EndAtOnceOnStop& operator=(const EndAtOnceOnStop&) = delete;
};

// Ends the process by `signal` with its default action, so whoever sent it
// (a shell, `timeout`, a service manager) sees the program end by it.
[[noreturn]] void end_by_signal(int signal);

}  // namespace kelvarin
