// The bundled word list: its shape, and checks that keep its content honest.
//
// Every check runs on two lists: the bundled one, which must pass, and a small
// broken fixture (fixtures/broken_word_list.json with its counts, ranks and
// target words), which every check must reject by naming the record or figure
// at fault, so no check can pass by looking at nothing. In the fixture:
//   record 2 "bring" has rank 20              record 3 "carry" has derivatives as a string
//   record 4 "dance" is glossed in English    record 5 "enjoy" is missing from its example
//   record 6 "fly" lists "flyz"               record 7 "give" has an example 694 px wide
//   record 8 "help" uses the wide wave dash   records 9-11 share "in the school garden"
//   record 14 "Offer" is capitalised         the first 16 examples open with "Every morning"
//   records 1-13 are in alphabetical order   the rarest words come first, by counts and by blended ranks
//   none of the core words is there          the target "zebra" is nowhere in it
//   record 17 "walk" and record 18 "swim" share their example
//   record 19 "talk" and record 20 "speak" mean the same
//   record 21 "sale" writes its plural label （複数で）
//   record 22 "rely" writes its preposition （on） without 〜
//   record 23 "beer" is glossed in katakana only
//   record 24 "mouse" follows （複） with its plural form, not a sense
//   record 25 "former" writes （the〜）: 〜 standing for the headword
//   record 26 "single" lists "singular", which is not derived from it
//   record 27 "bleeding" is the -ing form of "bleed", which it lists
//   "rely" has no SemCor count                "bleeding", an exam word, is last

#include "core/json/json.h"
#include "core/lists/word_record.h"
#include "test_support.h"
#include "ui/styled_widgets.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// Correct words the dictionary lacks; keep this short.
const QSet<QString> kAllowedDerivatives = {};

// Words a learner at this level must meet: none may be missing as a headword.
const QStringList kCoreWords = {
    "suffer",    "society",   "government", "population", "ability",      "knowledge", "effort",   "opinion",
    "ancient",   "patient",   "familiar",   "ordinary",   "average",      "damage",    "risk",     "quality",
    "purpose",   "career",    "cancel",     "trade",      "however",      "therefore", "although", "moreover",
    "whether",   "approximately", "social", "public",     "political",    "modern",    "foreign",  "information",
    "education", "relationship",  "manager", "financial", "value",        "reason",    "necessary", "expect",
    "certain",   "usual",     "agree"};

// Related words that are not derived from the headword (nor it from them):
// a kinship of sense or of Latin origin is no derivation the learner can see.
const QSet<QPair<QString, QString>> kNotDerived = {
    {"public", "publish"},    {"single", "singular"},        {"language", "linguistic"}, {"language", "bilingual"},
    {"solution", "soluble"},  {"emperor", "imperial"},       {"expenditure", "expensive"}, {"excess", "exceed"},
    {"bleed", "blood"},       {"bleeding", "blood"},         {"deadly", "death"},        {"poorly", "poverty"},
    {"deeply", "depth"},      {"clearly", "clarity"},        {"loser", "loss"},          {"movement", "movable"},
    {"ecosystem", "ecology"}, {"ecosystem", "ecological"},    {"customer", "customize"},  {"physical", "physician"},
    {"credit", "credible"},   {"vision", "visual"},          {"brief", "brevity"},       {"capture", "captive"},
    {"intelligence", "intellect"}, {"liberal", "liberate"},  {"liberty", "liberal"},     {"marine", "maritime"},
    {"empire", "imperial"},   {"empire", "emperor"},         {"ambassador", "embassy"},  {"widely", "width"},
    {"revenge", "avenge"},    {"desperate", "despair"},      {"pope", "papal"},          {"grateful", "gratitude"},
    {"gratitude", "grateful"}, {"heritage", "inherit"},      {"inherit", "heir"},        {"cultivate", "culture"},
    {"monk", "monastery"},    {"habitat", "inhabit"},        {"neglect", "negligence"},  {"discourage", "encourage"},
    {"realize", "reality"},   {"exceed", "excess"}};

// Headwords in -ing that are words of their own, studied apart from their
// verb: a noun or adjective with senses the verb lacks (wedding, ruling), or,
// for mining, a base spelled as the pronoun mine, whose count would place the
// noun among the first words.
const QSet<QString> kIngWordsOfTheirOwn = {"wedding",          "clothing",   "ruling", "accounting",
                                           "misunderstanding", "underlying", "disgusting", "mining"};

