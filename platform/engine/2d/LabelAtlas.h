// The atlas label: text drawn from a character map, one fixed-size cell per
// character. Real: the text, its quads (one per byte, the atlas grown to
// fit; cells counted along the map's rows from its top left, from the start
// character) and the content size (characters x cell width, cell height).
#pragma once

#include "2d/AtlasNode.h"
#include "2d/LabelProtocol.h"

namespace cc {

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    static LabelAtlas* create();
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                              int startCharMap);
    // The character map described by a plist: "textureFilename", "itemWidth",
    // "itemHeight" and "firstChar".
    static LabelAtlas* create(const std::string& text, const std::string& fntFile);

    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& text, const std::string& fntFile);
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }
    void updateAtlasValues() override;
    int getStartCharMap() const { return _mapStartChar; }

protected:
    std::string _string;
    int _mapStartChar = 0;
};

} // namespace cc
