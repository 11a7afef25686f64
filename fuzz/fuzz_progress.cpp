// The progress file: any content reads as an index of at least 0 without an
// exception, and as exactly the stored "index" when that is a whole number
// that fits.

#include "core/json/json.h"
#include "core/store/data_manager.h"
#include "fuzz_common.h"

#include <exception>

using namespace kelvarin;
using kelvarin::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    fuzz::write_bytes(PROGRESS_FILE, input);

    long long index = -1;
    try {
        index = load_progress();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "load_progress threw: %s\n", e.what());
        require(false, "load_progress must not throw");
    } catch (...) {
        require(false, "load_progress threw something that is not an exception");
    }
    require(index >= 0, "load_progress returned a negative index");

    long long expected = 0;
    try {
        const json::Value progress = json::parse(input);
        if (const json::Value* stored = progress.is_object() ? progress.find("index") : nullptr) {
            if (const auto n = stored->to_int64(); n && *n >= 0) expected = *n;
        }
    } catch (const json::ParseError&) {
    }
    require(index == expected, "load_progress differs from the stored index");
    return 0;
}
