#pragma once
// The walk behind log_loss.h, for any scalar: each word's answers folded
// by FSRS's formulas, each scored answer handed to `score(recall, entry)`.
// Internal to the fit.

#include "core/memory/fit/fit_history.h"
#include "core/memory/fsrs_formulas.h"

namespace kelvarin::fit_walk {

inline Grade grade_of(bool right) { return right ? Grade::Good : Grade::Again; }

template <class T, class P, class Score>
void walk(const FitHistory& history, const P& p, AnswerRange scored, Score&& score) {
    namespace f = fsrs_formulas;
    for (std::size_t w = 0; w < history.words(); ++w) {
        const std::span<const FitHistory::Entry> answers = history.word(w);
        if (answers.front().place >= scored.end) continue;
        f::State<T> state = f::first_answer<T>(grade_of(answers.front().right), p);
        for (std::size_t i = 1; i < answers.size(); ++i) {
            const FitHistory::Entry& a = answers[i];
            if (a.place >= scored.end) break;
            const Grade grade = grade_of(a.right);
            if (a.elapsed > 0) {
                const T recall = f::retrievability<T>(static_cast<double>(a.elapsed), state.stability, p);
                if (a.place >= scored.begin) score(recall, a);
                state = f::next_answer<T>(state, a.elapsed, recall, grade, p);
            } else {
                state = f::next_answer<T>(state, a.elapsed, T(1.0), grade, p);
            }
        }
    }
}

}  // namespace kelvarin::fit_walk
