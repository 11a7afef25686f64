#include "core/results_log.h"

#include "core/json_walk.h"
#include "core/json_writer.h"
#include "core/rollback_record.h"

#include <cerrno>
#include <fcntl.h>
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

// Compares the file, member by member, with what the writer makes of what
// was read from it.
class LayoutCheck {
public:
    LayoutCheck() { shadow_.begin_array(); }

    void member(const ArrayMember& member, const json::Value& value) {
        if (!matches_) return;
        shadow_.write(value);
        const std::string_view made = shadow_.text();
        const std::string_view gap = member.gap.view();
        matches_ = !member.gap.clipped() && made.size() == gap.size() + member.text.size() && made.starts_with(gap) &&
                   made.substr(gap.size()) == member.text;
        shadow_.clear_text();
    }

    bool finish(const ArrayGap& closing) {
        if (!matches_) return false;
        shadow_.end_container();
        return closing.is(shadow_.text());
    }

private:
    json::LayoutWriter shadow_;
    bool matches_ = true;
};

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The whole log written again beside the old one, with `entry` at its end.
LogSummary rewrite_with(const std::string& path, const json::Value& entry, std::size_t review_capacity) {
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
                summary.content.add(value);
            });
        } catch (const json::ParseError& e) {
            throw unreadable(path, e);
        }
    }
    writer.write(entry);
    summary.content.add(entry);
    writer.end_container();
    writer.finish();
    summary.identity = LogIdentity::of(absolute_path(path), file.commit());
    return summary;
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

void LogContent::add(const json::Value& entry) {
    ++entries_;
    mistakes_.add(entry);
    if (tally_problem_) return;  // the chart cannot be drawn anyway
    if (!entry.is_object()) {
        tally_problem_ = "解答の記録ではない項目があります";
        return;
    }
    const json::Value* timestamp = entry.find("timestamp");
    const json::Value* correct = entry.find("correct");
    if (!timestamp) tally_problem_ = "時刻のない記録があります";
    else if (!timestamp->is_string()) tally_problem_ = "時刻が文字列ではない記録があります";
    else if (!correct) tally_problem_ = "正誤のない記録があります";
    else tally_.add(timestamp->text(), !is_falsy(*correct));
}

LogSummary scan_results_log(const std::string& path, std::size_t review_capacity, std::size_t block) {
    LogSummary summary{{}, std::nullopt, false, LogContent(review_capacity)};
    summary.identity.absolute_path = absolute_path(path);
    try {
        restore_from_rollback(path);
        if (!path_exists(path)) return summary;
        summary.identity.exists = true;
        od::parser parser;
        LayoutCheck layout;
        const ArrayScan scan = for_each_array_member(
            path,
            [&](const ArrayMember& member) {
                const json::Value entry = parse_member(parser, member);
                layout.member(member, entry);
                summary.content.add(entry);
            },
            block);
        summary.identity = LogIdentity::of(summary.identity.absolute_path, scan.at_open);
        // A file that changed while it was read is no base for writing in place.
        summary.in_layout = layout.finish(scan.closing) && !scan.changed_while_read();
    } catch (const json::ParseError& e) {
        summary.unusable = unreadable(path, e);
    } catch (const FileError& e) {
        summary.unusable = e;
    }
    return summary;
}

ResultsLog::ResultsLog(std::string path, std::size_t review_capacity)
    : path_(std::move(path)), review_capacity_(review_capacity) {}

ResultsLog::~ResultsLog() { settle(); }

void ResultsLog::start_scan() {
    settle();
    pending_ = std::async(std::launch::async, scan_results_log, path_, review_capacity_, LOG_READ_BLOCK);
}

void ResultsLog::settle() {
    if (pending_.valid()) summary_ = pending_.get();
}

const LogSummary& ResultsLog::summary() {
    settle();
    if (!summary_ || path_exists(rollback_path(path_)) || !(summary_->identity == LogIdentity::now(path_)))
        summary_ = scan_results_log(path_, review_capacity_);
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
        // More than the summary keeps: one scan for this call alone.
        const LogSummary wide = scan_results_log(path_, limit);
        if (wide.unusable) throw *wide.unusable;
        return wide.content.mistakes().newest(limit);
    }
    const LogSummary& s = summary();
    if (s.unusable) throw *s.unusable;
    return s.content.mistakes().newest(limit);
}

AppendKind ResultsLog::append(const json::Value& entry) {
    settle();
    // A record of an interrupted append comes first: the file is put back.
    if (restore_from_rollback(path_)) summary_.reset();
    if (append_in_place(entry)) return AppendKind::InPlace;
    summary_.reset();
    summary_ = rewrite_with(path_, entry, review_capacity_);
    return AppendKind::Rewrite;
}

bool ResultsLog::append_in_place(const json::Value& entry) {
    if (!summary_ || summary_->unusable || !summary_->in_layout || !summary_->identity.exists) return false;
    // Never through a link, and only the very file that was read.
    Fd log{::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC)};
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
    summary_->content.add(entry);
    summary_->identity = LogIdentity::of(summary_->identity.absolute_path, after);
    return true;
}

}  // namespace kelvarin