// The English words that may stand right before 〜 in a parenthesis: 〜 is
// the word the learner supplies after a preposition or particle (（with〜を）,
// （a great deal of〜）), never the headword itself (（the former）, not （the〜）).
const QSet<QString> kBeforeWaveDash = {"about",  "across", "against", "along", "around", "as",   "at",   "by",
                                       "for",    "from",   "in",      "into",  "of",     "off",  "on",   "onto",
                                       "out",    "over",   "through", "to",    "toward", "under", "up",  "upon",
                                       "with",   "than"};

// The share of the list at its end where no exam word may stand: the word
// books teach them beside the band's words (scripts/wordlist/order.mjs).
constexpr double kExamFreeTail = 0.05;

// Limits of the study order and of the revealed answer.
constexpr int kMaxAlphabeticalRun = 10;
constexpr double kMinFrequencyCorrelation = 0.6;  // with the SUBTLEX-US count of the headword
constexpr double kMinBlendCorrelation = 0.9;      // with the blended rank of its scoring form
constexpr int kMaxAnswerLineWidth = 480;  // the 500-px window less 10 px each side
constexpr int kAnswerPointSize = 12;      // the answer label's font size

// Sizes of the two frequency sources (scripts/wordlist/sources.mjs): a word
// absent from a source ranks as that source's size + 1.
constexpr double kSpokenSourceSize = 74286;    // SUBTLEX-US
constexpr double kWrittenSourceSize = 225555;  // English Wikipedia

// The part-of-speech and plural labels of a meaning, and a parenthesis of a
// meaning that opens with an English preposition (（with〜を）, （on behalf of〜）).
const QStringList kLabels = {"（名）", "（動）", "（形）", "（副）", "（前）", "（接）", "（代）", "（複）"};
const QRegularExpression kPrepositionGroup(
    "（(about|across|against|along|around|as|at|by|for|from|in|into|of|off|on|onto|out|over|through|to|toward|"
    "under|up|upon|with)\\b([^）]*)）");

// Limits that keep the examples varied.
constexpr int kMinExampleWords = 6;
constexpr int kMaxExampleWords = 14;
constexpr int kMaxSharedOpening = 15;  // examples sharing their first two words
constexpr int kPhraseWords = 4;        // a phrase of this many words (or more) ...
constexpr int kMaxSharedPhrase = 2;    // ... in at most this many examples

// A word list with what is committed beside it: the SUBTLEX-US counts, the
// blended ranks of the scoring forms, and the target words it must cover.
struct ListUnderTest {
    WordList words;
    QHash<QString, long long> counts;
    QHash<QString, double> blend;  // sqrt(spoken rank * written rank), by headword
    QStringList targets;
    QHash<QString, long long> semcor;  // the third signal of the order: SemCor tag counts
    QStringList exam_words;
};

QSet<QString> dictionary_words() {
    QSet<QString> words;
    QFile f(QStringLiteral("/usr/share/dict/american-english"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return words;
    while (!f.atEnd()) words.insert(QString::fromUtf8(f.readLine()).trimmed());
    return words;
}

// "word<TAB>count" lines under a "word<TAB>count" header.
QHash<QString, long long> read_counts(const QString& path) {
    QHash<QString, long long> counts;
    const QStringList lines = QString::fromUtf8(read_bytes(path)).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split('\t');
        bool ok = false;
        const long long count = cells.size() == 2 ? cells[1].toLongLong(&ok) : 0;
        if (ok) counts.insert(cells[0], count);
    }
    return counts;
}

// "word<TAB>form<TAB>spoken<TAB>written" lines under that header: the blend
// of each headword's committed ranks, an empty rank counting as absent.
QHash<QString, double> read_blend(const QString& path) {
    QHash<QString, double> blend;
    const QStringList lines = QString::fromUtf8(read_bytes(path)).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines[0] != QStringLiteral("word\tform\tspoken\twritten")) return blend;
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split('\t');
        if (cells.size() != 4) continue;
        bool spoken_ok = false, written_ok = false;
        const double spoken = cells[2].isEmpty() ? kSpokenSourceSize + 1 : cells[2].toDouble(&spoken_ok);
        const double written = cells[3].isEmpty() ? kWrittenSourceSize + 1 : cells[3].toDouble(&written_ok);
        if ((cells[2].isEmpty() || spoken_ok) && (cells[3].isEmpty() || written_ok))
            blend.insert(cells[0], std::sqrt(spoken * written));
    }
    return blend;
}

