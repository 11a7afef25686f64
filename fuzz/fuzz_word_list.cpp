// The word list: any file either loads as the array it holds or is refused
// with a WordListError that names the file (the windows show that message:
// tests/test_data_manager.cpp); every record, whatever its shape, can be
// shown, answered and spoken, and the spoken text folds to plain ASCII.

#include "core/json/json.h"
#include "core/lists/spoken_text.h"
#include "core/lists/word_record.h"
#include "core/store/data_manager.h"
#include "fuzz_common.h"

#include <QDir>

#include <optional>

using namespace kelvarin;
using kelvarin::fuzz::require;

namespace {

void check_folded(const QString& text) {
    const std::string folded = fold_to_ascii(text);
    for (char c : folded) require(static_cast<unsigned char>(c) < 0x80, "fold_to_ascii left a non-ASCII byte");
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) require(folded == text.toStdString(), "fold_to_ascii changed plain ASCII text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_work_dir();
    // The word list must be looked up in the working directory, not in a
    // share/kelvarin folder beside the fuzzer binary.
    const QString expected = QDir::current().filePath(WORD_LIST_FILE);
    if (get_resource_path(WORD_LIST_FILE) != expected) {
        std::fprintf(stderr, "word list resolves to %s, not the working directory\n",
                     qPrintable(get_resource_path(WORD_LIST_FILE)));
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    fuzz::write_bytes(WORD_LIST_FILE.toStdString(), input);

    WordList words;
    std::optional<QString> refusal;
    try {
        words = load_words();
    } catch (const WordListError& e) {
        refusal = e.message();
    }

    std::optional<json::Value> parsed;
    try {
        parsed = json::parse(input);
    } catch (const json::ParseError&) {
    }
    if (parsed && parsed->is_array()) {
        require(words == parsed->items(), "load_words differs from the parsed array");
        require(!refusal, "a usable word list was refused");
    } else {
        require(words.empty(), "an unusable word list gave words");
        require(refusal.has_value(), "an unusable word list must be refused");
        require(refusal->startsWith(get_resource_path(WORD_LIST_FILE) + QStringLiteral(" を読み込めませんでした（")),
                "the refusal names the file");
    }

    long long counter = 1;
    for (const WordRecord& record : words) {
        const QString question = question_text(counter++, record);
        require(question.startsWith(QStringLiteral("Q%1: ").arg(counter - 1)), "question prefix");
        require(question.contains(field_text(record, "word")), "question holds the word");
        const QString answer = answer_text(record);
        require(answer.startsWith(QStringLiteral("意味: ")), "answer prefix");
        const QString spoken = compose_spoken_text(record);
        // Compared by content: an empty word gives a null QString, which startsWith() treats apart.
        const QString word = field_text(record, "word");
        require(spoken.left(word.size()) == word, "spoken text starts with the word");
        check_folded(spoken);
        check_folded(answer);
    }
    return 0;
}
