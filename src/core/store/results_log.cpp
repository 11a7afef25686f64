#include "core/store/results_log.h"

#include "core/files/disk.h"
#include "core/json/json_walk.h"
#include "core/process/stop_signals.h"
#include "core/json/json_writer.h"
#include "core/store/rollback_record.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvarin {

using namespace json::detail;

namespace {

// One member of the log as a tree (a key read twice keeps its last value).
json::Value parse_member(od::parser& parser, const ArrayMember& member) {
    // The member sits one level down, inside the array.
    return parse_with(parser, member.text.data(), member.text.size(), member.readable, LOG_MAX_DEPTH - 1);
}

FileError unreadable(const std::string& path, const json::ParseError& e) {
    return FileError(FileError::Op::Read, path, e.what());
}

// The gaps of the log layout: before the first member, before the others,
// and the closings of an array with members and of an empty one.
constexpr std::string_view kFirstGap = "[\n  ", kNextGap = ",\n  ", kClosing = "\n]", kEmpty = "[]";

// The member as the writer lays it out at the array's level: "{...}" with
// the deeper lines indented two spaces more.
std::string layout_of_member(const json::Value& value) {
    json::LayoutWriter writer;
    writer.begin_array();
    writer.write(value);
    return writer.text().substr(kFirstGap.size());
}

// One run of the readers over the whole log: started over at its start,
// told at its end whether it read everything.
class ReadersRun {
public:
    explicit ReadersRun(const AnswerReaders& readers) : readers_(readers) {
        for (AnswerReader* reader : readers_) reader->start_over();
    }
    ~ReadersRun() {
        if (!done_)
            for (AnswerReader* reader : readers_) reader->given_up();
    }
    ReadersRun(const ReadersRun&) = delete;
    ReadersRun& operator=(const ReadersRun&) = delete;

    void add(const EntryFacts& facts, std::string_view entry_text) {
        ++entries_;
        const Answer answer{facts, entry_text};
        for (AnswerReader* reader : readers_) reader->add(answer);
    }
    std::size_t entries() const { return entries_; }
    void finish() {
        done_ = true;
        for (AnswerReader* reader : readers_) reader->caught_up();
    }

private:
    const AnswerReaders& readers_;
    std::size_t entries_ = 0;
    bool done_ = false;
};

// The whole log written again beside the old one, with `entry` at its end,
// every entry handed to `readers` on the way. An old last entry equal to
// `replaced` gives way to `entry`: an answer saved again after its save could
// not be confirmed is there once (durability rule 8).
LogState rewrite_with(const std::string& path, const json::Value& entry, const AnswerReaders& readers,
                      std::size_t block, const json::Value* replaced = nullptr) {
    LogState state;
    state.in_layout = true;
    ReadersRun run(readers);
    AtomicFile file(path);
    json::LayoutWriter writer([&file](std::string_view text) { file.write(text); });
    writer.begin_array();
    // When an entry may be replaced, each old one goes out once the next is
    // read, so the last can still be left out.
    std::optional<json::Value> held;
    std::string held_text;
    const auto flush = [&] {
        if (!held) return;
        writer.write(*held);
        run.add(facts_of(*held), held_text);
        held.reset();
    };
    // Anything wrong with the old log stops the append before the rename, so
    // a log that cannot be read is never replaced (durability rule 6).
    if (path_exists(path)) {
        od::parser parser;
        try {
            for_each_array_member(path, [&](const ArrayMember& member) {
                json::Value value = parse_member(parser, member);
                if (!replaced) {  // nothing to leave out: straight through
                    writer.write(value);
                    run.add(facts_of(value), member.text);
                    return;
                }
                flush();
                held = std::move(value);
                held_text.assign(member.text);
            }, block);
        } catch (const json::ParseError& e) {
            throw unreadable(path, e);
        }
    }
    // Compared as the writer lays them out, as it wrote the pending one.
    if (!(replaced && held && layout_of_member(*held) == layout_of_member(*replaced))) flush();
    writer.write(entry);
    run.add(facts_of(entry), layout_of_member(entry));
    writer.end_container();
    writer.finish();
    run.finish();
    state.entries = run.entries();
    state.identity = LogIdentity::of(absolute_path(path), file.commit());
    return state;
}

}  // namespace

