#include "core/store/log_readers.h"

#include <algorithm>

namespace kelvarin {

std::vector<DayStats> daily_stats(ResultsLog& log, const DailyTallyReader& tally) {
    log.catch_up();
    if (tally.problem()) throw FileError(FileError::Op::Read, log.path(), *tally.problem());
    return tally.tally().days();
}

WordList recent_mistakes(ResultsLog& log, const MistakesReader& mistakes, std::size_t limit) {
    if (limit > mistakes.capacity()) {
        MistakesReader wide(limit);
        log.scan_for(wide);
        return wide.newest_records(limit);
    }
    log.catch_up();
    return mistakes.newest_records(limit);
}

const MemoryStates& memory_states(ResultsLog& log, const MemoryReader& memory) {
    log.catch_up();
    return memory.states();
}

namespace {

std::optional<ParametersRecord> read_parameters(const std::string& file) {
    if (file.empty()) return std::nullopt;
    return read_parameters_file(file);
}

}  // namespace

ProgramLog::ProgramLog(std::string path, std::size_t block, std::string parameters_file)
    : parameters_file_(std::move(parameters_file)),
      parameters_(read_parameters(parameters_file_)),
      // The memory states' worker takes about one read block's worth of
      // answers at a time (a member of a real log is a few hundred bytes).
      memory_(std::max<std::size_t>(1, block / 128),
              parameters_ ? parameters_->parameters : FsrsParameters::fsrs5_defaults()),
      refit_(parameters_file_),
      readers_{&tally_, &mistakes_, &memory_},
      log_(std::move(path), readers_, block) {}

const MemoryStates& ProgramLog::memory_states() {
    log_.catch_up();
    take_refit();
    return memory_.states();
}

void ProgramLog::start_refit() {
    log_.catch_up();
    const std::size_t entries = log_.state().entries;
    if (parameters_file_.empty() || refit_.busy() || !refit_due(parameters_, entries)) return;
    refit_.start(memory_.states(), entries, memory_.generation());
}

void ProgramLog::take_refit() {
    std::optional<RefitOutcome> outcome = refit_.take();
    if (!outcome) return;
    parameters_ = outcome->record;
    if (!outcome->adopted) return;
    const MemoryStates& now = memory_.states();
    if (outcome->generation != memory_.generation() || outcome->folded > now.answers().size()) {
        // The log was read again since the refit's copy: all of it folded anew.
        outcome->states = MemoryStates(outcome->record.parameters);
        outcome->folded = 0;
    }
    // The answers appended since the copy.
    outcome->states.add_from(now, std::span(now.answers()).subspan(outcome->folded));
    memory_.adopt(outcome->record.parameters, std::move(outcome->states));
}

}  // namespace kelvarin
