// The bundled word list: its shape, and checks that keep its content honest.

#include "core/json.h"
#include "core/word_record.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// Correct words the dictionary lacks; keep this short.
const QSet<QString> kAllowedDerivatives = {};

QSet<QString> dictionary_words() {
    QSet<QString> words;
    QFile f(QStringLiteral("/usr/share/dict/american-english"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return words;
    while (!f.atEnd()) words.insert(QString::fromUtf8(f.readLine()).trimmed());
    return words;
}

// The example uses the headword or a regular inflection of it: some word of
// the sentence begins with the headword less its last two letters (at least
// three letters), which covers apply/applied, decide/deciding, stop/stopped.
bool uses_headword(const QString& word, const QString& example) {
    const QString stem = word.left(std::max<qsizetype>(3, word.size() - 2));
    const auto tokens = example.toLower().split(QRegularExpression("[^a-z]+"), Qt::SkipEmptyParts);
    return std::any_of(tokens.begin(), tokens.end(), [&](const QString& t) { return t.startsWith(stem); });
}

bool is_japanese(QChar c) {
    const auto u = c.unicode();
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF);
}

}  // namespace

class TestWordList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void holdsAtLeastAThousandRankedRecords();
    void recordsHaveTheFiveFieldsWithTheirTypes();
    void headwordsAreUniqueLowerCaseWords();
    void meaningsAreJapanese();
    void examplesArePlainSentencesUsingTheWord();
    void derivativesAreKnownEnglishWords();

private:
    WordList words_;
    QStringList problems_;
    void report(const char* what);
};

void TestWordList::initTestCase() {
    const QByteArray text = read_bytes(QStringLiteral(KELVARIN_WORD_LIST));
    QVERIFY2(!text.isEmpty(), KELVARIN_WORD_LIST);
    const json::Value list = json::parse(text.toStdString());
    QVERIFY(list.is_array());
    words_ = list.items();
}

void TestWordList::report(const char* what) {
    const QStringList found = std::exchange(problems_, {});
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1: %2 problem(s)\n  ").arg(what).arg(found.size()) +
                                         found.mid(0, 30).join("\n  ")));
}

void TestWordList::holdsAtLeastAThousandRankedRecords() {
    QVERIFY2(words_.size() >= 1000, qPrintable(QString::number(words_.size())));
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const json::Value* rank = words_[i].find("rank");
        if (!rank || rank->to_int64() != static_cast<long long>(i + 1))
            problems_ << QStringLiteral("record %1 has rank %2").arg(i + 1).arg(rank ? display_text(*rank) : "none");
    }
    report("ranks 1..N in order");
}

void TestWordList::recordsHaveTheFiveFieldsWithTheirTypes() {
    for (const WordRecord& r : words_) {
        const QString where = field_text(r, "word");
        if (!r.is_object()) {
            problems_ << QStringLiteral("a record that is not an object");
            continue;
        }
        QStringList keys;
        for (const auto& [k, v] : r.members()) keys << QString::fromStdString(k);
        if (keys != QStringList{"word", "meaning", "derivatives", "example", "rank"})
            problems_ << where + ": keys " + keys.join(",");
        const auto* d = r.find("derivatives");
        const bool derivatives_ok =
            d && d->is_array() && d->items().size() <= 4 &&
            std::all_of(d->items().begin(), d->items().end(), [](const json::Value& v) { return v.is_string(); });
        if (!r.find("word") || !r.find("word")->is_string() || !r.find("meaning") || !r.find("meaning")->is_string() ||
            !r.find("example") || !r.find("example")->is_string() || !derivatives_ok || !r.find("rank") ||
            !r.find("rank")->is_integer())
            problems_ << where + ": a field of the wrong type";
    }
    report("five fields");
}

void TestWordList::headwordsAreUniqueLowerCaseWords() {
    QSet<QString> seen;
    for (const WordRecord& r : words_) {
        const QString word = field_text(r, "word");
        if (!QRegularExpression("^[a-z]+$").match(word).hasMatch()) problems_ << word + ": not a lower-case word";
        if (seen.contains(word)) problems_ << word + ": twice";
        seen.insert(word);
    }
    report("headwords");
}

void TestWordList::meaningsAreJapanese() {
    for (const WordRecord& r : words_) {
        const QString meaning = field_text(r, "meaning");
        if (!std::any_of(meaning.begin(), meaning.end(), is_japanese))
            problems_ << field_text(r, "word") + ": " + meaning;
    }
    report("Japanese meanings");
}

void TestWordList::examplesArePlainSentencesUsingTheWord() {
    for (const WordRecord& r : words_) {
        const QString word = field_text(r, "word");
        const QString example = field_text(r, "example");
        const bool ascii = std::all_of(example.begin(), example.end(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; });
        const auto count = example.split(' ', Qt::SkipEmptyParts).size();
        if (!ascii) problems_ << word + ": not plain ASCII: " + example;
        if (count < 6 || count > 20) problems_ << word + QStringLiteral(": %1 words: ").arg(count) + example;
        if (!uses_headword(word, example)) problems_ << word + ": does not use the word: " + example;
    }
    report("examples");
}

void TestWordList::derivativesAreKnownEnglishWords() {
    const QSet<QString> dictionary = dictionary_words();
    QVERIFY2(dictionary.size() > 50'000, "the English word list of the set-up (wamerican) is missing");
    for (const WordRecord& r : words_) {
        const QString word = field_text(r, "word");
        const json::Value* d = r.find("derivatives");
        if (!d || !d->is_array()) continue;
        for (const json::Value& v : d->items()) {
            const QString derivative = display_text(v);
            if (derivative == word) problems_ << word + ": lists itself";
            if (!dictionary.contains(derivative) && !kAllowedDerivatives.contains(derivative))
                problems_ << word + ": unknown derivative " + derivative;
        }
    }
    report("derivatives");
}

QTEST_GUILESS_MAIN(TestWordList)
#include "test_word_list.moc"