// One word a line.
QStringList read_words(const QString& path) {
    QStringList words;
    for (const QString& line : QString::fromUtf8(read_bytes(path)).split('\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty()) words << line.trimmed();
    return words;
}

// The senses of a meaning, labels dropped: "（名）結果；（動）（in〜に）終わる"
// gives {結果, （in〜に）終わる}. Two meanings with the same senses in any
// order or grouping read the same to the learner.
QStringList senses(const QString& meaning) {
    QString text = meaning;
    for (const QString& label : kLabels) text.replace(label, QStringLiteral("；"));
    QStringList parts = text.split(QRegularExpression("[、；]"), Qt::SkipEmptyParts);
    for (QString& p : parts) p = p.trimmed();
    parts.removeAll(QString());
    parts.sort();
    parts.removeDuplicates();
    return parts;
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

bool is_katakana(QChar c) { return c.unicode() >= 0x30A0 && c.unicode() <= 0x30FF; }

QStringList derivatives_of(const WordRecord& r) {
    QStringList out;
    if (const json::Value* d = r.find("derivatives"); d && d->is_array())
        for (const json::Value& v : d->items()) out << display_text(v);
    return out;
}

// The words of an example as the variety limits compare them: lower case,
// punctuation dropped, apostrophes kept ("don't").
QStringList example_words(const WordRecord& r) {
    return field_text(r, "example").toLower().split(QRegularExpression("[^a-z0-9']+"), Qt::SkipEmptyParts);
}

// Ranks 1..n of the values in ascending order, tied values sharing the mean
// of their places.
std::vector<double> average_ranks(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
        for (std::size_t k = i; k <= j; ++k) ranks[order[k]] = (i + j) / 2.0 + 1;
        i = j + 1;
    }
    return ranks;
}

double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    const double mean_a = std::accumulate(a.begin(), a.end(), 0.0) / n;
    const double mean_b = std::accumulate(b.begin(), b.end(), 0.0) / n;
    double num = 0, da = 0, db = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        num += (a[i] - mean_a) * (b[i] - mean_b);
        da += (a[i] - mean_a) * (a[i] - mean_a);
        db += (b[i] - mean_b) * (b[i] - mean_b);
    }
    return num / std::sqrt(da * db);
}

// ---- The checks: each returns the problems it finds in a list. ----

QStringList ranks_follow_file_order(const ListUnderTest& list) {
    QStringList problems;
    for (std::size_t i = 0; i < list.words.size(); ++i) {
        const json::Value* rank = list.words[i].find("rank");
        if (!rank || rank->to_int64() != static_cast<long long>(i + 1))
            problems << QStringLiteral("record %1 has rank %2").arg(i + 1).arg(rank ? display_text(*rank) : "none");
    }
    return problems;
}

QStringList records_have_five_typed_fields(const ListUnderTest& list) {
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString where = field_text(r, "word");
        if (!r.is_object()) {
            problems << QStringLiteral("a record that is not an object");
            continue;
        }
        QStringList keys;
        for (const auto& [k, v] : r.members()) keys << QString::fromStdString(k);
        if (keys != QStringList{"word", "meaning", "derivatives", "example", "rank"})
            problems << where + ": keys " + keys.join(",");
        const auto* d = r.find("derivatives");
        const bool derivatives_ok =
            d && d->is_array() && d->items().size() <= 4 &&
            std::all_of(d->items().begin(), d->items().end(), [](const json::Value& v) { return v.is_string(); });
        if (!r.find("word") || !r.find("word")->is_string() || !r.find("meaning") || !r.find("meaning")->is_string() ||
            !r.find("example") || !r.find("example")->is_string() || !derivatives_ok || !r.find("rank") ||
            !r.find("rank")->is_integer())
            problems << where + ": a field of the wrong type";
    }
    return problems;
}

QStringList headwords_are_unique_lower_case_words(const ListUnderTest& list) {
    QStringList problems;
    QSet<QString> seen;
    for (const WordRecord& r : list.words) {
        const QString word = field_text(r, "word");
        if (!QRegularExpression("^[a-z]+$").match(word).hasMatch()) problems << word + ": not a lower-case word";
        if (seen.contains(word)) problems << word + ": twice";
        seen.insert(word);
    }
    return problems;
}

QStringList meanings_are_japanese(const ListUnderTest& list) {
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString meaning = field_text(r, "meaning");
        if (!std::any_of(meaning.begin(), meaning.end(), is_japanese)) problems << field_text(r, "word") + ": " + meaning;
    }
    return problems;
}

