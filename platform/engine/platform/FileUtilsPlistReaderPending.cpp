// Placeholder of the property-list reader until the reader's own source
// lands: every file and text reads as empty. Removed with that change.
#include "platform/FileUtils.h"

namespace cc {

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/) const { return ValueMap(); }

ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/) const { return ValueMap(); }

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/) const { return ValueVector(); }

} // namespace cc
