// The word list: any file either loads as the array it holds or gives an
// empty list with one error dialog; every record, whatever its shape, can be
// shown, answered and spoken, and the spoken text folds to plain ASCII.

#include "core/json/json.h"
#include "core/lists/spoken_text.h"
#include "core/lists/word_record.h"
#include "core/process/dialogs.h"
#include "core/store/data_manager.h"
#include "fuzz_common.h"

#include <QDir>

#include <memory>

using namespace kelvarin;
using kelvarin::fuzz::require;

namespace {

class CountingDialogs : public Dialogs {
public:
    void show_info(const QString&, const QString&) override { ++infos; }
    void show_error(const QString& title, const QString& text) override {
        ++errors;
        last_title = title;
        last_text = text;
    }
    int infos = 0;
    int errors = 0;
    QString last_title;
    QString last_text;
};

CountingDialogs* recorder = nullptr;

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
    auto dialogs = std::make_unique<CountingDialogs>();
    recorder = dialogs.get();
    install_dialogs(std::move(dialogs));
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
    recorder->infos = recorder->errors = 0;

    const WordList words = load_words();

    std::optional<json::Value> parsed;
    try {
        parsed = json::parse(input);
    } catch (const json::ParseError&) {
    }
    require(recorder->infos == 0, "load_words showed an information dialog");
    if (parsed && parsed->is_array()) {
        require(words == parsed->items(), "load_words differs from the parsed array");
        require(recorder->errors == 0, "a usable word list raised an error dialog");
    } else {
        require(words.empty(), "an unusable word list gave words");
        require(recorder->errors == 1, "an unusable word list must give exactly one error dialog");
        require(recorder->last_title == QStringLiteral("エラー"), "error dialog title");
        require(recorder->last_text.contains(WORD_LIST_FILE), "error dialog names the file");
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
