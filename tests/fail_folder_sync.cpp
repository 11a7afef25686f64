// Loaded into the real program (LD_PRELOAD) by the tests: the first
// KELVARIN_FAILING_FOLDER_SYNCS syncs of a folder fail with EIO, as a disk
// that answers a sync with an error would, and each failure is said on
// standard error so the test knows it happened.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    static int left = [] {
        const char* setting = std::getenv("KELVARIN_FAILING_FOLDER_SYNCS");
        return setting ? std::atoi(setting) : 0;
    }();
    struct stat st {};
    if (left > 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        --left;
        std::fputs("test: a folder sync fails (EIO)\n", stderr);
        errno = EIO;
        return -1;
    }
    return real(fd);
}
