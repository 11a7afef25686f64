#pragma once
// What the audio button says: the word, its derivatives and its example, and
// that text folded to the plain ASCII the speech engine pronounces.

#include "core/lists/word_record.h"

#include <QString>

#include <string>

namespace kelvarin {

// "apply. Derivatives: application, applicant. Example: She applied for the job."
// Parts without content (no derivatives, an empty example) are left out.
QString compose_spoken_text(const WordRecord& record);

// The text with typographic quotes, dashes and accented letters turned into
// their plain ASCII forms ("café" -> "cafe", "She’s" -> "She's"); anything
// else outside ASCII becomes a space.
std::string fold_to_ascii(const QString& text);

}  // namespace kelvarin
