#include "core/store/log_stream.h"

#include "core/files/disk.h"
#include "core/files/file_io.h"
#include "core/json/json.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvarin {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

[[noreturn]] void not_an_array() { throw json::ParseError("JSON の配列ではありません"); }
[[noreturn]] void malformed() { throw json::ParseError("JSON として正しくありません"); }

// The file, read a block at a time into one buffer that only grows when a
// single member is larger than what it holds.
class BlockReader {
public:
    BlockReader(const std::string& path, std::size_t block)
        // Opened without blocking, so a FIFO without a writer cannot hold the
        // scan up; it is refused below like any file that is not regular, a
        // device included, which would never end (durability rule 9).
        : path_(path), block_(std::max<std::size_t>(block, 1)), fd_(disk().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0) throw FileError(FileError::Op::Read, path, errno);
        struct stat st {};
        const int err = ::fstat(fd_, &st) != 0 ? errno : 0;
        if (err || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
            disk().close(fd_);
            if (err) throw FileError(FileError::Op::Read, path, err);
            throw FileError(FileError::Op::Read, path, "通常のファイルではありません（FIFO やデバイスなど）");
        }
        buffer_.resize(block_ + json::PARSE_PADDING);
    }
    ~BlockReader() { disk().close(fd_); }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    const char* data() const { return buffer_.data(); }
    std::size_t begin() const { return begin_; }
    std::size_t end() const { return end_; }
    std::size_t capacity() const { return buffer_.size(); }
    void consume_to(std::size_t pos) { begin_ = pos; }
    struct stat stat() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw FileError(FileError::Op::Read, path_, errno);
        return st;
    }

    // Reads more, keeping [begin, end); false at the end of the file.
    bool refill() {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (buffer_.size() - json::PARSE_PADDING - end_ < (block_ + 1) / 2)
            buffer_.resize((buffer_.size() - json::PARSE_PADDING) * 2 + json::PARSE_PADDING);
        const std::size_t room = buffer_.size() - json::PARSE_PADDING - end_;
        for (;;) {
            const ssize_t n = disk().read(fd_, buffer_.data() + end_, room);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                if (errno == EISDIR) throw FileError(FileError::Op::Read, path_, EISDIR);
                throw FileError(FileError::Op::Read, path_, errno);
            }
            end_ += static_cast<std::size_t>(n);
            std::memset(buffer_.data() + end_, 0, json::PARSE_PADDING);
            return n > 0;
        }
    }

private:
    std::string path_;
    std::size_t block_;
    int fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Where the member starting at `start` ends (one past its last byte), or
// npos when the buffer ends first. Strings are skipped whole; a member ends
// at a comma or bracket outside strings once its brackets are closed.
std::size_t member_end(const char* p, std::size_t start, std::size_t end) {
    std::size_t depth = 0;
    std::size_t i = start;
    while (i < end) {
        const char c = p[i];
        if (c == '"') {
            // Jump to the closing quote: one not preceded by an odd run of backslashes.
            std::size_t j = i + 1;
            for (;;) {
                const void* q = std::memchr(p + j, '"', end - j);
                if (!q) return std::string_view::npos;
                j = static_cast<std::size_t>(static_cast<const char*>(q) - p);
                std::size_t backslashes = 0;
                while (j - backslashes > i + 1 && p[j - backslashes - 1] == '\\') ++backslashes;
                if (backslashes % 2 == 0) break;
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0) return i;  // the closing bracket of the array
            if (--depth == 0) return i + 1;
        } else if (c == ',' && depth == 0) {
            return i;
        }
        ++i;
    }
    return std::string_view::npos;
}

}  // namespace

bool ArrayScan::changed_while_read() const {
    return at_open.st_size != at_end.st_size || at_open.st_mtim.tv_sec != at_end.st_mtim.tv_sec ||
           at_open.st_mtim.tv_nsec != at_end.st_mtim.tv_nsec;
}

ArrayScan for_each_array_member(const std::string& path, const std::function<void(const ArrayMember&)>& visit,
                                std::size_t block, const MemberReader& first_try) {
    BlockReader in(path, block);
    ArrayScan scan;
    scan.at_open = in.stat();
    bool at_eof = !in.refill();
    std::size_t pos = 0;
    ArrayGap gap;
    // Skip white space into the gap, reading on as needed; false at the end of the file.
    const auto skip_blanks = [&]() {
        for (;;) {
            while (pos < in.end() && is_blank(in.data()[pos])) gap.push(in.data()[pos++]);
            if (pos < in.end()) return true;
            in.consume_to(pos);
            if (at_eof || !in.refill()) {
                at_eof = true;
                pos = in.begin();
                return in.end() > pos;
            }
            pos = in.begin();
        }
    };
    const auto take = [&]() { gap.push(in.data()[pos++]); };

    if (in.end() >= 3 && std::memcmp(in.data(), "\xEF\xBB\xBF", 3) == 0)
        throw json::ParseError("先頭にバイト順マーク（BOM）があります");
    if (!skip_blanks()) throw json::ParseError("中身が空です");
    if (in.data()[pos] != '[') not_an_array();
    take();
    for (;;) {
        if (!skip_blanks()) malformed();  // the array never closes
        const char c = in.data()[pos];
        if (c == ']') {
            if (scan.members > 0) malformed();  // "[1,]"
            take();
            break;
        }
        // A member: offered whole to the first reader, reading on while it
        // needs more; otherwise its end is found and it goes to the visitor.
        std::size_t taken = 0;
        while (first_try && (taken = first_try(gap, in.data() + pos, in.data() + in.end())) == MEMBER_NEEDS_MORE) {
            in.consume_to(pos);
            const bool more = !at_eof && in.refill();
            pos = in.begin();
            if (!more) {
                at_eof = true;
                taken = 0;
                break;
            }
        }
        std::size_t end, text_end;
        if (taken > 0) {
            end = text_end = pos + taken;
        } else {
            while ((end = member_end(in.data(), pos, in.end())) == std::string_view::npos) {
                in.consume_to(pos);
                if (at_eof || !in.refill()) malformed();
                pos = in.begin();
            }
            text_end = end;
            while (text_end > pos && is_blank(in.data()[text_end - 1])) --text_end;
            if (text_end == pos) malformed();
            visit({std::string_view(in.data() + pos, text_end - pos), in.capacity() - pos, gap});
        }
        ++scan.members;
        gap.clear();
        for (pos = text_end; pos < end; ++pos) gap.push(in.data()[pos]);
        if (!skip_blanks()) malformed();
        if (in.data()[pos] == ',') {
            take();
            if (!skip_blanks() || in.data()[pos] == ']') malformed();
            continue;
        }
        if (in.data()[pos] != ']') malformed();
        take();
        break;
    }
    if (skip_blanks()) throw json::ParseError("JSON として正しくありません");  // text after the array
    scan.closing = gap;
    scan.at_end = in.stat();
    return scan;
}

}  // namespace kelvarin
