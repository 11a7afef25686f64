#include "core/results_log.h"

#include "core/file_io.h"
#include "core/json_walk.h"
#include "core/json_writer.h"
#include "core/log_stream.h"
#include "core/recent_mistakes.h"

#include <algorithm>
#include <unordered_map>


namespace kelvarin {

using namespace json::detail;

namespace {

// Parses one member of the log and walks it into `sink` as the array's member.
template <class Sink>
void walk_member(od::parser& parser, const ArrayMember& member, Sink& sink) {
    prepare_parser(parser, member.text.size(), LOG_MAX_DEPTH);
    od::document doc;
    check(parser.iterate(member.text.data(), member.text.size(), member.readable).get(doc));
    walk_document(doc, sink, member.text, LOG_MAX_DEPTH, 2);
}

}  // namespace

void append_to_log(const std::string& path, const json::Value& entry) {
    AtomicFile file(path);
    json::LayoutWriter writer([&file](std::string_view text) { file.write(text); });
    writer.begin_array();
    // The old log streams through the parser into the new file, member by
    // member. Anything wrong with it stops the append before the rename, so a
    // log that cannot be read is never replaced.
    if (path_exists(path)) {
        od::parser parser;
        try {
            for_each_array_member(path, [&](const ArrayMember& member) { walk_member(parser, member, writer); });
        } catch (const json::ParseError& e) {
            throw FileError(FileError::Op::Read, path, e.what());
        }
    }
    writer.write(entry);
    writer.end_container();
    writer.finish();
    file.commit();
}

WordList recent_mistakes_in_log(const std::string& path, std::size_t limit) {
    // Each word's newest wrong answer, by position; the newest `limit` of
    // those are the words a walk back from the end would pick.
    struct Latest {
        std::size_t position;
        WordRecord record;
    };
    std::unordered_map<std::string, Latest> latest;
    od::parser parser;
    std::size_t position = 0;
    for_each_array_member(path, [&](const ArrayMember& member) {
        const std::size_t here = position++;
        // Every member is checked whole, as the append would read it; then a
        // look at "correct"; only wrong answers are built as a tree.
        Validator validator;
        walk_member(parser, member, validator);
        od::document doc;
        check(parser.iterate(member.text.data(), member.text.size(), member.readable).get(doc));
        od::object object;
        if (doc.get_object().get(object)) return;  // not an entry: passed over
        bool wrong = false;
        for (auto field : object) {
            od::field f;
            check(std::move(field).get(f));
            std::string_view key;
            check(f.unescaped_key().get(key));
            if (key == "correct") wrong = is_falsy(build_value(f.value(), LOG_MAX_DEPTH));
        }
        if (!wrong) return;
        const json::Value entry =
            parse_with(parser, member.text.data(), member.text.size(), member.readable, LOG_MAX_DEPTH);
        MistakePicker one(1);
        if (!one.add(entry)) return;
        WordList picked = one.take();
        const std::string word = picked[0].find("word")->text();
        latest.insert_or_assign(word, Latest{here, std::move(picked[0])});
    });
    std::vector<Latest*> order;
    order.reserve(latest.size());
    for (auto& [word, l] : latest) order.push_back(&l);
    std::sort(order.begin(), order.end(), [](const Latest* a, const Latest* b) { return a->position > b->position; });
    WordList out;
    for (std::size_t i = 0; i < order.size() && i < limit; ++i) out.push_back(std::move(order[i]->record));
    return out;
}

}  // namespace kelvarin
