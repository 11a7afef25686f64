/*
 * Replaces a file with a copy of its own bytes, throwing std::runtime_error when a checked system
 * call fails.
 */
#include "floor.h"

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace kelvarin::bench {
namespace {

void must(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

void durable_copy(const std::string& path) {
    static std::vector<char> block(1 << 20);  // one buffer, faulted in once
    const std::string temp = path + ".copy";
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    must(in >= 0 && out >= 0, "open");
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        must(n >= 0, "read");
        if (n == 0) break;
        // A short write counts as a failure too; it is not resumed.
        must(::write(out, block.data(), static_cast<std::size_t>(n)) == n, "write");
    }
    // Must come before the rename, or a crash could leave the real name on incomplete data.
    must(::fsync(out) == 0, "fsync");
    ::close(out);
    ::close(in);
    must(::rename(temp.c_str(), path.c_str()) == 0, "rename");
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // The new name is an entry in the folder, so the rename lasts only once that is synced.
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    must(d >= 0 && ::fsync(d) == 0, "fsync folder");
    ::close(d);
}

}  // namespace kelvarin::bench
