#pragma once
// The program's command line: nothing (the bundled list), one word list
// file, either with --due (today's review first), or --help. Read before Qt
// starts, so neither --help nor a wrong option opens a window or needs a
// display.

#include <string>
#include <vector>

namespace kelvarin {

struct CommandLine {
    enum class Action { Study, Help, Wrong };
    Action action = Action::Study;
    std::string file;   // the list to study; empty for the bundled list
    bool due = false;   // --due: today's review of the list first
    std::string error;  // for Wrong: what was wrong, in Japanese
};

// `arguments` without the program's name. "-h" and "--help" ask for help;
// "--due" asks for today's review (with or without a file, given once or more);
// "--" ends the options; any other argument beginning with "-" is an unknown
// option; more than one file, or an empty one, is wrong too.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The usage text, in Japanese, ending in a line break.
std::string usage_text();

}  // namespace kelvarin