QStringList examples_are_plain_sentences_using_the_word(const ListUnderTest& list) {
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString word = field_text(r, "word");
        const QString example = field_text(r, "example");
        const bool ascii = std::all_of(example.begin(), example.end(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; });
        const auto count = example.split(' ', Qt::SkipEmptyParts).size();
        if (!ascii) problems << word + ": not plain ASCII: " + example;
        if (count < kMinExampleWords || count > kMaxExampleWords)
            problems << word + QStringLiteral(": %1 words: ").arg(count) + example;
        if (!uses_headword(word, example)) problems << word + ": does not use the word: " + example;
    }
    return problems;
}

QStringList derivatives_are_known_english_words(const ListUnderTest& list) {
    static const QSet<QString> dictionary = dictionary_words();
    if (dictionary.size() < 50'000) return {"the English word list of the set-up (wamerican) is missing"};
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString word = field_text(r, "word");
        const json::Value* d = r.find("derivatives");
        if (!d || !d->is_array()) continue;
        for (const json::Value& v : d->items()) {
            const QString derivative = display_text(v);
            if (derivative == word) problems << word + ": lists itself";
            if (!dictionary.contains(derivative) && !kAllowedDerivatives.contains(derivative))
                problems << word + ": unknown derivative " + derivative;
        }
    }
    return problems;
}

// The learner meets the words in file order: a long alphabetical stretch
// means the list was sorted by spelling, not by importance.
QStringList no_long_alphabetical_run(const ListUnderTest& list) {
    qsizetype best_start = 0, best_length = list.words.empty() ? 0 : 1;
    for (qsizetype start = 0, i = 1; i <= static_cast<qsizetype>(list.words.size()); ++i) {
        if (i < static_cast<qsizetype>(list.words.size()) &&
            field_text(list.words[i - 1], "word") < field_text(list.words[i], "word"))
            continue;
        if (i - start > best_length) {
            best_start = start;
            best_length = i - start;
        }
        start = i;
    }
    if (best_length <= kMaxAlphabeticalRun) return {};
    return {QStringLiteral("%1 headwords in alphabetical order, records %2-%3 (%4 ... %5)")
                .arg(best_length)
                .arg(best_start + 1)
                .arg(best_start + best_length)
                .arg(field_text(list.words[best_start], "word"), field_text(list.words[best_start + best_length - 1], "word"))};
}

// Spearman's rho between the place in the file and the committed frequency
// count, signed so that "more frequent words come first" is positive. Every
// headword needs a committed count: a missing one means the counts were not
// refreshed with the list.
QStringList follows_frequency(const ListUnderTest& list) {
    QStringList problems;
    std::vector<double> place, rarity;
    for (std::size_t i = 0; i < list.words.size(); ++i) {
        const QString word = field_text(list.words[i], "word");
        const auto count = list.counts.constFind(word);
        if (count == list.counts.constEnd()) {
            problems << word + ": no committed frequency count";
            continue;
        }
        place.push_back(static_cast<double>(i));
        rarity.push_back(-static_cast<double>(*count));
    }
    if (place.size() < 2) return problems << QStringLiteral("fewer than two headwords with a count");
    const double rho = pearson(average_ranks(place), average_ranks(rarity));
    if (!(rho >= kMinFrequencyCorrelation))
        problems << QStringLiteral("Spearman correlation with frequency %1 < %2").arg(rho, 0, 'f', 3).arg(kMinFrequencyCorrelation);
    return problems;
}

// Spearman's rho between the place in the file and the committed blended
// rank (the order's score before the tags' corrections, which move a word by
// a factor of about three at most), signed so that "more frequent words come
// first" is positive. Every headword needs committed ranks.
QStringList follows_the_blended_score(const ListUnderTest& list) {
    QStringList problems;
    std::vector<double> place, blend;
    for (std::size_t i = 0; i < list.words.size(); ++i) {
        const QString word = field_text(list.words[i], "word");
        const auto b = list.blend.constFind(word);
        if (b == list.blend.constEnd()) {
            problems << word + ": no committed ranks";
            continue;
        }
        place.push_back(static_cast<double>(i));
        blend.push_back(*b);
    }
    if (place.size() < 2) return problems << QStringLiteral("fewer than two headwords with ranks");
    const double rho = pearson(average_ranks(place), average_ranks(blend));
    if (!(rho >= kMinBlendCorrelation))
        problems << QStringLiteral("Spearman correlation with the blended score %1 < %2").arg(rho, 0, 'f', 3).arg(kMinBlendCorrelation);
    return problems;
}

