/*
 * Records the changes a program makes to a real folder tree and works out the trees a power cut
 * could leave after them. A walk of the root numbers the files and folders already there;
 * RecordingDisk then passes calls to the real disk, unless a planned fault stops them, and appends
 * their effects to the Trace by node, found through device and inode. CrashStates pairs changes
 * with the first matching sync after them, derives the possible contents of single nodes and
 * combines these from the root down into whole trees, which materialise can build. It scans the
 * ops in its constructor, so the recording must be complete by then.
 */
#include "power_loss.h"

#include "core/store/rollback_record.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarin::testing {
namespace {

// Device and inode stay the same across renames and second names, so they tie a live path or
// descriptor to its node where a path could not.
InodeKey key_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string read_whole(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

bool write_whole(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close stands first so that the descriptor is released even when the write fell short; a
    // short write counts as failure and is not continued.
    return ::close(fd) == 0 && ok;
}

// The root's own path is empty, so its children get no leading slash: ("", "a") gives "a", and
// ("a", "b") gives "a/b".
std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

// ---- the snapshot ---------------------------------------------------------

Snapshot::Snapshot(const std::string& root) { walk(root); }

// Numbers nodes depth first, a folder before its children, which makes the root node 0. A path
// that cannot be examined gives -1 and a problem, and the caller leaves that name out.
NodeId Snapshot::walk(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link is reported as a problem below instead of
    // pulling its target into the tree.
    if (::lstat(path.c_str(), &st) != 0) {
        problems_.push_back(path + ": " + std::strerror(errno));
        return -1;
    }
    if (const auto known = inodes_.find(key_of(st)); known != inodes_.end()) return known->second;  // a second name
    const NodeId id = static_cast<NodeId>(nodes_.size());
    // The node is added before any descent. The recursion may grow nodes_ and move its elements,
    // so the code indexes by id each time and holds no reference.
    nodes_.emplace_back();
    inodes_[key_of(st)] = id;
    if (S_ISREG(st.st_mode)) {
        nodes_[static_cast<std::size_t>(id)].bytes = read_whole(path);
        return id;
    }
    if (!S_ISDIR(st.st_mode)) {
        problems_.push_back(path + ": neither a file nor a folder");
        return id;
    }
    nodes_[static_cast<std::size_t>(id)].is_folder = true;
    // The names are gathered first so that this folder is closed before the recursion opens the
    // next one.
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    for (const std::string& name : names) {
        const NodeId child = walk(path + "/" + name);
        if (child >= 0) nodes_[static_cast<std::size_t>(id)].entries[name] = child;
    }
    return id;
}

// ---- the trace ------------------------------------------------------------

Trace::Trace(const Snapshot& start) {
    // Node numbers index folders_, so the snapshot's nodes must go in first and in their own
    // order; nodes made later continue from there.
    for (const TreeNode& node : start.nodes()) folders_.push_back(node.is_folder);
    for (const auto& [inode, node] : start.inodes()) holders_[inode].emplace_back(0, node);
}

// Must be called before the op that makes the node is added. With 4 ops recorded the node holds
// its inode from cut 5 on, the first cut that includes the new op.
NodeId Trace::new_node(bool is_folder, const InodeKey& inode) {
    const NodeId id = static_cast<NodeId>(folders_.size());
    folders_.push_back(is_folder);
    // It holds the number from the op that made it (the next one) on.
    holders_[inode].emplace_back(ops_.size() + 1, id);
    return id;
}

NodeId Trace::node_of(const InodeKey& inode) const {
    const auto it = holders_.find(inode);
    return it == holders_.end() ? -1 : it->second.back().second;
}

// Holders are listed in the order they took the inode, so the last one that began by `cut` wins.
// With node 3 from 0 and node 9 from 6, cut 5 gives 3 and cut 6 gives 9.
NodeId Trace::node_at(const InodeKey& inode, std::size_t cut) const {
    const auto it = holders_.find(inode);
    if (it == holders_.end()) return -1;
    NodeId holder = -1;
    for (const auto& [from, node] : it->second)
        if (from <= cut) holder = node;
    return holder;
}

std::vector<InodeKey> Trace::inodes() const {
    std::vector<InodeKey> out;
    for (const auto& entry : holders_) out.push_back(entry.first);
    return out;
}

// The stamp is the number of ops done so far: an answer marked after 7 ops counts for cut 7 but
// not for cut 6.
void Trace::mark_saved(int number) { saved_.emplace_back(ops_.size(), number); }
void Trace::mark_progress(long long index) { progress_.emplace_back(ops_.size(), index); }

std::vector<int> Trace::saved_by(std::size_t cut) const {
    std::vector<int> out;
    for (const auto& [at, number] : saved_)
        if (at <= cut) out.push_back(number);
    return out;
}

std::optional<long long> Trace::progress_by(std::size_t cut) const {
    std::optional<long long> out;
    for (const auto& [at, index] : progress_)
        if (at <= cut) out = index;
    return out;
}

std::string Trace::describe(std::size_t cut) const {
    std::ostringstream out;
    std::size_t next_saved = 0, next_progress = 0;
    // Marks stamped i are printed before op i + 1, and the loop runs once more at `cut` to show
    // those made just before the power went. Cut 2 prints ops 1 and 2 and the marks stamped 0, 1
    // and 2.
    for (std::size_t i = 0; i <= cut && i <= ops_.size(); ++i) {
        for (; next_saved < saved_.size() && saved_[next_saved].first == i; ++next_saved)
            out << "      -- answer " << saved_[next_saved].second << " shown as saved\n";
        for (; next_progress < progress_.size() && progress_[next_progress].first == i; ++next_progress)
            out << "      -- progress " << progress_[next_progress].second << " shown as saved\n";
        if (i == cut || i == ops_.size()) break;
        out << "  " << i + 1 << ". " << ops_[i].call << (ops_[i].failed ? "  (failed)" : "") << "\n";
    }
    out << "  -- power cut\n";
    return out.str();
}

std::size_t Trace::count_calls(const std::string& text) const {
    // Whole words only: a call on "log" is not one on "log.rollback".
    const auto names = [&](const std::string& call) {
        // The search goes on past a match with the wrong ending, as a later one may fit. Only the
        // end is tested, so "log" also counts a call on "dir/log".
        for (auto at = call.find(text); at != std::string::npos; at = call.find(text, at + 1)) {
            const std::size_t end = at + text.size();
            if (end == call.size() || call[end] == ' ') return true;
        }
        return false;
    };
    return static_cast<std::size_t>(std::count_if(ops_.begin(), ops_.end(), [&](const DiskOp& op) { return names(op.call); }));
}

// ---- the recording disk -------------------------------------------------------

RecordingDisk::RecordingDisk(const std::string& root) : snapshot_(root), trace_(snapshot_) {
    // The walk's problems join those of the recording, so a test has one list to look at.
    for (const std::string& p : snapshot_.problems()) trace_.problem(p);
}

void RecordingDisk::fail(Call call, int after, int times) { faults_.push_back({call, after, times}); }

// Counts this call against the faults planned for its kind. With `after` 2 and `times` 1, two
// calls pass and lower `after` to 0, the third fails and lowers `times` to 0, and from then on the
// fault does nothing. Call it once per disk call, since asking uses up the count.
bool RecordingDisk::fails_now(Call call) {
    bool fails = false;
    for (Fault& fault : faults_) {
        if (fault.call != call || fault.times == 0) continue;
        if (fault.after > 0) {
            --fault.after;
            continue;
        }
        if (fault.times != INT_MAX) --fault.times;
        fails = true;
    }
    if (fails) {
        ++failed_;
        errno = EIO;
    }
    return fails;
}

// Asks the descriptor and not the path, so a file renamed since it was opened is still found. An
// open file keeps its inode from being reused, so the present holder is the right node.
NodeId RecordingDisk::node_of_fd(int fd, bool* is_folder) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    if (is_folder) *is_folder = S_ISDIR(st.st_mode);
    const NodeId node = trace_.node_of(key_of(st));
    if (node < 0) trace_.problem("a call on " + shown(fd) + ", which is outside the recorded tree");
    return node;
}

// "a/b" splits into "a" and "b", "/b" into "/" and "b", and a bare "b" belongs to ".". stat
// follows links here, so a folder reached through a link still resolves to its own node.
NodeId RecordingDisk::folder_of(const std::string& path, std::string* name) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st {};
    const NodeId node = ::stat(folder.c_str(), &st) == 0 ? trace_.node_of(key_of(st)) : -1;
    if (node < 0) trace_.problem("a name made or removed in " + folder + ", which is outside the recorded tree");
    return node;
}

