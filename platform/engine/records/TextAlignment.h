// Text alignments of labels and font definitions.
#pragma once

namespace cc {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

} // namespace cc