// Every target word is a headword or a derivative of one.
QStringList covers_the_target_words(const ListUnderTest& list) {
    if (list.targets.isEmpty()) return {QStringLiteral("no target words")};
    QSet<QString> covered;
    for (const WordRecord& r : list.words) {
        covered.insert(field_text(r, "word"));
        if (const json::Value* d = r.find("derivatives"); d && d->is_array())
            for (const json::Value& v : d->items()) covered.insert(display_text(v));
    }
    QStringList problems;
    for (const QString& target : list.targets)
        if (!covered.contains(target)) problems << target + ": not covered";
    return problems;
}

// The plural label is （複） everywhere: no （複数で）, （複数形で）, （通例複数で）
// or （〜s）.
QStringList one_plural_label(const ListUnderTest& list) {
    static const QRegularExpression group("（[^）]*）");
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString meaning = field_text(r, "meaning");
        for (auto it = group.globalMatch(meaning); it.hasNext();) {
            const QString g = it.next().captured();
            if (g != QStringLiteral("（複）") && (g.contains(QStringLiteral("複数")) || g.endsWith(QStringLiteral("〜s）"))))
                problems << field_text(r, "word") + ": plural label " + g + ", not （複）";
        }
    }
    return problems;
}

// A verb's preposition stands in one form, with the wave dash and the
// particle: （with〜を）, （on〜に）; a phrase keeps its wave dash too
// （on behalf of〜）. Caught: （with）, （in）, （prior to）.
QStringList prepositions_in_one_form(const ListUnderTest& list) {
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString meaning = field_text(r, "meaning");
        for (auto it = kPrepositionGroup.globalMatch(meaning); it.hasNext();) {
            const auto m = it.next();
            if (!m.captured(2).contains(QStringLiteral("〜")))
                problems << field_text(r, "word") + ": preposition " + m.captured() + " without 〜";
        }
    }
    return problems;
}

// No example serves two headwords.
QStringList no_example_twice(const ListUnderTest& list) {
    QHash<QString, QStringList> by_example;
    for (const WordRecord& r : list.words) by_example[example_words(r).join(' ')] << field_text(r, "word");
    QStringList problems;
    for (auto it = by_example.cbegin(); it != by_example.cend(); ++it)
        if (it.value().size() > 1) problems << it.value().join(", ") + ": the same example: " + it.key();
    problems.sort();
    return problems;
}

// No two headwords share their meaning: the same senses, whatever their order
// or labels, leave a learner unable to tell the words apart.
QStringList no_meaning_twice(const ListUnderTest& list) {
    QHash<QString, QStringList> by_senses;
    for (const WordRecord& r : list.words) by_senses[senses(field_text(r, "meaning")).join("|")] << field_text(r, "word");
    QStringList problems;
    for (auto it = by_senses.cbegin(); it != by_senses.cend(); ++it)
        if (it.value().size() > 1) problems << it.value().join(", ") + ": the same meaning: " + it.key();
    problems.sort();
    return problems;
}

