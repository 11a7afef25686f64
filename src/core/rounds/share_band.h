#pragma once
// The colour band of a round's progress bar, by the share of the round done:
// red under half, yellow under four fifths, green from there on.

namespace kelvarin {

enum class ShareBand { Red, Yellow, Green };

ShareBand band_of(double share_done);

}  // namespace kelvarin