// Gives the path used at open, even if the file has since been renamed.
std::string RecordingDisk::shown(int fd) const {
    const auto it = open_paths_.find(fd);
    return it == open_paths_.end() ? "fd " + std::to_string(fd) : it->second;
}

int RecordingDisk::open(const char* path, int flags, mode_t mode) {
    struct stat before {};
    // This must be asked before the real open: afterwards a file just created looks like one that
    // was already there.
    const bool creating = (flags & O_CREAT) && ::lstat(path, &before) != 0;
    const bool truncating = (flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY;
    if (fails_now(Call::Open)) return -1;
    std::string name;
    const NodeId folder = creating ? folder_of(path, &name) : -1;
    const int fd = Disk::open(path, flags, mode);
    if (fd < 0) return fd;
    // The bookkeeping makes system calls of its own; the caller must find errno as the real open
    // left it.
    const int saved_errno = errno;
    open_paths_[fd] = path;
    struct stat st {};
    ::fstat(fd, &st);
    if (creating) {
        // A creation is a change of the folder, not of the file: only a sync of the folder makes
        // the name durable. The new node starts empty, so O_TRUNC needs no op of its own here.
        DiskOp op;
        op.kind = DiskOp::Kind::Link;
        op.node = folder;
        op.name = name;
        op.target = trace_.new_node(false, key_of(st));
        op.call = std::string("create ") + path;
        trace_.add(op);
    } else if (truncating && S_ISREG(st.st_mode)) {
        DiskOp op;
        op.kind = DiskOp::Kind::Truncate;
        op.node = node_of_fd(fd);
        op.offset = 0;
        op.call = std::string("open ") + path + " with O_TRUNC";
        trace_.add(op);
    }
    errno = saved_errno;
    return fd;
}

int RecordingDisk::close(int fd) {
    // The system may give the same number to the next file opened, so the old path must not stay
    // behind.
    open_paths_.erase(fd);
    return Disk::close(fd);
}

ssize_t RecordingDisk::write(int fd, const void* bytes, std::size_t size) {
    if (fails_now(Call::Write)) return -1;
    // write does not report where it wrote, so the position is read before the call moves it.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t written = Disk::write(fd, bytes, size);
    record_write(fd, at, bytes, written, "write");
    return written;
}

ssize_t RecordingDisk::pwrite(int fd, const void* bytes, std::size_t size, off_t offset) {
    if (fails_now(Call::Pwrite)) return -1;
    const ssize_t written = Disk::pwrite(fd, bytes, size, offset);
    record_write(fd, offset, bytes, written, "pwrite");
    return written;
}

void RecordingDisk::record_write(int fd, off_t at, const void* bytes, ssize_t written, const char* what) {
    // A failed or empty write changed nothing. A short one is recorded with the bytes that were
    // written, not those asked for.
    if (written <= 0) return;
    const int saved_errno = errno;
    DiskOp op;
    op.kind = DiskOp::Kind::Write;
    op.node = node_of_fd(fd);
    op.offset = static_cast<std::uint64_t>(at);
    op.bytes.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(written));
    op.call = std::string(what) + " " + shown(fd) + " " + std::to_string(written) + " bytes at " + std::to_string(at);
    trace_.add(op);
    errno = saved_errno;
}