LogIdentity LogIdentity::of(std::string absolute_path, const struct stat& st) {
    LogIdentity id;
    id.absolute_path = std::move(absolute_path);
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return id;
}

LogIdentity LogIdentity::now(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return of(kelvarin::absolute_path(path), st);
    const bool there = errno != ENOENT;
    LogIdentity id;
    id.absolute_path = kelvarin::absolute_path(path);
    id.exists = there;  // there, but not to be looked at: never the same as a scan
    return id;
}

LogState scan_results_log(const std::string& path, const AnswerReaders& readers, std::size_t block,
                          const std::atomic<bool>* stop) {
    LogState state;
    state.identity.absolute_path = absolute_path(path);
    ReadersRun run(readers);
    try {
        if (!path_exists(path)) {
            run.finish();
            return state;
        }
        state.identity.exists = true;
        od::parser parser;
        bool in_layout = true;
        const auto expected_gap = [&]() { return run.entries() == 0 ? kFirstGap : kNextGap; };
        const auto check_stop = [&]() {
            if (stop && stop->load(std::memory_order_relaxed)) throw FileError(FileError::Op::Read, path, "中断しました");
        };
        // The log as the program writes it is read in one pass; anything else
        // goes through the parser and, while the layout still holds, through
        // the writer for comparison.
        const MemberReader in_layout_reader = [&](const ArrayGap& gap, const char* begin, const char* end) {
            if (!in_layout || !gap.is(expected_gap())) return std::size_t{0};
            check_stop();
            EntryFacts facts;
            const std::size_t length = read_layout_member(begin, end, facts);
            if (length != 0 && length != MEMBER_NEEDS_MORE) run.add(facts, std::string_view(begin, length));
            return length;
        };
        const ArrayScan scan = for_each_array_member(
            path,
            [&](const ArrayMember& member) {
                check_stop();
                in_layout = in_layout && member.gap.is(expected_gap());
                const json::Value entry = parse_member(parser, member);
                in_layout = in_layout && layout_of_member(entry) == member.text;
                run.add(facts_of(entry), member.text);
            },
            block, in_layout_reader);
        run.finish();
        state.entries = run.entries();
        state.identity = LogIdentity::of(state.identity.absolute_path, scan.at_open);
        in_layout = in_layout && scan.closing.is(scan.members == 0 ? kEmpty : kClosing);
        // A file that changed while it was read is no base for writing in place.
        state.in_layout = in_layout && !scan.changed_while_read();
    } catch (const json::ParseError& e) {
        state.unusable = unreadable(path, e);
    } catch (const FileError& e) {
        state.unusable = e;
    }
    return state;
}

ResultsLog::ResultsLog(std::string path, AnswerReaders readers, std::size_t block)
    : path_(std::move(path)), readers_(std::move(readers)), block_(block) {}

ResultsLog::~ResultsLog() {
    stop_ = true;
    settle();
}

void ResultsLog::start_scan() {
    settle();
    pending_ = std::async(std::launch::async, [this] {
        // Background work: the window being built comes first.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        return restore_and_scan(readers_, &stop_);
    });
}

LogState ResultsLog::restore_and_scan(const AnswerReaders& readers, const std::atomic<bool>* stop) const {
    try {
        if (restore_from_rollback(path_) == RollbackOutcome::Unmatched) {
            // A record that does not fit the log: left by a crash in a folder
            // since copied or restored from a backup, or damaged. A log that
            // reads whole in the writer's layout needs nothing from it
            // (durability rule 5).
            LogState state = scan_results_log(path_, readers, block_, stop);
            if (!state.identity.exists || (!state.unusable && state.in_layout)) {
                const std::string aside = set_aside_rollback_record(path_);
                qWarning().noquote() << QString::fromStdString(rollback_path(path_)) +
                                            QStringLiteral(" は結果ファイルに合わない古い記録のため、") +
                                            QString::fromStdString(aside) + QStringLiteral(" に移しました。");
                return state;
            }
            throw FileError(FileError::Op::Read, rollback_path(path_),
                            "書きかけの追記の記録が結果ファイルと合いません。結果ファイルには手を付けていません。"
                            "この記録ファイルを別の場所へ移してから、もう一度お試しください");
        }
    } catch (const FileError& e) {
        LogState unusable;
        unusable.unusable = e;
        unusable.identity.absolute_path = absolute_path(path_);
        return unusable;
    }
    return scan_results_log(path_, readers, block_, stop);
}