// Every line of the revealed answer, in the answer label's font, fits the
// default window with room to spare.
QStringList answer_lines_fit_the_window(const ListUnderTest& list) {
    const QFont font = quiz_font(kAnswerPointSize);
    // Measured in another font the widths mean nothing: the set-up installs
    // Liberation Sans (for "Arial") and Noto Sans CJK JP.
    if (QFontInfo(font).family() != QStringLiteral("Liberation Sans") ||
        !QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP")))
        return {QStringLiteral("the answer font resolves to %1; Liberation Sans and Noto Sans CJK JP are needed")
                    .arg(QFontInfo(font).family())};
    const QFontMetrics metrics(font);
    QStringList problems;
    for (const WordRecord& r : list.words)
        for (const QString& line : answer_text(r).split('\n')) {
            const int width = metrics.horizontalAdvance(line);
            if (width > kMaxAnswerLineWidth)
                problems << QStringLiteral("%1: %2 px: %3").arg(field_text(r, "word")).arg(width).arg(line);
        }
    return problems;
}

// One wave dash throughout: 〜 (U+301C), never ～ (U+FF5E) or ~.
QStringList one_wave_dash(const ListUnderTest& list) {
    QStringList problems;
    for (const WordRecord& r : list.words)
        for (const char* key : {"word", "meaning", "derivatives", "example"}) {
            const QString text = field_text(r, key);
            if (text.contains(QChar(0xFF5E)) || text.contains('~'))
                problems << field_text(r, "word") + ": " + key + " has a wave dash other than 〜: " + text;
        }
    return problems;
}

QStringList examples_have_varied_openings(const ListUnderTest& list) {
    QHash<QString, QStringList> by_opening;
    for (const WordRecord& r : list.words)
        by_opening[example_words(r).mid(0, 2).join(' ')] << field_text(r, "word");
    QStringList problems;
    for (auto it = by_opening.cbegin(); it != by_opening.cend(); ++it)
        if (it.value().size() > kMaxSharedOpening)
            problems << QStringLiteral("\"%1\" opens %2 examples: %3").arg(it.key()).arg(it.value().size()).arg(it.value().join(", "));
    return problems;
}

// A phrase of more than kPhraseWords words contains one of exactly that many,
// so checking those covers the longer ones.
QStringList examples_share_no_stock_phrase(const ListUnderTest& list) {
    QHash<QString, QStringList> by_phrase;
    for (const WordRecord& r : list.words) {
        const QStringList w = example_words(r);
        QSet<QString> phrases;
        for (qsizetype i = 0; i + kPhraseWords <= w.size(); ++i) phrases.insert(w.mid(i, kPhraseWords).join(' '));
        for (const QString& p : phrases) by_phrase[p] << field_text(r, "word");
    }
    QStringList problems;
    for (auto it = by_phrase.cbegin(); it != by_phrase.cend(); ++it)
        if (it.value().size() > kMaxSharedPhrase)
            problems << QStringLiteral("\"%1\" in %2 examples: %3").arg(it.key()).arg(it.value().size()).arg(it.value().join(", "));
    problems.sort();
    return problems;
}

// A loanword glossed by its katakana alone teaches nothing: a meaning needs
// a sense outside katakana (notes in parentheses aside), such as the sense
// or use the English word has and the loanword lacks.
QStringList no_katakana_only_meaning(const ListUnderTest& list) {
    static const QRegularExpression notes("（[^）]*）|[、；・\\s]");
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString meaning = field_text(r, "meaning");
        const QString core = QString(meaning).remove(notes);
        if (!core.isEmpty() && std::all_of(core.begin(), core.end(), is_katakana))
            problems << field_text(r, "word") + ": katakana only: " + meaning;
    }
    return problems;
}

// （複） reads "in the plural, the word means": a Japanese sense follows it
// (after any note in parentheses), never the plural form itself, which is
// written ［複数形 criteria］.
QStringList plural_label_before_a_sense(const ListUnderTest& list) {
    static const QRegularExpression label("（複）(?:（[^）]*）)*(.?)");
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString meaning = field_text(r, "meaning");
        for (auto it = label.globalMatch(meaning); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1).isEmpty() || !is_japanese(m.captured(1).at(0)))
                problems << field_text(r, "word") + ": （複） not followed by a Japanese sense: " + meaning;
        }
    }
    return problems;
}

// 〜 stands for the word the learner supplies, so in an English phrase it
// follows a preposition or particle; a phrase with the headword writes the
// headword out: （the former）, （real estate）, （and so forth）.
QStringList wave_dash_for_a_supplied_word(const ListUnderTest& list) {
    static const QRegularExpression phrase("（([A-Za-z][^〜（）]*)〜");
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString meaning = field_text(r, "meaning");
        for (auto it = phrase.globalMatch(meaning); it.hasNext();) {
            const auto m = it.next();
            const QString before = m.captured(1).trimmed().split(QRegularExpression("[ /]")).last();
            if (!kBeforeWaveDash.contains(before))
                problems << field_text(r, "word") + ": 〜 after \"" + before + "\" in " + m.captured() + "）";
        }
    }
    return problems;
}

QStringList derivatives_of_the_headwords_family(const ListUnderTest& list) {
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString word = field_text(r, "word");
        for (const QString& d : derivatives_of(r))
            if (kNotDerived.contains({word, d})) problems << word + ": " + d + " is not derived from " + word;
    }
    return problems;
}

