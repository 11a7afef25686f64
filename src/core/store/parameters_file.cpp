/*
 * Turns a ParametersRecord into JSON text and back, and decides when a log has grown enough for
 * another fit. Parsing is all or nothing: one absent or mistyped key gives no record, which
 * refit_due() treats like a file that was never written, so a damaged file leads to a new fit once
 * the log is long enough. The file functions turn exceptions into warnings.
 */
#include "core/store/parameters_file.h"

#include "core/files/file_io.h"
#include "core/json/json.h"
#include "core/json/json_writer.h"

#include <QDebug>
#include <QString>

#include <exception>
#include <vector>

namespace kelvarin {

// Put together by hand, without escaping, since the values are only numbers and booleans. The keys
// must stay the ones parse_parameters_file() looks up.
std::string parameters_file_text(const ParametersRecord& record) {
    std::string out = "{\n  \"format\": " + std::to_string(PARAMETERS_FILE_FORMAT) + ",\n  \"model_version\": " +
                      std::to_string(static_cast<int>(record.parameters.version())) + ",\n  \"fitted\": " +
                      (record.fitted ? "true" : "false") + ",\n  \"weights\": [";
    const std::span<const double> w = record.parameters.weights();
    for (std::size_t i = 0; i < w.size(); ++i) out += (i ? ", " : "") + json::format_real(w[i]);
    out += "],\n  \"log_entries\": " + std::to_string(record.log_entries) +
           ",\n  \"held_out_log_loss\": " + json::format_real(record.held_out_loss) + "\n}\n";
    return out;
}

std::optional<ParametersRecord> parse_parameters_file(std::string_view text) {
    json::Value v;
    try {
        v = json::parse(text);
    } catch (const json::ParseError&) {
        return std::nullopt;
    }
    if (!v.is_object()) return std::nullopt;
    const auto integer = [&v](std::string_view key) -> std::optional<long long> {
        const json::Value* x = v.find(key);
        return x && x->is_integer() ? x->to_int64() : std::nullopt;
    };
    // Accepts integers too, so a weight written as 2 reads as 2.0 instead of spoiling the record.
    const auto number = [](const json::Value* x) -> std::optional<double> {
        if (!x || !x->is_number()) return std::nullopt;
        if (x->is_real()) return x->as_real();
        try {
            return std::stod(x->text());
        } catch (const std::exception&) {  // digits beyond a double's range
            return std::nullopt;
        }
    };
    const std::optional<long long> format = integer("format"), model = integer("model_version"),
                                   entries = integer("log_entries");
    const json::Value* fitted = v.find("fitted");
    const json::Value* weights = v.find("weights");
    const std::optional<double> loss = number(v.find("held_out_log_loss"));
    // An empty optional differs from any value, so a missing format is refused here along with a
    // wrong one. The model is checked before its cast to the enum, and the entries before theirs
    // to an unsigned type, where -1 would become the largest count.
    if (format != PARAMETERS_FILE_FORMAT || !model || (*model != 5 && *model != 6) || !entries || *entries < 0 ||
        !fitted || !fitted->is_bool() || !weights || !weights->is_array() || !loss)
        return std::nullopt;
    std::vector<double> w;
    for (const json::Value& x : weights->items()) {
        const std::optional<double> d = number(&x);
        if (!d) return std::nullopt;
        w.push_back(*d);
    }
    const std::optional<FsrsParameters> p = FsrsParameters::make(static_cast<FsrsVersion>(*model), w);
    if (!p) return std::nullopt;
    return ParametersRecord{*p, fitted->as_bool(), static_cast<std::size_t>(*entries), *loss};
}

std::optional<ParametersRecord> read_parameters_file(const std::string& path) noexcept {
    try {
        // Checked first so that a missing file gives no warning, unlike one that is there but
        // unusable.
        if (!path_exists(path)) return std::nullopt;
        const PaddedBytes bytes = read_file(path, 0, 1 << 20);
        if (std::optional<ParametersRecord> record = parse_parameters_file(bytes.view())) return record;
        qWarning().noquote() << QString::fromStdString(path) << "が正しくないため、使いません。";
    } catch (const FileError& e) {
        qWarning().noquote() << QString::fromStdString(e.path()) << "を読み込めないため、使いません:"
                             << QString::fromStdString(e.reason());
    } catch (...) {
        qWarning().noquote() << QString::fromStdString(path) << "を読み込めないため、使いません。";
    }
    return std::nullopt;
}

bool write_parameters_file(const std::string& path, const ParametersRecord& record) noexcept {
    try {
        // The text is built inside the try as well: an exception leaving a noexcept function would
        // end the program.
        write_file_atomically(path, parameters_file_text(record));
        return true;
    } catch (const FileError& e) {
        qWarning().noquote() << QString::fromStdString(e.path()) << "に記憶モデルのパラメーターを保存できませんでした:"
                             << QString::fromStdString(e.reason());
    } catch (...) {
        qWarning().noquote() << QString::fromStdString(path) << "に記憶モデルのパラメーターを保存できませんでした。";
    }
    return false;
}

bool refit_due(const std::optional<ParametersRecord>& record, std::size_t entries) {
    // Comes before the other tests, so a log of 499 entries is not due even without a record.
    if (entries < REFIT_MIN_ENTRIES) return false;
    // The shorter log has to be caught before the subtraction below, which is unsigned and would
    // wrap to a huge growth.
    if (!record || entries < record->log_entries) return true;
    const std::size_t grown = entries - record->log_entries;
    // Up to 2500 recorded entries the minimum decides, beyond that the fifth: a record of 1000 is
    // due at 1500, one of 10000 at 12000 (5 * 2000 = 10000) but not at 11999 (9995). Multiplying
    // avoids the rounding of a division by five.
    return grown >= REFIT_MIN_ENTRIES && 5 * grown >= record->log_entries;
}

}  // namespace kelvarin
