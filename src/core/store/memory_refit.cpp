/*
 * Runs one fit at a time on a worker thread and passes the result back through `outcome_`. start()
 * gives the worker its own copy of the states; the worker chooses, refolds if it adopted a fit,
 * writes the file and only then publishes. take() empties `outcome_`, joins the thread and clears
 * `started_`, and until that happens another start() does nothing.
 */
#include "core/store/memory_refit.h"

#include "core/memory/fit/held_out.h"

#include <QDebug>

#include <array>
#include <exception>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvarin {
namespace {

std::function<void()>& fit_observer() {
    static std::function<void()> observer;
    return observer;
}

}  // namespace

void MemoryRefit::set_fit_observer(std::function<void()> observer) { fit_observer() = std::move(observer); }

void MemoryRefit::start(const MemoryStates& states, std::size_t entries, std::uint64_t generation) {
    if (started_) return;
    started_ = true;
    // `source` lives in the closure and the references below point into it, so the caller may
    // change its own states meanwhile.
    worker_ = std::thread([this, source = states, entries, generation] {
        const FsrsParameters& in_use = source.parameters();
        const std::vector<FitAnswer>& answers = source.answers();
        // Background work: the window and the marks come first.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        if (fit_observer()) fit_observer()();
        // Complete before the fit begins: if the fit throws, this is what take() returns, with
        // nothing adopted and nothing folded.
        RefitOutcome outcome{{in_use, false, entries, 0}, false, MemoryStates(in_use), 0, generation};
        try {
            const std::array<FsrsParameters, 2> starts = {FsrsParameters::fsrs5_defaults(),
                                                          FsrsParameters::fsrs6_defaults()};
            HeldOutOptions options;
            options.fit.stop = &stop_;
            const HeldOutChoice choice = choose_parameters(FitHistory(answers), in_use, starts, options);
            outcome.record = {choice.parameters, choice.adopted, entries,
                              choice.adopted ? choice.fitted_loss : choice.in_use_loss};
            outcome.adopted = choice.adopted;
            if (outcome.adopted) {
                outcome.states = MemoryStates(choice.parameters);
                outcome.states.add_from(source, answers);
                outcome.folded = answers.size();
            }
            // Written before the outcome is published; the result is ignored, so a failed write
            // still hands the parameters over.
            write_parameters_file(file_, outcome.record);
        } catch (const FitStopped&) {
            return;  // the program ends
        } catch (const std::exception& e) {
            // Out of memory, say: the parameters in use stay, and the next start tries again.
            outcome.adopted = false;
            qWarning().noquote() << "記憶モデルのパラメーターを選び直せませんでした:" << e.what();
        }
        const std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
    });
}

std::optional<RefitOutcome> MemoryRefit::take() {
    std::optional<RefitOutcome> taken;
    {
        const std::lock_guard lock(mutex_);
        taken.swap(outcome_);
    }
    if (taken) {
        // Joined outside the lock, and before `started_` is cleared: assigning a new thread over a
        // joinable one would terminate the program.
        wait();  // done already: it has handed its outcome over
        started_ = false;
    }
    return taken;
}

void MemoryRefit::wait() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace kelvarin
