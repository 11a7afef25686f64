#pragma once
// The program's optional parts, speech and the chart, live in modules of
// their own beside the executable (lib/kelvarin/ next to bin/, in the build
// tree as installed), so the first window carries neither them nor the
// libraries they bring. Each is loaded when first needed.

#include <QLibrary>
#include <QString>

#include <stdexcept>

namespace kelvarin {

// A module that could not be loaded, or lacks a function; the message is for
// the learner.
class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Module {
public:
    explicit Module(QString name);  // e.g. "kelvarin_chart" for libkelvarin_chart.so
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The function `symbol`, loading the module on first use. Throws ModuleError.
    QFunctionPointer resolve(const char* symbol);
    bool is_loaded() const { return library_.isLoaded(); }

private:
    QString name_;
    QLibrary library_;
};

// Where the modules are looked for: lib/kelvarin beside the executable's bin/.
QString module_dir();
// Tests point the program at another folder (one without modules, say).
void set_module_dir(const QString& dir);

}  // namespace kelvarin
