#include "2d/Label.h"

#include "platform/FileUtils.h"

namespace cc {

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new Label();
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setHorizontalAlignment(hAlignment);
    label->setVerticalAlignment(vAlignment);
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    TTFConfig config(fontFilePath, fontSize);
    Label* label = createWithTTF(config, text, hAlignment);
    if (label) {
        label->setDimensions(dimensions.width, dimensions.height);
        label->setVerticalAlignment(vAlignment);
    }
    return label;
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth)
{
    if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath))
        return nullptr;
    auto* label = new Label();
    label->_ttfConfig = ttfConfig;
    label->setHorizontalAlignment(hAlignment);
    label->setMaxLineWidth(maxLineWidth);
    label->setString(text);
    label->autorelease();
    return label;
}

Label::Label()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

void Label::setDimensions(float width, float height)
{
    _dimensions = Size(width, height);
    setContentSize(_dimensions);
}

std::string Label::getDescription() const
{
    return "<Label | Tag = " + std::to_string(_tag) + ", Label = '" + _text + "'>";
}

} // namespace cc
