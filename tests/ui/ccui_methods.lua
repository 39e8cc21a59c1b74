-- Functions each class of module ccui installs, as its generated
-- registration lists them: {class, Lua base, names in registration order}.
return {
  {"Widget", "cc.ProtectedNode", {
    "new", "setLayoutComponentEnabled", "setSizePercent", "getCustomSize", "getLeftBoundary",
    "setFlippedX", "setCallbackName", "getVirtualRenderer", "setPropagateTouchEvents",
    "isUnifySizeEnabled", "getSizePercent", "setPositionPercent", "setSwallowTouches",
    "getLayoutSize", "setHighlighted", "setPositionType", "isIgnoreContentAdaptWithSize",
    "getVirtualRendererSize", "isHighlighted", "getLayoutParameter", "getPositionType",
    "getTopBoundary", "ignoreContentAdaptWithSize", "findNextFocusedWidget", "isEnabled",
    "isFocused", "getTouchBeganPosition", "isTouchEnabled", "getCallbackName", "getActionTag",
    "getWorldPosition", "isFocusEnabled", "setFocused", "setActionTag", "setTouchEnabled",
    "setFlippedY", "setEnabled", "getRightBoundary", "setBrightStyle", "setLayoutParameter",
    "clone", "setFocusEnabled", "getBottomBoundary", "isBright", "dispatchFocusEvent",
    "setUnifySizeEnabled", "isPropagateTouchEvents", "hitTest", "isLayoutComponentEnabled",
    "requestFocus", "updateSizeAndPosition", "onFocusChange", "getTouchMovePosition",
    "getSizeType", "getCallbackType", "getTouchEndPosition", "getPositionPercent",
    "propagateTouchEvent", "isFlippedX", "isFlippedY", "isClippingParentContainsPoint",
    "setSizeType", "interceptTouchEvent", "setBright", "setCallbackType", "isSwallowTouches",
    "enableDpadNavigation", "getCurrentFocusedWidget", "create"
  }},
  {"Layout", "ccui.Widget", {
    "new", "setBackGroundColorVector", "setClippingType", "setBackGroundColorType",
    "setLoopFocus", "setBackGroundImageColor", "getBackGroundColorVector", "getClippingType",
    "getRenderFile", "isLoopFocus", "removeBackGroundImage", "getBackGroundColorOpacity",
    "isClippingEnabled", "setBackGroundImageOpacity", "setBackGroundImage",
    "setBackGroundColor", "requestDoLayout", "getBackGroundImageCapInsets",
    "getBackGroundColor", "setClippingEnabled", "getBackGroundImageColor",
    "isBackGroundImageScale9Enabled", "getBackGroundColorType", "getBackGroundEndColor",
    "setBackGroundColorOpacity", "getBackGroundImageOpacity", "isPassFocusToChild",
    "setBackGroundImageCapInsets", "getBackGroundImageTextureSize", "forceDoLayout",
    "getLayoutType", "setPassFocusToChild", "getBackGroundStartColor",
    "setBackGroundImageScale9Enabled", "setLayoutType", "create", "createInstance"
  }},
  {"RelativeBox", "ccui.Layout", {"new", "initWithSize", "create"}},
  {"AbstractCheckButton", "ccui.Widget", {
    "getCrossDisabledFile", "getBackDisabledFile", "loadTextureBackGroundSelected",
    "loadTextureBackGroundDisabled", "getCrossNormalFile", "setSelected", "getBackPressedFile",
    "getRendererFrontCrossDisabled", "getRendererBackground", "loadTextureFrontCross",
    "getRendererBackgroundDisabled", "isSelected", "init", "getBackNormalFile", "loadTextures",
    "getZoomScale", "getRendererFrontCross", "getRendererBackgroundSelected",
    "loadTextureBackGround", "setZoomScale", "loadTextureFrontCrossDisabled"
  }},
  {"CheckBox", "ccui.AbstractCheckButton", {"new", "addEventListener", "create", "createInstance"}},
  {"TextAtlas", "ccui.Widget", {
    "new", "getStringLength", "getString", "setString", "getRenderFile", "setProperty",
    "adaptRenderers", "create", "createInstance"
  }},
  {"TextBMFont", "ccui.Widget", {
    "new", "getStringLength", "getString", "setString", "getRenderFile", "setFntFile",
    "resetRender", "create", "createInstance"
  }},
  {"LoadingBar", "ccui.Widget", {
    "new", "setPercent", "loadTexture", "setDirection", "getRenderFile", "setScale9Enabled",
    "setCapInsets", "getDirection", "getCapInsets", "isScale9Enabled", "getPercent", "create",
    "createInstance"
  }},
  {"TextField", "ccui.Widget", {
    "new", "setAttachWithIME", "getFontSize", "getString", "setPasswordStyleText",
    "getDeleteBackward", "getTextColor", "getPlaceHolder", "getAttachWithIME", "setFontName",
    "getInsertText", "setInsertText", "setString", "getDetachWithIME",
    "setTextVerticalAlignment", "addEventListener", "didNotSelectSelf", "getFontName",
    "setTextAreaSize", "attachWithIME", "getStringLength", "getAutoRenderSize",
    "setPasswordEnabled", "getPlaceHolderColor", "getPasswordStyleText", "setMaxLengthEnabled",
    "isPasswordEnabled", "setDeleteBackward", "setCursorPosition", "getTextHorizontalAlignment",
    "setFontSize", "setPlaceHolder", "setCursorFromPoint", "setPlaceHolderColor",
    "setTextHorizontalAlignment", "setTextColor", "setCursorChar", "getMaxLength",
    "isMaxLengthEnabled", "setDetachWithIME", "getTextVerticalAlignment", "setTouchAreaEnabled",
    "setMaxLength", "setCursorEnabled", "setTouchSize", "getTouchSize", "create",
    "createInstance"
  }},
  {"Scale9Sprite", "cc.Sprite", {
    "new", "updateWithSprite", "resizableSpriteWithCapInsets", "getCapInsets", "setState",
    "setInsetBottom", "initWithSpriteFrameName", "getSprite", "setInsetTop", "setRenderingType",
    "init", "setPreferredSize", "copyTo", "setSpriteFrame", "getState", "getInsetBottom",
    "setScale9Enabled", "isScale9Enabled", "resetRender", "getRenderingType", "getInsetRight",
    "getOriginalSize", "initWithFile", "getInsetTop", "setInsetLeft", "initWithSpriteFrame",
    "getPreferredSize", "setCapInsets", "getInsetLeft", "setInsetRight", "create",
    "createWithSpriteFrameName", "createWithSpriteFrame"
  }},
  {"Slider", "ccui.Widget", {
    "new", "setPercent", "getMaxPercent", "loadSlidBallTextureNormal", "loadProgressBarTexture",
    "getBallNormalFile", "getSlidBallDisabledRenderer", "setScale9Enabled",
    "getBallPressedFile", "getZoomScale", "setCapInsetProgressBarRenderer",
    "loadSlidBallTextures", "getSlidBallRenderer", "addEventListener", "setMaxPercent",
    "loadBarTexture", "getProgressBarFile", "getCapInsetsBarRenderer",
    "getCapInsetsProgressBarRenderer", "getSlidBallPressedRenderer",
    "loadSlidBallTexturePressed", "getBackFile", "isScale9Enabled", "getBallDisabledFile",
    "setCapInsetsBarRenderer", "getPercent", "setCapInsets", "loadSlidBallTextureDisabled",
    "getSlidBallNormalRenderer", "setZoomScale", "create", "createInstance"
  }},
  {"RichElement", "cc.Ref", {"new", "equalType", "init", "setColor"}},
  {"RichElementCustomNode", "ccui.RichElement", {"new", "init", "create"}},
  {"VBox", "ccui.Layout", {"new", "initWithSize", "create"}},
  {"RadioButtonGroup", "ccui.Widget", {
    "new", "removeRadioButton", "isAllowedNoSelection", "getSelectedButtonIndex",
    "setAllowedNoSelection", "setSelectedButtonWithoutEvent", "addEventListener",
    "removeAllRadioButtons", "getRadioButtonByIndex", "getNumberOfRadioButtons",
    "addRadioButton", "setSelectedButton", "create"
  }},
  {"TabControl", "ccui.Widget", {
    "setHeaderWidth", "removeTab", "getTabCount", "getHeaderDockPlace", "getSelectedTabIndex",
    "insertTab", "ignoreHeadersTextureSize", "getHeaderWidth", "setHeaderDockPlace",
    "setSelectTab", "getTabHeader", "isIgnoreHeadersTextureSize", "setTabChangedEventListener",
    "setHeaderSelectedZoom", "setHeaderHeight", "indexOfTabHeader", "getTabContainer",
    "getHeaderSelectedZoom", "getHeaderHeight", "create"
  }},
  {"ScrollView", "ccui.Layout", {
    "new", "scrollToTop", "getAutoScrollTimeFactor", "scrollToPercentHorizontal",
    "setScrollBarOpacity", "setScrollBarEnabled", "isInertiaScrollEnabled",
    "scrollToPercentBothDirection", "getScrolledPercentBothDirection", "getDirection",
    "setScrollBarColor", "scrollToBottomLeft", "getInnerContainer", "jumpToBottom",
    "setInnerContainerPosition", "setDirection", "scrollToTopLeft", "jumpToTopRight",
    "jumpToTop", "setInnerContainerSize", "getInnerContainerPosition",
    "getScrolledPercentVertical", "isBounceEnabled", "jumpToPercentVertical",
    "addEventListener", "setScrollBarAutoHideTime", "isAutoScrolling",
    "setScrollBarPositionFromCornerForHorizontal", "setInertiaScrollEnabled",
    "setScrollBarAutoHideEnabled", "getScrollBarColor", "setScrollBarWidth", "jumpToTopLeft",
    "isScrollBarEnabled", "jumpToBottomRight", "setTouchTotalTimeThreshold",
    "setAutoScrollVelocityFactor", "getTouchTotalTimeThreshold",
    "getScrollBarPositionFromCornerForHorizontal", "getScrolledPercentHorizontal",
    "setBounceEnabled", "stopAutoScroll", "scrollToTopRight", "isScrolling", "scrollToLeft",
    "jumpToPercentBothDirection", "scrollToPercentVertical", "scrollToBottom",
    "getScrollBarOpacity", "scrollToBottomRight", "setScrollBarPositionFromCorner",
    "setScrollBarPositionFromCornerForVertical", "getScrollBarAutoHideTime", "jumpToLeft",
    "scrollToRight", "getScrollBarPositionFromCornerForVertical", "getScrollBarWidth",
    "isScrollBarAutoHideEnabled", "jumpToBottomLeft", "getAutoScrollVelocityFactor",
    "setAutoScrollTimeFactor", "jumpToRight", "getInnerContainerSize",
    "jumpToPercentHorizontal", "setMaxSpeed", "create", "createInstance"
  }},
  {"ListView", "ccui.ScrollView", {
    "new", "setGravity", "removeLastItem", "getLeftPadding", "getCenterItemInCurrentView",
    "getCurSelectedIndex", "getScrollDuration", "getMagneticAllowedOutOfBoundary",
    "getItemsMargin", "scrollToItem", "jumpToItem", "setTopPadding", "getIndex",
    "pushBackCustomItem", "setCurSelectedIndex", "insertDefaultItem", "setMagneticType",
    "setMagneticAllowedOutOfBoundary", "addEventListener", "doLayout",
    "getTopmostItemInCurrentView", "setPadding", "removeAllItems", "getRightPadding",
    "getBottommostItemInCurrentView", "getItems", "getLeftmostItemInCurrentView",
    "setItemsMargin", "getMagneticType", "getItem", "removeItem", "getTopPadding",
    "pushBackDefaultItem", "setLeftPadding", "getClosestItemToPosition", "setBottomPadding",
    "setScrollDuration", "getClosestItemToPositionInCurrentView",
    "getRightmostItemInCurrentView", "setRightPadding", "setItemModel", "getBottomPadding",
    "insertCustomItem", "pushBackExModel", "insertExModel", "removeExModel", "clearExModel",
    "refreshExModelItem", "refreshAllExModelItem", "resetExModelPos", "setItemAlignToBottom",
    "create", "createInstance"
  }},
  {"TabHeader", "ccui.AbstractCheckButton", {
    "getIndexInTabControl", "getTitleText", "setTitleFontSize", "setTitleFontName",
    "getTitleFontSize", "getTitleFontName", "getTitleColor", "getTitleRenderer", "setTitleText",
    "setTitleColor", "create"
  }},
  {"RichElementNewLine", "ccui.RichElement", {"new", "create"}},
  {"LayoutComponent", "cc.Component", {
    "new", "setStretchWidthEnabled", "setPercentWidth", "getAnchorPosition",
    "setPositionPercentXEnabled", "setStretchHeightEnabled", "setActiveEnabled",
    "getRightMargin", "getSize", "setAnchorPosition", "refreshLayout", "isPercentWidthEnabled",
    "setVerticalEdge", "getTopMargin", "setSizeWidth", "getPercentContentSize",
    "getVerticalEdge", "setPercentWidthEnabled", "isStretchWidthEnabled", "setLeftMargin",
    "getSizeWidth", "setPositionPercentYEnabled", "getSizeHeight", "getPositionPercentY",
    "getPositionPercentX", "setTopMargin", "getPercentHeight", "getUsingPercentContentSize",
    "setPositionPercentY", "setPositionPercentX", "setRightMargin", "isPositionPercentYEnabled",
    "setPercentHeight", "setPercentOnlyEnabled", "setHorizontalEdge", "setPosition",
    "setUsingPercentContentSize", "getLeftMargin", "getPosition", "setSizeHeight",
    "isPositionPercentXEnabled", "getBottomMargin", "setPercentHeightEnabled",
    "setPercentContentSize", "isPercentHeightEnabled", "getPercentWidth", "getHorizontalEdge",
    "isStretchHeightEnabled", "setBottomMargin", "setSize", "create", "bindLayoutComponent"
  }},
  {"Button", "ccui.Widget", {
    "new", "getNormalTextureSize", "getTitleText", "setTitleLabel", "setTitleFontSize",
    "resetPressedRender", "setScale9Enabled", "resetDisabledRender", "getTitleRenderer",
    "getRendererClicked", "getDisabledFile", "getZoomScale", "getCapInsetsDisabledRenderer",
    "setTitleColor", "getNormalFile", "resetNormalRender", "getRendererDisabled",
    "setCapInsetsDisabledRenderer", "setCapInsets", "loadTextureDisabled", "init",
    "setTitleText", "setCapInsetsNormalRenderer", "loadTexturePressed", "setTitleFontName",
    "getCapInsetsNormalRenderer", "setTitleAlignment", "getCapInsetsPressedRenderer",
    "loadTextures", "isScale9Enabled", "loadTextureNormal", "setCapInsetsPressedRenderer",
    "getPressedFile", "getTitleLabel", "getTitleFontSize", "getRendererNormal",
    "getTitleFontName", "getTitleColor", "setPressedActionEnabled", "setZoomScale", "create",
    "createInstance"
  }},
  {"LayoutParameter", "cc.Ref", {
    "new", "clone", "getLayoutType", "createCloneInstance", "copyProperties", "create"
  }},
  {"LinearLayoutParameter", "ccui.LayoutParameter", {"new", "setGravity", "getGravity", "create"}},
  {"RadioButton", "ccui.AbstractCheckButton", {
    "new", "addEventListener", "create", "createInstance"
  }},
  {"ImageView", "ccui.Widget", {
    "new", "getBlendFunc", "loadTexture", "setBlendFunc", "init", "setScale9Enabled",
    "setTextureRect", "setCapInsets", "getRenderFile", "getCapInsets", "isScale9Enabled",
    "create", "createInstance"
  }},
  {"HBox", "ccui.Layout", {"new", "initWithSize", "create"}},
  {"RichElementText", "ccui.RichElement", {"new", "init", "create"}},
  {"PageView", "ccui.ListView", {
    "new", "setIndicatorSpaceBetweenIndexNodes", "insertPage", "setIndicatorIndexNodesOpacity",
    "setIndicatorSelectedIndexOpacity", "removeAllPages", "setAutoScrollStopEpsilon",
    "setIndicatorIndexNodesScale", "setIndicatorEnabled", "setIndicatorSelectedIndexColor",
    "addEventListener", "getIndicatorPosition", "setCurrentPageIndex",
    "getIndicatorIndexNodesColor", "getIndicatorSelectedIndexColor",
    "getIndicatorIndexNodesScale", "setIndicatorPosition", "getIndicatorSelectedIndexOpacity",
    "scrollToPage", "setIndicatorPositionAsAnchorPoint", "scrollToItem",
    "setIndicatorIndexNodesColor", "getIndicatorIndexNodesOpacity",
    "getIndicatorPositionAsAnchorPoint", "getCurrentPageIndex", "removePage",
    "setIndicatorIndexNodesTexture", "getIndicatorEnabled", "removePageAtIndex",
    "getIndicatorSpaceBetweenIndexNodes", "addPage", "create", "createInstance"
  }},
  {"Helper", nil, {
    "getSubStringOfUTF8String", "convertBoundingBoxToScreen", "changeLayoutSystemActiveState",
    "seekActionWidgetByActionTag", "seekWidgetByName", "seekWidgetByTag",
    "restrictCapInsetRect", "doLayout"
  }},
  {"EditBox", "ccui.Widget", {
    "new", "getFontSize", "keyboardDidShow", "getScriptEditBoxHandler", "getText",
    "getInputMode", "getPlaceholderFontName", "keyboardDidHide", "setPlaceholderFontName",
    "getPlaceholderFontSize", "getPlaceHolder", "setFontName", "registerScriptEditBoxHandler",
    "setPlaceholderFontSize", "setInputMode", "unregisterScriptEditBoxHandler",
    "keyboardWillShow", "setPlaceholderFontColor", "getReturnType", "setFontColor",
    "getFontName", "keyboardWillHide", "touchDownAction", "getFontColor", "getInputFlag",
    "getTextHorizontalAlignment", "setPlaceholderFont", "setFontSize",
    "initWithSizeAndBackgroundSprite", "setPlaceHolder", "setReturnType", "setInputFlag",
    "getMaxLength", "setText", "getPlaceholderFontColor", "setMaxLength", "setFont",
    "setTextHorizontalAlignment", "create"
  }},
  {"Text", "ccui.Widget", {
    "new", "enableShadow", "getFontSize", "getString", "disableEffect", "getLabelEffectType",
    "getTextColor", "setTextVerticalAlignment", "setFontName", "setTouchScaleChangeEnabled",
    "getShadowOffset", "setString", "getOutlineSize", "init", "getShadowBlurRadius",
    "isTouchScaleChangeEnabled", "getFontName", "setTextAreaSize", "getStringLength",
    "getAutoRenderSize", "enableOutline", "getEffectColor", "getType",
    "getTextHorizontalAlignment", "isShadowEnabled", "setFontSize", "getShadowColor",
    "setTextColor", "enableGlow", "getLetter", "getTextVerticalAlignment", "getTextAreaSize",
    "setTextHorizontalAlignment", "create", "createInstance"
  }},
  {"RichText", "ccui.Widget", {
    "new", "insertElement", "setAnchorTextOutline", "getFontSize", "pushBackElement",
    "setAnchorTextBold", "getAnchorFontColor", "getAnchorTextShadowBlurRadius",
    "setAnchorTextShadow", "isAnchorTextItalicEnabled", "setAnchorFontColor", "setFontFace",
    "setAnchorTextGlow", "getHorizontalAlignment", "setHorizontalAlignment", "setAnchorTextDel",
    "getAnchorTextOutlineColor3B", "stringWithColor4B", "getAnchorFontColor3B", "formatText",
    "getAnchorTextGlowColor3B", "openUrl", "getFontFace", "setFontColor",
    "isAnchorTextGlowEnabled", "getDefaults", "isAnchorTextUnderlineEnabled", "getFontColor",
    "isAnchorTextShadowEnabled", "getAnchorTextOutlineSize", "setVerticalSpace",
    "isAnchorTextDelEnabled", "setDefaults", "setWrapMode", "setFontSize", "removeElement",
    "setAnchorTextItalic", "getAnchorTextShadowOffset", "isAnchorTextBoldEnabled",
    "getAnchorTextShadowColor3B", "stringWithColor3B", "isAnchorTextOutlineEnabled",
    "getFontColor3B", "getWrapMode", "setAnchorTextUnderline", "color3BWithString",
    "getItemList", "create", "createWithXML", "getRenderSize"
  }},
  {"RichElementImage", "ccui.RichElement", {
    "new", "setHeight", "init", "setWidth", "setUrl", "create"
  }},
  {"RelativeLayoutParameter", "ccui.LayoutParameter", {
    "new", "setAlign", "setRelativeToWidgetName", "getRelativeName", "getRelativeToWidgetName",
    "setRelativeName", "getAlign", "create"
  }},
}