bool ResultsLog::scanning() const {
    return pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void ResultsLog::settle() {
    if (!pending_.valid()) return;
    if (pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // Nothing is written while the scan runs (an undo it does is safe to
        // cut short, durability rule 4): a stop signal ends the program at
        // once instead of after a long scan (durability rule 9).
        const EndAtOnceOnStop only_waiting;
        pending_.wait();
    }
    state_ = pending_.get();
}

const LogState& ResultsLog::state() {
    settle();
    if (!state_ || path_exists(rollback_path(path_)) || !(state_->identity == LogIdentity::now(path_)))
        state_ = restore_and_scan(readers_);
    return *state_;
}

void ResultsLog::catch_up() {
    const LogState& s = state();
    if (s.unusable) throw *s.unusable;
}

void ResultsLog::scan_for(AnswerReader& reader) {
    settle();
    const LogState once = restore_and_scan({&reader});
    if (once.unusable) throw *once.unusable;
}

AppendKind ResultsLog::append(const json::Value& entry) {
    settle();
    // A record of an interrupted append comes first: the file is put back,
    // or a record that does not fit it is set aside, or nothing is written
    // (durability rule 4).
    if (path_exists(rollback_path(path_))) {
        state_ = restore_and_scan(readers_);
        // A record still there could not be applied: nothing is written over it.
        if (state_->unusable && path_exists(rollback_path(path_))) {
            const FileError error = *state_->unusable;
            state_.reset();
            throw error;
        }
    }
    // While an answer is pending, only a whole rewrite confirms it.
    try {
        if (!pending_answer_ && append_in_place(entry)) return AppendKind::InPlace;
    } catch (const NotDurableError&) {
        // The entry is in the file, its record's removal unconfirmed.
        state_.reset();
        pending_answer_ = entry;
        throw;
    }
    rewrite(entry, false);
    return AppendKind::Rewrite;
}

void ResultsLog::finish_pending(std::optional<bool> correct) {
    if (!pending_answer_) return;
    settle();
    json::Value entry = *pending_answer_;
    if (correct) entry.set("correct", json::Value::boolean(*correct));
    rewrite(entry, true);
}

void ResultsLog::rewrite(const json::Value& entry, bool replace_pending) {
    state_.reset();
    try {
        state_ = rewrite_with(path_, entry, readers_, block_, replace_pending && pending_answer_ ? &*pending_answer_ : nullptr);
        pending_answer_.reset();
    } catch (const NotDurableError&) {
        // The file holds the entry now; the next save of it replaces it.
        pending_answer_ = entry;
        throw;
    }
}

bool ResultsLog::append_in_place(const json::Value& entry) {
    if (!state_ || state_->unusable || !state_->in_layout || !state_->identity.exists) return false;
    // Never through a link, and only the very file that was read (durability
    // rule 6); a new descriptor for every attempt (rule 8).
    FdGuard log{disk().open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (log.fd < 0) return false;
    struct stat st {};
    if (::fstat(log.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!(LogIdentity::of(absolute_path(path_), st) == state_->identity)) return false;

    // The file ends "\n]" (or is "[]"): those bytes give way to the entry and
    // a new closing, exactly as a whole rewrite would lay them out.
    json::LayoutWriter writer;
    writer.begin_array();
    writer.write(entry);
    const std::string_view member = std::string_view(writer.text()).substr(1);  // "\n  {...}"
    const bool empty = state_->entries == 0;
    const std::uint64_t offset = static_cast<std::uint64_t>(st.st_size) - (empty ? 1 : 2);
    std::string bytes = empty ? "" : ",";
    bytes.append(member).append("\n]");
    const struct stat after = overwrite_end_guarded(log.fd, path_, st, offset, bytes);
    ++state_->entries;
    const Answer answer{facts_of(entry), member.substr(kFirstGap.size() - 1)};
    for (AnswerReader* reader : readers_) reader->add(answer);
    state_->identity = LogIdentity::of(state_->identity.absolute_path, after);
    return true;
}

}  // namespace kelvarin
