#pragma once
// Power cuts in the tests. A RecordingDisk does every data-file call on the
// real file system, so the program runs as it always does, and writes down
// what each call changed in terms of the file system's nodes (files and
// folders, as their inodes) and what each sync made durable. CrashStates
// then works out, for every moment of that trace, every state a power cut
// there may leave on a disk that keeps no more than POSIX promises: what was
// synced stays; what was not may be lost or kept whatever became of the
// rest, and a file's bytes may be kept in part. A sync that failed makes
// nothing durable, neither then nor at a later sync that works (a failed
// write-back drops the pages it could not write).

#include "core/files/disk.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::testing {

// A file or folder of the recorded tree. Inode numbers are reused once a
// file is gone; these never are.
using NodeId = int;

// (device, inode) as the system tells them.
using InodeKey = std::pair<std::uint64_t, std::uint64_t>;

// One change the program made to the disk, or one sync.
struct DiskOp {
    enum class Kind {
        Write,        // `bytes` at `offset` of a file's data
        Truncate,     // a file's length set to `offset`
        SyncData,     // fsync or fdatasync of a file: its data so far durable
        Link,         // `name` in a folder given to `target` (a file created, a folder made)
        Unlink,       // `name` taken out of a folder
        Rename,       // `name` in a folder moved to `to` there, `target` with it
        SyncEntries,  // fsync of a folder: its names so far durable
    };
    Kind kind = Kind::Write;
    NodeId node = -1;           // the file, or for the names the folder
    bool failed = false;        // a sync that failed: it made nothing durable
    std::uint64_t offset = 0;   // Write: where; Truncate: the new length
    std::string bytes;          // Write
    std::string name;           // Link, Unlink, Rename
    std::string to;             // Rename
    NodeId target = -1;         // Link, Rename
    std::string call;           // what the program called, for reports

    bool is_data() const { return kind == Kind::Write || kind == Kind::Truncate; }
    bool is_entry() const { return kind == Kind::Link || kind == Kind::Unlink || kind == Kind::Rename; }
    bool is_sync() const { return kind == Kind::SyncData || kind == Kind::SyncEntries; }
};

// A node as it stands: a file's bytes or a folder's names.
struct TreeNode {
    bool is_folder = false;
    std::string bytes;
    std::map<std::string, NodeId> entries;
};

// The tree under the root when the recording began, all of it durable. The
// root is node 0.
class Snapshot {
public:
    explicit Snapshot(const std::string& root);

    const std::vector<TreeNode>& nodes() const { return nodes_; }
    const std::map<InodeKey, NodeId>& inodes() const { return inodes_; }
    // Whatever the walk could not take in (a link, a device...).
    const std::vector<std::string>& problems() const { return problems_; }

private:
    NodeId walk(const std::string& path);

    std::vector<TreeNode> nodes_;
    std::map<InodeKey, NodeId> inodes_;
    std::vector<std::string> problems_;
};

// The changes in the order the program made them, with what the test had
// shown the learner as saved by then.
class Trace {
public:
    explicit Trace(const Snapshot& start);

    const std::vector<DiskOp>& ops() const { return ops_; }
    void add(DiskOp op) { ops_.push_back(std::move(op)); }

    // A node the program made: a file created or a folder made.
    NodeId new_node(bool is_folder, const InodeKey& inode);
    bool is_folder(NodeId node) const { return folders_.at(static_cast<std::size_t>(node)); }
    std::size_t node_count() const { return folders_.size(); }
    // The node that holds `inode` now, or -1.
    NodeId node_of(const InodeKey& inode) const;
    // The node that held `inode` once the first `cut` ops were done, or -1.
    NodeId node_at(const InodeKey& inode, std::size_t cut) const;
    // Every inode the trace or the snapshot named.
    std::vector<InodeKey> inodes() const;

    // The answer `number` was shown as saved: the call that saved it has
    // returned. So was the progress index `index`.
    void mark_saved(int number);
    void mark_progress(long long index);
    // The answers shown as saved once the first `cut` ops were done.
    std::vector<int> saved_by(std::size_t cut) const;
    // The newest progress index shown as saved by then, if any.
    std::optional<long long> progress_by(std::size_t cut) const;

    // What a recording could not follow (a call outside the tree...).
    void problem(std::string what) { problems_.push_back(std::move(what)); }
    const std::vector<std::string>& problems() const { return problems_; }

