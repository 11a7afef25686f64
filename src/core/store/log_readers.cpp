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

ProgramLog::ProgramLog(std::string path, std::size_t block)
    // The memory states' worker takes about one read block's worth of
    // answers at a time (a member of a real log is a few hundred bytes).
    : memory_(std::max<std::size_t>(1, block / 128)),
      readers_{&tally_, &mistakes_, &memory_},
      log_(std::move(path), readers_, block) {}

}  // namespace kelvarin
