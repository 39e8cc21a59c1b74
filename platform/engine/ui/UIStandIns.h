// Stand-in classes of module ccui that have no behaviour yet: each is its
// engine class with the base that scripts see, so that the module registers
// all of its classes; a family moves to its own header when it is built.
#pragma once

#include "2d/Sprite.h"
#include "base/Component.h"
#include "ui/UIWidget.h"

namespace cc {
namespace ui {

class Layout : public Widget {};
class RelativeBox : public Layout {};
class AbstractCheckButton : public Widget {};
class CheckBox : public AbstractCheckButton {};
class TextAtlas : public Widget {};
class TextBMFont : public Widget {};
class LoadingBar : public Widget {};
class TextField : public Widget {};
class Scale9Sprite : public Sprite {};
class Slider : public Widget {};
class RichElement : public Ref {};
class RichElementCustomNode : public RichElement {};
class VBox : public Layout {};
class RadioButtonGroup : public Widget {};
class TabControl : public Widget {};
class ScrollView : public Layout {};
class ListView : public ScrollView {};
class TabHeader : public AbstractCheckButton {};
class RichElementNewLine : public RichElement {};
class LayoutComponent : public Component {};
class Button : public Widget {};
class LayoutParameter : public Ref {};
class LinearLayoutParameter : public LayoutParameter {};
class RadioButton : public AbstractCheckButton {};
class ImageView : public Widget {};
class HBox : public Layout {};
class RichElementText : public RichElement {};
class PageView : public ListView {};
class EditBox : public Widget {};
class Text : public Widget {};
class RichText : public Widget {};
class RichElementImage : public RichElement {};
class RelativeLayoutParameter : public LayoutParameter {};

} // namespace ui
} // namespace cc