// A headword in -ing whose derivatives list its verb is that verb's form: the
// verb is what the learner studies (bleed, not bleeding; dine, not dining),
// unless the -ing word is one of its own (kIngWordsOfTheirOwn).
QStringList headwords_are_the_studied_form(const ListUnderTest& list) {
    QStringList problems;
    for (const WordRecord& r : list.words) {
        const QString word = field_text(r, "word");
        if (!word.endsWith(QStringLiteral("ing")) || kIngWordsOfTheirOwn.contains(word)) continue;
        const QString stem = word.chopped(3);
        QStringList bases = {stem, stem + 'e'};
        if (stem.size() > 2 && stem.back() == stem.at(stem.size() - 2)) bases << stem.chopped(1);  // running: run
        const QStringList derivatives = derivatives_of(r);
        for (const QString& base : bases)
            if (base.size() > 1 && derivatives.contains(base))
                problems << word + ": an -ing form of " + base + ", which it lists: make " + base + " the headword";
    }
    return problems;
}

// The order's third signal needs the SemCor count of every headword, so that
// the order can be made again offline (order.mjs --offline).
QStringList has_committed_semcor_counts(const ListUnderTest& list) {
    QStringList problems;
    for (const WordRecord& r : list.words)
        if (!list.semcor.contains(field_text(r, "word"))) problems << field_text(r, "word") + ": no committed SemCor count";
    return problems;
}

// The exam words stand among the band's last words, not behind them all.
QStringList exam_words_not_at_the_end(const ListUnderTest& list) {
    if (list.exam_words.isEmpty()) return {QStringLiteral("no exam words")};
    const QSet<QString> exam(list.exam_words.begin(), list.exam_words.end());
    const auto n = static_cast<qsizetype>(list.words.size());
    const qsizetype tail = std::max<qsizetype>(1, static_cast<qsizetype>(std::ceil(n * kExamFreeTail)));
    QStringList problems;
    for (qsizetype i = n - tail; i < n; ++i)
        if (exam.contains(field_text(list.words[i], "word")))
            problems << QStringLiteral("%1, an exam word, is record %2 of %3").arg(field_text(list.words[i], "word")).arg(i + 1).arg(n);
    return problems;
}

QStringList holds_the_core_words(const ListUnderTest& list) {
    QSet<QString> headwords;
    for (const WordRecord& r : list.words) headwords.insert(field_text(r, "word"));
    QStringList problems;
    for (const QString& core : kCoreWords)
        if (!headwords.contains(core)) problems << core + ": missing";
    return problems;
}

using Check = QStringList (*)(const ListUnderTest&);

struct NamedCheck {
    const char* name;
    Check check;
    const char* broken_fixture_fault;  // what the check must report in the broken fixture
};

const NamedCheck kChecks[] = {
    {"ranks 1..N in file order", ranks_follow_file_order, "record 2 has rank 20"},
    {"five fields with their types", records_have_five_typed_fields, "carry: a field of the wrong type"},
    {"unique lower-case headwords", headwords_are_unique_lower_case_words, "Offer: not a lower-case word"},
    {"Japanese meanings", meanings_are_japanese, "dance: to dance"},
    {"examples use the word", examples_are_plain_sentences_using_the_word, "enjoy: does not use the word"},
    {"derivatives in the dictionary", derivatives_are_known_english_words, "fly: unknown derivative flyz"},
    {"no long alphabetical run", no_long_alphabetical_run, "13 headwords in alphabetical order, records 1-13"},
    {"study order follows frequency", follows_frequency, "Spearman correlation with frequency -"},
    {"study order follows the blended score", follows_the_blended_score, "Spearman correlation with the blended score -"},
    {"target words covered", covers_the_target_words, "zebra: not covered"},
    {"one plural label", one_plural_label, "sale: plural label （複数で）"},
    {"prepositions in one form", prepositions_in_one_form, "rely: preposition （on） without 〜"},
    {"no example twice", no_example_twice, "walk, swim: the same example"},
    {"no meaning twice", no_meaning_twice, "talk, speak: the same meaning"},
    {"answer lines fit the window", answer_lines_fit_the_window, "give: 694 px"},
    {"one wave dash", one_wave_dash, "help: meaning has a wave dash"},
    {"varied example openings", examples_have_varied_openings, "\"every morning\" opens 16 examples"},
    {"no stock phrase", examples_share_no_stock_phrase, "\"in the school garden\" in 3 examples: invite, jump, keep"},
    {"core words present", holds_the_core_words, "suffer: missing"},
    {"no katakana-only meaning", no_katakana_only_meaning, "beer: katakana only"},
    {"a sense after the plural label", plural_label_before_a_sense, "mouse: （複） not followed by a Japanese sense"},
    {"〜 for a supplied word", wave_dash_for_a_supplied_word, "former: 〜 after \"the\""},
    {"derivatives of the headword's family", derivatives_of_the_headwords_family, "single: singular is not derived"},
    {"headwords in the studied form", headwords_are_the_studied_form, "bleeding: an -ing form of bleed"},
    {"SemCor counts committed", has_committed_semcor_counts, "rely: no committed SemCor count"},
    {"exam words not at the end", exam_words_not_at_the_end, "bleeding, an exam word, is record 27 of 27"},
};

}  // namespace

