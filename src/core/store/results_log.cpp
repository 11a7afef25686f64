#include "core/store/results_log.h"

#include "core/json/json_walk.h"
#include "core/json/json_writer.h"
#include "core/memory/due_words.h"
#include "core/store/rollback_record.h"

#include <QDebug>
#include <QString>

#include <algorithm>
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

// The whole log written again beside the old one, with `entry` at its end.
LogSummary rewrite_with(const std::string& path, const json::Value& entry, std::size_t review_capacity,
                        std::size_t block) {
    LogSummary summary{{}, std::nullopt, true, LogContent(review_capacity)};
    AtomicFile file(path);
    json::LayoutWriter writer([&file](std::string_view text) { file.write(text); });
    writer.begin_array();
    // Anything wrong with the old log stops the append before the rename, so
    // a log that cannot be read is never replaced.
    if (path_exists(path)) {
        od::parser parser;
        try {
            for_each_array_member(path, [&](const ArrayMember& member) {
                const json::Value value = parse_member(parser, member);
                writer.write(value);
                summary.content.add(facts_of(value), member.text);
            }, block);
        } catch (const json::ParseError& e) {
            throw unreadable(path, e);
        }
    }
    writer.write(entry);
    summary.content.add(facts_of(entry), layout_of_member(entry));
    writer.end_container();
    writer.finish();
    summary.identity = LogIdentity::of(absolute_path(path), file.commit());
    return summary;
}

// While it lives, the scan's answers are folded into the memory states by a
// worker thread beside it, about one read block's worth at a time (a member
// of a real log is a few hundred bytes).
class MemoryFeedScope {
public:
    MemoryFeedScope(LogContent& content, std::size_t block)
        : content_(content), feed_(content.memory_target(), std::max<std::size_t>(1, block / 128)) {
        content_.fold_memory_through(&feed_);
    }
    ~MemoryFeedScope() { content_.fold_memory_through(nullptr); }
    MemoryFeedScope(const MemoryFeedScope&) = delete;
    MemoryFeedScope& operator=(const MemoryFeedScope&) = delete;
    void finish() {
        content_.fold_memory_through(nullptr);
        feed_.finish();
    }

private:
    LogContent& content_;
    MemoryFeed feed_;
};

// The records of the newest mistakes, read from their entries' texts.
WordList review_words(const RecentMistakes& mistakes, std::size_t limit) {
    WordList out;
    od::parser parser;
    for (std::string_view text : mistakes.newest(limit)) {
        const simdjson::padded_string padded(text);
        const json::Value entry = parse_with(parser, padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING,
                                             LOG_MAX_DEPTH - 1);
        if (const json::Value* record = wrong_answer_record(entry)) out.push_back(*record);
    }
    return out;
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

void LogContent::add(const EntryFacts& facts, std::string_view entry_text) {
    ++entries_;
    if (facts.is_object && facts.correct == false && facts.word) mistakes_.add(*facts.word, entry_text);
    if (keep_memory_ && facts.word && facts.timestamp) {
        const bool right = facts.correct.value_or(false);
        if (feed_) feed_->add(*facts.word, right, *facts.timestamp);
        else if (const std::optional<LocalDay> day = local_day_of(*facts.timestamp)) memory_.add(*facts.word, right, *day);
    }
    if (tally_problem_) return;  // the chart cannot be drawn anyway
    if (!facts.is_object) tally_problem_ = "解答の記録ではない項目があります";
    else if (!facts.has_timestamp) tally_problem_ = "時刻のない記録があります";
    else if (!facts.timestamp) tally_problem_ = "時刻が文字列ではない記録があります";
    else if (!facts.correct) tally_problem_ = "正誤のない記録があります";
    else tally_.add(*facts.timestamp, *facts.correct);
}

LogSummary scan_results_log(const std::string& path, std::size_t review_capacity, std::size_t block,
                            const std::atomic<bool>* stop, bool memory) {
    LogSummary summary{{}, std::nullopt, false, LogContent(review_capacity, memory)};
    summary.identity.absolute_path = absolute_path(path);
    try {
        if (!path_exists(path)) return summary;
        summary.identity.exists = true;
        MemoryFeedScope memory_feed(summary.content, block);
        od::parser parser;
        bool in_layout = true;
        const auto expected_gap = [&]() { return summary.content.entries() == 0 ? kFirstGap : kNextGap; };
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
            if (length != 0 && length != MEMBER_NEEDS_MORE) summary.content.add(facts, std::string_view(begin, length));
            return length;
        };
        const ArrayScan scan = for_each_array_member(
            path,
            [&](const ArrayMember& member) {
                check_stop();
                in_layout = in_layout && member.gap.is(expected_gap());
                const json::Value entry = parse_member(parser, member);
                in_layout = in_layout && layout_of_member(entry) == member.text;
                summary.content.add(facts_of(entry), member.text);
            },
            block, in_layout_reader);
        memory_feed.finish();
        summary.identity = LogIdentity::of(summary.identity.absolute_path, scan.at_open);
        in_layout = in_layout && scan.closing.is(scan.members == 0 ? kEmpty : kClosing);
        // A file that changed while it was read is no base for writing in place.
        summary.in_layout = in_layout && !scan.changed_while_read();
    } catch (const json::ParseError& e) {
        summary.unusable = unreadable(path, e);
    } catch (const FileError& e) {
        summary.unusable = e;
    }
    return summary;
}