int RecordingDisk::ftruncate(int fd, off_t length) {
    if (fails_now(Call::Ftruncate)) return -1;
    const int result = Disk::ftruncate(fd, length);
    if (result == 0) {
        DiskOp op;
        op.kind = DiskOp::Kind::Truncate;
        op.node = node_of_fd(fd);
        op.offset = static_cast<std::uint64_t>(length);
        op.call = "ftruncate " + shown(fd) + " to " + std::to_string(length);
        trace_.add(op);
    }
    return result;
}

// Unlike the other calls, a sync is recorded even when it fails, because a failed sync decides
// what may still be lost. fstat tells folder from file, so a folder passed to fdatasync falls
// under the FsyncFolder faults and makes names durable, not data.
int RecordingDisk::sync(int fd, Call file_call, const char* what) {
    bool is_folder = false;
    const NodeId node = node_of_fd(fd, &is_folder);
    const Call call = is_folder ? Call::FsyncFolder : file_call;
    DiskOp op;
    op.kind = is_folder ? DiskOp::Kind::SyncEntries : DiskOp::Kind::SyncData;
    op.node = node;
    op.call = std::string(what) + " " + (is_folder ? "folder " : "") + shown(fd);
    // A sync that fails is not done, and what it was to make durable may be
    // lost for good: the record of it says so.
    int result = -1;
    // A planned failure skips the real sync; result stays -1 and errno stays EIO.
    if (fails_now(call)) {
        op.failed = true;
    } else {
        result = file_call == Call::Fdatasync ? Disk::fdatasync(fd) : Disk::fsync(fd);
        op.failed = result != 0;
    }
    const int saved_errno = errno;
    trace_.add(op);
    errno = saved_errno;
    return result;
}