    // The ops before `cut`, one a line, with what each sync did.
    std::string describe(std::size_t cut) const;
    // How many ops' calls hold `text`, followed by a space or their end.
    std::size_t count_calls(const std::string& text) const;

private:
    std::vector<DiskOp> ops_;
    std::vector<bool> folders_;  // per node
    // Who held each inode number, from which op on.
    std::map<InodeKey, std::vector<std::pair<std::size_t, NodeId>>> holders_;
    std::vector<std::pair<std::size_t, int>> saved_;
    std::vector<std::pair<std::size_t, long long>> progress_;
    std::vector<std::string> problems_;
};

// Does each call on the real file system and records it in a Trace. In its
// failing mode it fails chosen calls with EIO without doing them.
class RecordingDisk final : public Disk {
public:
    enum class Call { Open, Write, Pwrite, Ftruncate, FsyncFile, FsyncFolder, Fdatasync, Rename, Unlink, Mkdir };

    // Takes the snapshot of `root`; every data file lives below it.
    explicit RecordingDisk(const std::string& root);

    const Snapshot& snapshot() const { return snapshot_; }
    Trace& trace() { return trace_; }
    const Trace& trace() const { return trace_; }

    // The call of kind `call` that comes `after` such calls from now fails,
    // and the `times` - 1 of that kind after it too (INT_MAX: for good).
    void fail(Call call, int after = 0, int times = 1);
    // How many calls were failed so far.
    int failed_calls() const { return failed_; }

    int open(const char* path, int flags, mode_t mode = 0) override;
    int close(int fd) override;
    ssize_t write(int fd, const void* bytes, std::size_t size) override;
    ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset) override;
    int ftruncate(int fd, off_t length) override;
    int fsync(int fd) override;
    int fdatasync(int fd) override;
    int rename(const char* from, const char* to) override;
    int rename_noreplace(const char* from, const char* to) override;
    int unlink(const char* path) override;
    int mkdir(const char* path, mode_t mode) override;

private:
    int record_rename(const char* from, const char* to, bool noreplace);
    struct Fault {
        Call call = Call::Open;
        int after = 0;
        int times = 0;
    };
    bool fails_now(Call call);
    // The node of the file or folder open as `fd`; -1 (and a problem) when
    // it is none of the tree's.
    NodeId node_of_fd(int fd, bool* is_folder = nullptr);
    // The node of the folder that holds `path`, and the name in it.
    NodeId folder_of(const std::string& path, std::string* name);
    std::string shown(int fd) const;
    // Writes down `written` bytes of `bytes` put at `at` (nothing when none were).
    void record_write(int fd, off_t at, const void* bytes, ssize_t written, const char* what);
    int sync(int fd, Call file_call, const char* what);

    Snapshot snapshot_;
    Trace trace_;
    std::vector<Fault> faults_;
    int failed_ = 0;
    std::map<int, std::string> open_paths_;  // for the reports
};

// What a power cut may leave under the root: folders and files by their
// path relative to it.
struct CrashState {
    std::set<std::string> folders;
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> second_names;  // a path naming the same file as another
    // Where each inode the program saw is in this state (absent: nowhere),
    // so a rollback record can be made to name the rebuilt file.
    std::map<InodeKey, std::string> inode_paths;

    // One text for comparing states.
    std::string key() const;
    // The paths and lengths, for reports.
    std::string describe() const;
};

// Thrown when a cut point has more states than the cap: a test that meets
// it must be made smaller, never sampled.
class TooManyStates : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every distinct state a power cut may leave after each op of a trace.
class CrashStates {
public:
    CrashStates(const Snapshot& start, const Trace& trace, std::size_t cap = 4096);

    // Right after the first `cut` ops (0: before any), 0 <= cut <= ops.
    std::size_t cut_points() const { return trace_.ops().size() + 1; }
    // Throws TooManyStates.
    std::vector<CrashState> at(std::size_t cut) const;
    // What had become of op `index` once the first `cut` ops were done.
    enum class Fate {
        Durable,   // a sync of its file or folder after it worked
        Unsynced,  // no sync of its file or folder came after it yet
        Doubtful,  // the first sync after it failed: it may be lost for good
    };
    Fate fate(std::size_t index, std::size_t cut) const;

private:
    const Snapshot& start_;
    const Trace& trace_;
    std::size_t cap_;
    std::vector<std::size_t> first_sync_;  // per op: the first sync of its node after it (or SIZE_MAX)
};

// Builds `state` in the empty folder `folder`. A rollback record in it is
// made to name the rebuilt file its recorded inode now is (or none), as it
// names the same file on the disk that lost power.
void materialise(const CrashState& state, const std::string& folder);

}  // namespace kelvarin::testing
