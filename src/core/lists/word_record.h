#pragma once
// Reading the fields of a word record for display. The word list is not
// validated, so a missing field reads as empty text rather than failing.

#include "core/json/json.h"

#include <QString>

#include <string_view>
#include <vector>

namespace kelvarin {

using WordRecord = json::Value;
using WordList = std::vector<WordRecord>;

// A value as the learner sees it: strings as themselves, numbers as written,
// true/false/null as True/False/None, containers as compact JSON.
QString display_text(const json::Value& value);

// The field's display text, or empty text when the record lacks it.
QString field_text(const WordRecord& record, std::string_view key);

// The registration number's text, or "?" without a "rank".
QString rank_text(const WordRecord& record);

// The derivatives joined with ", ".
QString derivatives_text(const WordRecord& record);

// "Q{counter}: {word}（登録番号#{rank}）"
QString question_text(long long counter, const WordRecord& record);

// "意味: …\n派生語: …\n例文: …"
QString answer_text(const WordRecord& record);

}  // namespace kelvarin