int RecordingDisk::fsync(int fd) { return sync(fd, Call::FsyncFile, "fsync"); }
int RecordingDisk::fdatasync(int fd) { return sync(fd, Call::Fdatasync, "fdatasync"); }

int RecordingDisk::rename(const char* from, const char* to) { return record_rename(from, to, false); }
int RecordingDisk::rename_noreplace(const char* from, const char* to) { return record_rename(from, to, true); }

int RecordingDisk::record_rename(const char* from, const char* to, bool noreplace) {
    if (fails_now(Call::Rename)) return -1;
    struct stat st {};
    // The inode is read while the old name still exists; after the rename that path no longer
    // leads to the moved node.
    const bool there = ::lstat(from, &st) == 0;
    std::string from_name, to_name;
    const NodeId from_folder = folder_of(from, &from_name);
    const NodeId to_folder = folder_of(to, &to_name);
    const int result = noreplace ? Disk::rename_noreplace(from, to) : Disk::rename(from, to);
    if (result != 0 || !there) return result;
    const NodeId moved = trace_.node_of(key_of(st));
    const std::string call = std::string("rename ") + from + " -> " + to;
    // Within one folder the move is a single op, so a state has both halves of it or neither.
    if (from_folder == to_folder) {
        DiskOp op;
        op.kind = DiskOp::Kind::Rename;
        op.node = from_folder;
        op.name = from_name;
        op.to = to_name;
        op.target = moved;
        op.call = call;
        trace_.add(op);
    } else {
        // Between two folders each side is a change of its own folder.
        DiskOp link;
        // The two folders are synced separately, so a cut may leave the moved node under both
        // names, under one, or under none.
        link.kind = DiskOp::Kind::Link;
        link.node = to_folder;
        link.name = to_name;
        link.target = moved;
        link.call = call + " (its new name)";
        trace_.add(link);
        DiskOp unlink;
        unlink.kind = DiskOp::Kind::Unlink;
        unlink.node = from_folder;
        unlink.name = from_name;
        unlink.call = call + " (its old name)";
        trace_.add(unlink);
    }
    return 0;
}