ResultsLog::ResultsLog(std::string path, std::size_t review_capacity, std::size_t block)
    : path_(std::move(path)), review_capacity_(review_capacity), block_(block) {}

ResultsLog::~ResultsLog() {
    stop_ = true;
    settle();
}

void ResultsLog::start_scan() {
    settle();
    pending_ = std::async(std::launch::async, [this] {
        // Background work: the window being built comes first.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        return restore_and_scan(review_capacity_, &stop_);
    });
}

LogSummary ResultsLog::restore_and_scan(std::size_t review_capacity, const std::atomic<bool>* stop) const {
    try {
        if (restore_from_rollback(path_) == RollbackOutcome::Unmatched) {
            // A record that does not fit the log: left by a crash in a folder
            // since copied or restored from a backup, or damaged. A log that
            // reads whole in the writer's layout needs nothing from it.
            LogSummary summary = scan_results_log(path_, review_capacity, block_, stop);
            if (!summary.identity.exists || (!summary.unusable && summary.in_layout)) {
                const std::string aside = set_aside_rollback_record(path_);
                qWarning().noquote() << QString::fromStdString(rollback_path(path_)) +
                                            QStringLiteral(" は結果ファイルに合わない古い記録のため、") +
                                            QString::fromStdString(aside) + QStringLiteral(" に移しました。");
                return summary;
            }
            throw FileError(FileError::Op::Read, rollback_path(path_),
                            "書きかけの追記の記録が結果ファイルと合いません。結果ファイルには手を付けていません。"
                            "この記録ファイルを別の場所へ移してから、もう一度お試しください");
        }
    } catch (const FileError& e) {
        LogSummary unusable{{}, e, false, LogContent(review_capacity)};
        unusable.identity.absolute_path = absolute_path(path_);
        return unusable;
    }
    return scan_results_log(path_, review_capacity, block_, stop);
}

void ResultsLog::settle() {
    if (pending_.valid()) summary_ = pending_.get();
}

const LogSummary& ResultsLog::summary() {
    settle();
    if (!summary_ || path_exists(rollback_path(path_)) || !(summary_->identity == LogIdentity::now(path_)))
        summary_ = restore_and_scan(review_capacity_);
    return *summary_;
}

std::vector<DayStats> ResultsLog::daily_stats() {
    const LogSummary& s = summary();
    if (s.unusable) throw *s.unusable;
    if (s.content.tally_problem()) throw FileError(FileError::Op::Read, path_, *s.content.tally_problem());
    return s.content.tally().days();
}

WordList ResultsLog::recent_mistakes(std::size_t limit) {
    if (limit > review_capacity_) {
        // More than the summary keeps: one scan for this call alone, once
        // the background scan is done with the file.
        settle();
        const LogSummary wide = restore_and_scan(limit);
        if (wide.unusable) throw *wide.unusable;
        return review_words(wide.content.mistakes(), limit);
    }
    const LogSummary& s = summary();
    if (s.unusable) throw *s.unusable;
    return review_words(s.content.mistakes(), limit);
}

WordList ResultsLog::due_words(const WordList& list, LocalDay today, std::size_t limit) {
    const LogSummary& s = summary();
    if (s.unusable) throw *s.unusable;
    return due_records(s.content.memory(), list, today, limit);
}

AppendKind ResultsLog::append(const json::Value& entry) {
    settle();
    // A record of an interrupted append comes first: the file is put back,
    // or a record that does not fit it is set aside, or nothing is written.
    if (path_exists(rollback_path(path_))) {
        summary_ = restore_and_scan(review_capacity_);
        if (summary_->unusable && summary_->unusable->path() == rollback_path(path_)) {
            const FileError error = *summary_->unusable;
            summary_.reset();
            throw error;
        }
    }
    if (append_in_place(entry)) return AppendKind::InPlace;
    summary_.reset();
    summary_ = rewrite_with(path_, entry, review_capacity_, block_);
    return AppendKind::Rewrite;
}

bool ResultsLog::append_in_place(const json::Value& entry) {
    if (!summary_ || summary_->unusable || !summary_->in_layout || !summary_->identity.exists) return false;
    // Never through a link, and only the very file that was read.
    FdGuard log{::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC)};
    if (log.fd < 0) return false;
    struct stat st {};
    if (::fstat(log.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!(LogIdentity::of(absolute_path(path_), st) == summary_->identity)) return false;

    // The file ends "\n]" (or is "[]"): those bytes give way to the entry and
    // a new closing, exactly as a whole rewrite would lay them out.
    json::LayoutWriter writer;
    writer.begin_array();
    writer.write(entry);
    const std::string_view member = std::string_view(writer.text()).substr(1);  // "\n  {...}"
    const bool empty = summary_->content.entries() == 0;
    const std::uint64_t offset = static_cast<std::uint64_t>(st.st_size) - (empty ? 1 : 2);
    std::string bytes = empty ? "" : ",";
    bytes.append(member).append("\n]");
    const struct stat after = overwrite_end_guarded(log.fd, path_, st, offset, bytes);
    summary_->content.add(facts_of(entry), member.substr(kFirstGap.size() - 1));
    summary_->identity = LogIdentity::of(summary_->identity.absolute_path, after);
    return true;
}

}  // namespace kelvarin
