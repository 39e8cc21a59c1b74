// Whose picture is being loaded: while an ImageNamedBy lives on a thread, a
// picture that does not load there is logged with the file that named it
// (an atlas, a map, a font, a sprite sheet):
// "Image: cannot load <picture> (named by <file>): <reason>". Scopes nest;
// the innermost names; the name must outlive the scope. An empty name
// leaves the naming to an outer scope.
#pragma once

#include <string>

namespace cc {

class ImageNamedBy {
public:
    explicit ImageNamedBy(const std::string& file);
    ~ImageNamedBy();
    ImageNamedBy(const ImageNamedBy&) = delete;
    ImageNamedBy& operator=(const ImageNamedBy&) = delete;

    // The innermost naming file of this thread; null outside every scope.
    static const std::string* current();

private:
    const std::string* _outer;
};

} // namespace cc