int RecordingDisk::unlink(const char* path) {
    if (fails_now(Call::Unlink)) return -1;
    std::string name;
    const NodeId folder = folder_of(path, &name);
    const int result = Disk::unlink(path);
    if (result == 0) {
        // Only the name goes. The node and its data ops stay in the trace, because until the
        // folder is synced a cut may still bring the file back.
        DiskOp op;
        op.kind = DiskOp::Kind::Unlink;
        op.node = folder;
        op.name = name;
        op.call = std::string("unlink ") + path;
        trace_.add(op);
    }
    return result;
}

int RecordingDisk::mkdir(const char* path, mode_t mode) {
    if (fails_now(Call::Mkdir)) return -1;
    std::string name;
    const NodeId folder = folder_of(path, &name);
    const int result = Disk::mkdir(path, mode);
    if (result == 0) {
        // The new folder's inode is known only after the call, and later changes inside it are
        // matched to its node through that inode.
        struct stat st {};
        ::stat(path, &st);
        DiskOp op;
        op.kind = DiskOp::Kind::Link;
        op.node = folder;
        op.name = name;
        op.target = trace_.new_node(true, key_of(st));
        op.call = std::string("mkdir ") + path;
        trace_.add(op);
    }
    return result;
}

// ---- the states a power cut may leave ---------------------------------------

std::string CrashState::key() const {
    // Each path ends in a zero byte, which no path can hold, and the length stands before a file's
    // bytes, so content that looks like another entry cannot make two different states read alike.
    std::ostringstream out;
    for (const std::string& f : folders) out << "D " << f << '\0';
    for (const auto& [path, bytes] : files) out << "F " << path << '\0' << bytes.size() << '\0' << bytes;
    for (const auto& [path, first] : second_names) out << "L " << path << '\0' << first << '\0';
    // Equal trees with inodes in different places count as different, because materialise would
    // rewrite their rollback records differently.
    for (const auto& [inode, path] : inode_paths) out << "I " << inode.first << ':' << inode.second << ' ' << path << '\0';
    return out.str();
}

std::string CrashState::describe() const {
    std::ostringstream out;
    for (const std::string& f : folders) out << "    " << f << "/\n";
    for (const auto& [path, bytes] : files) out << "    " << path << " (" << bytes.size() << " bytes)\n";
    for (const auto& [path, first] : second_names) out << "    " << path << " = " << first << "\n";
    return out.str();
}

CrashStates::CrashStates(const Snapshot& start, const Trace& trace, std::size_t cap)
    : start_(start), trace_(trace), cap_(cap), first_sync_(trace.ops().size(), SIZE_MAX) {
    // Finds for each change the first later sync of the same node and the matching kind: a file
    // sync covers data, a folder sync covers names. For a write to node 1 followed by syncs of
    // nodes 2, 1 and 1, the entry is 2. Snapshot and trace are held by reference and must outlive
    // this object.
    const auto& ops = trace.ops();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].is_sync()) continue;
        const DiskOp::Kind sync = ops[i].is_data() ? DiskOp::Kind::SyncData : DiskOp::Kind::SyncEntries;
        for (std::size_t j = i + 1; j < ops.size(); ++j)
            if (ops[j].kind == sync && ops[j].node == ops[i].node) {
                first_sync_[i] = j;
                break;
            }
    }
}

CrashStates::Fate CrashStates::fate(std::size_t index, std::size_t cut) const {
    // Only the first sync of its node after it counts: when that one failed,
    // the change may be lost whatever later syncs do.
    const std::size_t sync = first_sync_[index];
    // The sync must itself lie among the first `cut` ops. With the sync at index 2, cut 2 is still
    // Unsynced and cut 3 is settled; SIZE_MAX stays Unsynced at any cut.
    if (sync >= cut) return Fate::Unsynced;
    return trace_.ops()[sync].failed ? Fate::Doubtful : Fate::Durable;
}

