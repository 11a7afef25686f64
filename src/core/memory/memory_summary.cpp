#include "core/memory/memory_summary.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_set>

namespace kelvarin {
namespace {

// First-answer accuracy along the list, as a logistic curve over the
// logarithm of the place in the list (the list is ordered by frequency, and
// words grow rarer, and harder, about as the logarithm of their rank):
// logit p = a + b z. Few answers, or all of them right, leave the curve
// loose, so its coefficients are not taken at their best fit alone: the
// estimate averages over a grid of them, each weighted by how well it
// explains the learner's first answers (times a weak normal prior), and the
// interval comes from that whole mixture.
constexpr double kPriorVariance = 4.0;
constexpr int kGrid = 41;
// The grid spans six standard deviations of the best fit's curvature each
// way (wide when the answers say little, fine when they say much), within
// a box no real learner leaves.
constexpr double kLowA = -8, kHighA = 8, kLowB = -4, kHighB = 2, kSpan = 6;
constexpr int kBins = 160;  // places grouped by z, so the grid costs little

// log(place + 1), moved so the list's middle (in that scale) is 0.
double scaled_place(std::size_t place, std::size_t list_size) {
    const double end = std::log(static_cast<double>(std::max<std::size_t>(list_size, 1)));
    return std::log(static_cast<double>(place) + 1.0) - end / 2;
}

// Places grouped into bins of z: their count (and, for the answered, how
// many first answers were right) at the bin's mean z.
struct Bins {
    std::vector<double> z, count, right;
};

Bins bin(const std::vector<std::pair<double, bool>>& points, double low, double high) {
    Bins out;
    std::vector<double> zsum(kBins, 0), n(kBins, 0), r(kBins, 0);
    const double width = std::max(high - low, 1e-9) / kBins;
    for (const auto& [z, right] : points) {
        const int i = std::clamp(static_cast<int>((z - low) / width), 0, kBins - 1);
        zsum[i] += z;
        n[i] += 1;
        r[i] += right ? 1 : 0;
    }
    for (int i = 0; i < kBins; ++i) {
        if (n[i] == 0) continue;
        out.z.push_back(zsum[i] / n[i]);
        out.count.push_back(n[i]);
        out.right.push_back(r[i]);
    }
    return out;
}

double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The best fit (the prior's peak times the likelihood) by Newton's method,
// and the standard deviations its curvature gives.
struct BestFit {
    double a = 0, b = 0, sd_a = 1, sd_b = 1;
};

BestFit best_fit(const Bins& seen) {
    BestFit fit;
    double haa = 0, hab = 0, hbb = 0;
    for (int iteration = 0; iteration < 60; ++iteration) {
        double ga = -fit.a / kPriorVariance, gb = -fit.b / kPriorVariance;
        haa = 1 / kPriorVariance, hab = 0, hbb = 1 / kPriorVariance;
        for (std::size_t k = 0; k < seen.z.size(); ++k) {
            const double p = logistic(fit.a + fit.b * seen.z[k]);
            const double residual = seen.right[k] - seen.count[k] * p, w = seen.count[k] * p * (1 - p);
            ga += residual;
            gb += residual * seen.z[k];
            haa += w;
            hab += w * seen.z[k];
            hbb += w * seen.z[k] * seen.z[k];
        }
        const double det = haa * hbb - hab * hab;
        const double da = (hbb * ga - hab * gb) / det, db = (haa * gb - hab * ga) / det;
        fit.a += da;
        fit.b += db;
        if (std::abs(da) + std::abs(db) < 1e-9) break;
    }
    const double det = haa * hbb - hab * hab;
    fit.sd_a = std::sqrt(hbb / det);
    fit.sd_b = std::sqrt(haa / det);
    return fit;
}
double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

}  // namespace

std::optional<VocabularyEstimate> estimate_vocabulary(const std::vector<std::size_t>& places,
                                                      const std::vector<bool>& first_right, std::size_t list_size,
                                                      double known, double known_variance) {
    // Fewer first answers say too little of the curve for the interval to
    // hold what it claims.
    if (places.size() < VocabularyEstimate::MIN_ANSWERED) return std::nullopt;
    std::vector<bool> is_answered(list_size, false);
    std::vector<std::pair<double, bool>> answered, open;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i] < list_size) is_answered[places[i]] = true;
        answered.emplace_back(scaled_place(places[i], list_size), first_right[i]);
    }
    for (std::size_t place = 0; place < list_size; ++place)
        if (!is_answered[place]) open.emplace_back(scaled_place(place, list_size), false);
    const double low_z = scaled_place(0, list_size), high_z = scaled_place(list_size, list_size);
    const Bins seen = bin(answered, low_z, high_z), unseen = bin(open, low_z, high_z);

    // Each grid point: its weight, and the count of unanswered words known
    // under it (a mean and a variance).
    struct Component {
        double log_weight, mean, variance;
    };
    std::vector<Component> grid;
    grid.reserve(kGrid * kGrid);
    double best = -1e300;
    const BestFit fit = best_fit(seen);
    const double low_a = std::max(kLowA, fit.a - kSpan * fit.sd_a), high_a = std::min(kHighA, fit.a + kSpan * fit.sd_a);
    const double low_b = std::max(kLowB, fit.b - kSpan * fit.sd_b), high_b = std::min(kHighB, fit.b + kSpan * fit.sd_b);
    for (int i = 0; i < kGrid; ++i) {
        const double a = low_a + (high_a - low_a) * i / (kGrid - 1);
        for (int j = 0; j < kGrid; ++j) {
            const double b = low_b + (high_b - low_b) * j / (kGrid - 1);
            double log_weight = -(a * a + b * b) / (2 * kPriorVariance);
            for (std::size_t k = 0; k < seen.z.size(); ++k) {
                const double x = a + b * seen.z[k];
                // log p = -log(1 + e^-x), log(1 - p) = -log(1 + e^x)
                log_weight -= seen.right[k] * std::log1p(std::exp(-x)) +
                              (seen.count[k] - seen.right[k]) * std::log1p(std::exp(x));
            }
            double mean = 0, variance = 0;
            for (std::size_t k = 0; k < unseen.z.size(); ++k) {
                const double p = logistic(a + b * unseen.z[k]);
                mean += unseen.count[k] * p;
                variance += unseen.count[k] * p * (1 - p);
            }
            grid.push_back({log_weight, mean, variance});
            best = std::max(best, log_weight);
        }
    }
    double total = 0, mean = 0;
    std::vector<double> weights(grid.size());
    for (std::size_t g = 0; g < grid.size(); ++g) total += weights[g] = std::exp(grid[g].log_weight - best);
    for (std::size_t g = 0; g < grid.size(); ++g) mean += (weights[g] /= total) * grid[g].mean;

    // The mixture's quantiles: each component a normal around its mean,
    // widened by the answered words' own spread.
    const auto below = [&](double x) {
        double cdf = 0;
        for (std::size_t g = 0; g < grid.size(); ++g) {
            if (weights[g] < 1e-12) continue;
            const double sd = std::sqrt(grid[g].variance + known_variance + 1e-9);
            cdf += weights[g] * normal_cdf((x - known - grid[g].mean) / sd);
        }
        return cdf;
    };
    const double most = static_cast<double>(places.size() + open.size());
    const auto quantile = [&](double q) {
        double lo = 0, hi = most;
        for (int step = 0; step < 50; ++step) {
            const double mid = (lo + hi) / 2;
            (below(mid) < q ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    };
    VocabularyEstimate e;
    e.words = known + mean;
    const double tail = (1 - VocabularyEstimate::CHANCE) / 2;
    e.low = std::min(quantile(tail), e.words);
    e.high = std::max(quantile(1 - tail), e.words);
    return e;
}

MemorySummary summarize_memory(const MemoryStates& memory, const WordList& list, LocalDay today) {
    MemorySummary s;
    std::unordered_set<std::string> seen;
    std::vector<std::size_t> places;
    std::vector<bool> first_right;
    double recall_sum = 0, recall_spread = 0;
    for (const WordRecord& record : list) {
        const json::Value* word = record.find("word");
        if (!word || !word->is_string() || !seen.insert(word->text()).second) continue;
        const std::size_t place = s.list_words++;
        const WordMemory* m = memory.find(word->text());
        if (!m) {
            ++s.never_answered;
            continue;
        }
        ++s.answered;
        const double recall = m->recall_on(today, memory.parameters());
        recall_sum += recall;
        recall_spread += recall * (1 - recall);
        places.push_back(place);
        first_right.push_back(m->first_right);
        if (recall >= WELL_RECALLED) ++s.recalled_well;
        if (recall >= WELL_RECALLED && m->state.stability >= WELL_LEARNT_DAYS) ++s.learnt_well;
        else ++s.learning;
        const LocalDay due = m->due_day(memory.parameters());
        if (due <= today) {
            ++s.due_today;
        } else {
            if (static_cast<std::size_t>(due - today) <= DAYS_AHEAD) ++s.due_ahead[static_cast<std::size_t>(due - today - 1)];
            if (!s.next_due_day || due < *s.next_due_day) {
                s.next_due_day = due;
                s.next_due_words = 0;
            }
            if (due == *s.next_due_day) ++s.next_due_words;
        }
    }
    s.recalled_today = std::llround(recall_sum);
    s.estimate = estimate_vocabulary(places, first_right, s.list_words, recall_sum, recall_spread);
    return s;
}

StudyStreak study_streak(const std::vector<DayStats>& days, LocalDay today) {
    StudyStreak streak;
    std::set<LocalDay> studied;
    for (const DayStats& d : days) {
        const std::optional<LocalDay> day = local_day_of(d.date);
        if (!day || d.total <= 0) continue;
        studied.insert(*day);
        if (*day == today) streak.answers_today += d.total;
    }
    int run = 0;
    LocalDay previous = 0;
    for (LocalDay day : studied) {
        run = (run > 0 && day == previous + 1) ? run + 1 : 1;
        streak.longest = std::max(streak.longest, run);
        previous = day;
    }
    // The current run ends today, or yesterday when today has none yet.
    LocalDay end = studied.count(today) ? today : today - 1;
    while (studied.count(end)) {
        ++streak.current;
        --end;
    }
    return streak;
}

}  // namespace kelvarin