class TestWordList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bundledListHoldsAtLeastThreeThousandRecords();
    void checks_data();
    void checks();

private:
    QHash<QString, ListUnderTest> lists_;  // by the list's path
};

void TestWordList::initTestCase() {
    struct Files {
        QString list, counts, ranks, targets, semcor, exam_words;
    };
    const QList<Files> files = {
        {QStringLiteral(KELVARIN_WORD_LIST), QStringLiteral(KELVARIN_WORD_FREQUENCIES), QStringLiteral(KELVARIN_WORD_RANKS),
         QStringLiteral(KELVARIN_WORD_TARGETS), QStringLiteral(KELVARIN_WORD_SEMCOR), QStringLiteral(KELVARIN_WORD_EXAM_WORDS)},
        {QFINDTESTDATA("fixtures/broken_word_list.json"), QFINDTESTDATA("fixtures/broken_word_list_frequencies.tsv"),
         QFINDTESTDATA("fixtures/broken_word_list_ranks.tsv"), QFINDTESTDATA("fixtures/broken_word_list_targets.txt"),
         QFINDTESTDATA("fixtures/broken_word_list_semcor.tsv"), QFINDTESTDATA("fixtures/broken_word_list_exam_words.txt")}};
    for (const Files& f : files) {
        const QByteArray text = read_bytes(f.list);
        QVERIFY2(!text.isEmpty(), qPrintable(f.list));
        const json::Value list = json::parse(text.toStdString());
        QVERIFY2(list.is_array(), qPrintable(f.list));
        ListUnderTest& l = lists_[f.list];
        l.words = list.items();
        l.counts = read_counts(f.counts);
        QVERIFY2(!l.counts.isEmpty(), qPrintable(f.counts));
        l.blend = read_blend(f.ranks);
        QVERIFY2(!l.blend.isEmpty(), qPrintable(f.ranks));
        l.targets = read_words(f.targets);
        QVERIFY2(!l.targets.isEmpty(), qPrintable(f.targets));
        l.semcor = read_counts(f.semcor);
        QVERIFY2(!l.semcor.isEmpty(), qPrintable(f.semcor));
        for (const QString& w : read_words(f.exam_words))
            if (!w.startsWith('#')) l.exam_words << w;
        QVERIFY2(!l.exam_words.isEmpty(), qPrintable(f.exam_words));
    }
}

void TestWordList::bundledListHoldsAtLeastThreeThousandRecords() {
    const auto size = lists_.value(QStringLiteral(KELVARIN_WORD_LIST)).words.size();
    QVERIFY2(size >= 3000, qPrintable(QString::number(size)));
}

void TestWordList::checks_data() {
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("fault");  // empty: the list must pass
    for (int i = 0; i < static_cast<int>(std::size(kChecks)); ++i) {
        QTest::addRow("%s: bundled list", kChecks[i].name) << i << QStringLiteral(KELVARIN_WORD_LIST) << QString();
        QTest::addRow("%s: broken fixture", kChecks[i].name)
            << i << QFINDTESTDATA("fixtures/broken_word_list.json") << QString::fromUtf8(kChecks[i].broken_fixture_fault);
    }
}

void TestWordList::checks() {
    QFETCH(int, check);
    QFETCH(QString, list);
    QFETCH(QString, fault);
    QVERIFY(lists_.contains(list));
    const QStringList problems = kChecks[check].check(lists_[list]);
    const QString found = QStringLiteral("%1 problem(s)\n  ").arg(problems.size()) + problems.mid(0, 30).join("\n  ");
    if (fault.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(found));
    } else {
        QVERIFY2(std::any_of(problems.begin(), problems.end(), [&](const QString& p) { return p.startsWith(fault); }),
                 qPrintable("expected a problem starting \"" + fault + "\", found " + found));
    }
}

QTEST_MAIN(TestWordList)
#include "test_word_list.moc"