namespace {

using Fate = CrashStates::Fate;

// How much of a write reached the disk.
enum class Kept { Whole, FirstHalf, LengthOnly };

// Writing "WXYZ" at offset 2 of "abcd" gives "abWXYZ" whole, "abWX" for the first half, and "abcd"
// plus two zero bytes when only the length arrived.
void apply_data(std::string& bytes, const DiskOp& op, Kept kept = Kept::Whole) {
    if (op.kind == DiskOp::Kind::Truncate) {
        bytes.resize(op.offset, '\0');
        return;
    }
    const std::size_t length = kept == Kept::Whole ? op.bytes.size() : kept == Kept::FirstHalf ? op.bytes.size() / 2 : 0;
    // A write past the end may leave the file longer with nothing of its
    // bytes in the new part (zeros), as on a file system that logs the
    // length before the data.
    const std::size_t end = op.offset + (kept == Kept::LengthOnly ? op.bytes.size() : length);
    // The gap must be filled before replace, which throws when its position is past the end. That
    // happens when the earlier write that would have filled the gap was lost.
    if (bytes.size() < end) bytes.resize(end, '\0');
    bytes.replace(op.offset, length, op.bytes, 0, length);
}

// The ways a change that is not durable may have reached the disk, besides
// not at all.
std::vector<Kept> ways_of(const DiskOp& op, const std::string& before) {
    // The choice depends on the content the change lands on, so it is worked out anew for each
    // variant. Four bytes at offset 2 have three ways in a 4-byte file but two in a 6-byte one,
    // where the length alone changes nothing. A single byte cannot be halved.
    if (op.kind != DiskOp::Kind::Write) return {Kept::Whole};
    std::vector<Kept> ways{Kept::Whole};
    if (op.bytes.size() >= 2) ways.push_back(Kept::FirstHalf);
    if (op.offset + op.bytes.size() > before.size()) ways.push_back(Kept::LengthOnly);
    return ways;
}

// Changes must also work when an earlier one was lost: removing a name that is not there does
// nothing, and a link replaces whatever holds its name.
void apply_entry(std::map<std::string, NodeId>& entries, const DiskOp& op) {
    switch (op.kind) {
    case DiskOp::Kind::Link: entries[op.name] = op.target; break;
    case DiskOp::Kind::Unlink: entries.erase(op.name); break;
    case DiskOp::Kind::Rename:
        // Kept without the creation of its old name, it still points the new
        // name at the node the program moved.
        entries.erase(op.name);
        entries[op.to] = op.target;
        break;
    default: break;
    }
}

using NodeOps = std::vector<std::pair<const DiskOp*, Fate>>;

void check_cap(std::size_t size, std::size_t cap) {
    if (size > cap) throw TooManyStates("one file or folder alone may end in more than " + std::to_string(cap) + " ways");
}

// Every distinct content a file may be left with. What a sync covered stays;
// a change whose sync failed is lost or kept, in its place in the order; the
// changes since the last sync may each be lost, kept whole or in part, in
// any order, since the disk writes pages back as it likes.
std::vector<std::string> file_contents(const std::string& start, const NodeOps& ops, std::size_t cap) {
    std::set<std::string> now{start};
    std::size_t i = 0;
    // First the changes already followed by a sync, in the order made. A durable one is applied to
    // every variant; a doubtful one adds to them. A doubtful write of "ab" to an empty file leaves
    // four: empty, "ab", "a" and two zero bytes.
    for (; i < ops.size() && ops[i].second != Fate::Unsynced; ++i) {
        const DiskOp& op = *ops[i].first;
        std::set<std::string> next;
        for (const std::string& v : now) {
            if (ops[i].second != Fate::Durable) {
                next.insert(v);
                for (const Kept way : ways_of(op, v)) {
                    std::string kept = v;
                    apply_data(kept, op, way);
                    next.insert(std::move(kept));
                }
                continue;
            }
            std::string kept = v;
            apply_data(kept, op);
            next.insert(std::move(kept));
        }
        now = std::move(next);
        check_cap(now.size(), cap);
    }
    // Unsynced changes come last: once one is, every later one of the file is.
    std::vector<const DiskOp*> tail;
    for (; i < ops.size(); ++i) tail.push_back(ops[i].first);
    // The limit bounds the work, not only the result: five changes with one way each already give
    // 326 ordered selections per starting content, and partial writes multiply that.
    if (tail.size() > 5)
        throw TooManyStates(std::to_string(tail.size()) + " unsynced changes of one file: too many orders to try");
    std::set<std::string> out;
    std::vector<bool> used(tail.size(), false);
    // Records the content as it stands, as if the rest were lost, then lands each unused change
    // next. For A and B it visits neither, A, A then B, B, and B then A. Order matters because
    // overlapping writes leave different bytes.
    const std::function<void(const std::string&)> land = [&](const std::string& v) {
        out.insert(v);
        check_cap(out.size(), cap);
        for (std::size_t k = 0; k < tail.size(); ++k) {
            if (used[k]) continue;
            used[k] = true;
            for (const Kept way : ways_of(*tail[k], v)) {
                std::string kept = v;
                apply_data(kept, *tail[k], way);
                land(kept);
            }
            // Freed again so that the other branches can land this change at a later place.
            used[k] = false;
        }
    };
    for (const std::string& v : now) land(v);
    return {out.begin(), out.end()};
}

// Every distinct set of names a folder may be left with: what a sync
// covered stays, each other change is lost or kept, in the order made.
std::vector<std::map<std::string, NodeId>> folder_entries(const std::map<std::string, NodeId>& start,
                                                          const NodeOps& ops, std::size_t cap) {
    std::set<std::map<std::string, NodeId>> now{start};
    // Changes keep their order here, unlike a file's unsynced writes. Creating "t" and renaming it
    // to "f", both unsynced, may leave no name, "t" alone or "f" alone.
    for (const auto& [op, fate] : ops) {
        std::set<std::map<std::string, NodeId>> next;
        for (const auto& v : now) {
            if (fate != Fate::Durable) next.insert(v);
            auto kept = v;
            apply_entry(kept, *op);
            next.insert(std::move(kept));
        }
        now = std::move(next);
        check_cap(now.size(), cap);
    }
    return {now.begin(), now.end()};
}

}  // namespace

