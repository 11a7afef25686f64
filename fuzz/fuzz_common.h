#pragma once
// Shared by the fuzz targets: a private working directory for the whole run,
// quiet logging, file helpers and a check that aborts with a message.

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace kelvarin::fuzz {

// How much of the results log each read takes: the program's block, or (in
// the *_small_block builds) a few bytes, so short inputs cross block
// boundaries anywhere.
#ifdef KELVARIN_FUZZ_BLOCK
inline constexpr std::size_t READ_BLOCK = KELVARIN_FUZZ_BLOCK;
#else
inline constexpr std::size_t READ_BLOCK = std::size_t{1} << 20;
#endif

// Aborts the run with `what` when `ok` is false, so libFuzzer keeps the input.
inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline std::filesystem::path& work_dir() {
    static std::filesystem::path dir;
    return dir;
}

inline void drop_messages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Makes a fresh temporary directory the working directory for the whole run
// and silences the program's warnings (every rejected input logs one).
inline void enter_work_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelvarin-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    if (::chdir(pattern.c_str()) != 0) {
        std::perror("chdir");
        std::exit(1);
    }
    work_dir() = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(work_dir(), ec);
    });
    qInstallMessageHandler(drop_messages);
}

inline void write_bytes(const std::string& path, std::string_view bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    require(static_cast<bool>(out), "could not write the input file");
}

inline std::optional<std::string> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string_view as_text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kelvarin::fuzz
