// The process the crash test kills: appends numbered answers to the results
// log and saves the progress index, in a loop, reporting each save that has
// returned on standard output ("R n", "P n") before it starts the next one.

#include "core/store/data_manager.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    long long n = argc > 1 ? std::stoll(argv[1]) : 0;
    for (;; ++n) {
        kelvarin::json::Value record = kelvarin::json::Value::object();
        record.set("word", kelvarin::json::Value::string("word" + std::to_string(n % 50)));
        record.set("meaning", kelvarin::json::Value::string("意味 \"引用\" \\ 改行\n"));
        record.set("n", kelvarin::json::Value::integer(n));
        kelvarin::save_result(record, n % 3 != 0);
        std::string line = "R " + std::to_string(n) + "\n";
        if (::write(1, line.data(), line.size()) < 0) return 1;
        kelvarin::save_progress(n + 1);
        line = "P " + std::to_string(n + 1) + "\n";
        if (::write(1, line.data(), line.size()) < 0) return 1;
    }
}