std::vector<CrashState> CrashStates::at(std::size_t cut) const {
    const auto& ops = trace_.ops();
    const std::size_t nodes = trace_.node_count();
    std::vector<NodeOps> by_node(nodes);
    // Syncs are left out since fate already carries their effect. Going in trace order puts a
    // node's unsynced changes last, which file_contents relies on.
    for (std::size_t i = 0; i < cut; ++i)
        if (!ops[i].is_sync() && ops[i].node >= 0)
            by_node[static_cast<std::size_t>(ops[i].node)].emplace_back(&ops[i], fate(i, cut));

    std::vector<std::vector<std::string>> file_variants(nodes);
    std::vector<std::vector<std::map<std::string, NodeId>>> folder_variants(nodes);
    for (std::size_t n = 0; n < nodes; ++n) {
        // Nodes beyond the snapshot begin empty. Those made after the cut get a variant too, but
        // no name leads to them, so the walk below does not reach them.
        const bool initial = n < start_.nodes().size();
        if (trace_.is_folder(static_cast<NodeId>(n)))
            folder_variants[n] =
                folder_entries(initial ? start_.nodes()[n].entries : std::map<std::string, NodeId>{}, by_node[n], cap_);
        else
            file_variants[n] = file_contents(initial ? start_.nodes()[n].bytes : std::string(), by_node[n], cap_);
    }

    // The tree from the root down: each folder and file reached takes each
    // of its ways in turn; a folder whose name is lost takes its content
    // with it.
    std::vector<InodeKey> inodes = trace_.inodes();
    std::set<std::string> seen;
    std::vector<CrashState> out;
    // Counts finished trees before duplicates are dropped, so the cap also limits the work spent
    // on equal ones.
    std::size_t made = 0;
    struct Place {
        NodeId node;
        std::string path;
    };
    // Takes one waiting place, branches over its variants and recurses until none is left. The
    // arguments are copies, so one branch cannot disturb another. A root that is either empty or
    // holds one file with 3 possible contents gives 1 + 3 = 4 trees.
    std::function<void(std::vector<Place>, CrashState, std::map<NodeId, std::string>)> grow =
        [&](std::vector<Place> todo, CrashState state, std::map<NodeId, std::string> placed) {
            if (todo.empty()) {
                if (++made > cap_)
                    throw TooManyStates("more than " + std::to_string(cap_) + " states after op " + std::to_string(cut));
                for (const InodeKey& inode : inodes) {
                    // The holder at the cut is asked for, not the present one, since the inode may
                    // have passed to a later file. A node that is not in this tree gives no path.
                    const auto at = placed.find(trace_.node_at(inode, cut));
                    if (at != placed.end()) state.inode_paths[inode] = at->second;
                }
                if (seen.insert(state.key()).second) out.push_back(std::move(state));
                return;
            }
            const Place place = todo.back();
            todo.pop_back();
            // A node met again is one file under two names: its content was chosen at the first,
            // and branching again would let the two names disagree.
            if (const auto first = placed.find(place.node); first != placed.end()) {
                state.second_names[place.path] = first->second;
                grow(std::move(todo), std::move(state), std::move(placed));
                return;
            }
            placed[place.node] = place.path;
            const auto n = static_cast<std::size_t>(place.node);
            if (trace_.is_folder(place.node)) {
                // The root has the empty path and is not listed, as materialise gets it from its
                // caller.
                if (!place.path.empty()) state.folders.insert(place.path);
                for (const auto& entries : folder_variants[n]) {
                    std::vector<Place> more = todo;
                    for (const auto& [name, child] : entries) more.push_back({child, join(place.path, name)});
                    grow(std::move(more), state, placed);
                }
            } else {
                for (const std::string& bytes : file_variants[n]) {
                    CrashState with = state;
                    with.files[place.path] = bytes;
                    grow(todo, std::move(with), placed);
                }
            }
        };
    grow({{0, ""}}, CrashState{}, {});
    return out;
}

