#include "2d/Label.h"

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
