/*
 * Turns the arguments into one CommandLine in a single pass, then judges the collected file names.
 * An unknown option ends the pass at once, whereas help is only noted, so a wrong argument wins
 * over it: "--help -x" comes back as Wrong.
 */
#include "core/process/command_line.h"

namespace kelvarin {

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine line;
    // Returns a copy of line as filled so far, so a due flag set earlier stays set in a Wrong
    // result.
    auto wrong = [&line](std::string error) {
        line.action = CommandLine::Action::Wrong;
        line.error = std::move(error);
        return line;
    };
    bool options_ended = false;
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (!options_ended && argument == "--") {
            // From here on even "-h" or a second "--" is taken as a file name.
            options_ended = true;
        } else if (!options_ended && (argument == "-h" || argument == "--help")) {
            line.action = CommandLine::Action::Help;
        } else if (!options_ended && argument == "--due") {
            line.due = true;
        } else if (!options_ended && !argument.empty() && argument[0] == '-') {
            return wrong("不明なオプションです: " + argument);
        } else {
            // An empty argument lands here too and is refused after the loop.
            files.push_back(argument);
        }
    }
    if (files.size() > 1) return wrong("単語リストのファイルは 1 つだけ指定できます。");
    if (files.size() == 1 && files[0].empty()) return wrong("単語リストのファイル名が空です。");
    // Help leaves file empty even when one was named.
    if (line.action == CommandLine::Action::Help) return line;
    if (!files.empty()) line.file = files[0];
    return line;
}

std::string usage_text() {
    return "使い方: kelvarin [単語リストのファイル]\n"
           "\n"
           "ファイルを指定しないと、付属の単語リストで学習します。\n"
           "指定できる単語リスト:\n"
           "  .csv（カンマ区切り）、.tsv と .txt（タブ区切り）、.json（付属リストと同じ形式）\n"
           "  文字コード: UTF-8（BOM の有無は問いません）、UTF-16（BOM 付き）、Shift_JIS（CP932）\n"
           "  見出し行: 単語/word、意味/meaning、派生語/derivatives、例文/example、番号/rank（順不同）\n"
           "  見出し行がなければ、列は 単語、意味、例文 の順です。\n"
           "記録は作業フォルダーの Kelvarin に保存されます（付属以外のリストは Kelvarin/lists/リスト名）。\n"
           "\n"
           "オプション:\n"
           "  --due       今日の復習: 忘れかけている単語（前回の解答から復習の間隔が過ぎたもの）を\n"
           "              思い出しにくい順に最大 20 語出題してから、通常の学習に戻ります\n"
           "  -h, --help  この使い方を表示して終了します\n"
           "  --          これ以降をファイル名として扱います\n";
}

}  // namespace kelvarin