// ---- building a state --------------------------------------------------------

void materialise(const CrashState& state, const std::string& folder) {
    // The set is sorted, so a parent such as "a" comes before "a/b" and exists when its child is
    // made.
    for (const std::string& f : state.folders) ::mkdir((folder + "/" + f).c_str(), 0777);
    for (const auto& [path, bytes] : state.files) write_whole(folder + "/" + path, bytes);
    for (const auto& [path, first] : state.second_names)
        if (::link((folder + "/" + first).c_str(), (folder + "/" + path).c_str()) != 0)
            throw std::runtime_error("cannot make the second name " + path + " of " + first);
    // A rollback record names its file by device and inode: the rebuilt file
    // has new ones.
    for (const auto& [path, bytes] : state.files) {
        // This waits until all files and second names exist, since a record may name a file that
        // comes later in the order. Bytes that do not parse as a record stay as written.
        auto record = RollbackRecord::parse(bytes);
        if (!record) continue;
        // The record still holds the old inode; inode_paths tells where that file is in this
        // state, and stat gives its new numbers.
        const auto at = state.inode_paths.find({record->device, record->inode});
        struct stat st {};
        if (at != state.inode_paths.end() && ::stat((folder + "/" + at->second).c_str(), &st) == 0) {
            record->device = static_cast<std::uint64_t>(st.st_dev);
            record->inode = static_cast<std::uint64_t>(st.st_ino);
        } else {
            record->device = 0;  // names no file there is
            record->inode = 0;
        }
        // The file is truncated and rewritten in place, so it keeps its inode and records already
        // set stay right.
        write_whole(folder + "/" + path, record->text());
    }
}

}  // namespace kelvarin::testing
