-- Functions each class of module cc installs, as the generated
-- registration lists them: {class, base, names in registration order}.
return {
  {"Action", "Ref", {
    "startWithTarget", "setOriginalTarget", "clone", "getOriginalTarget", "stop", "update",
    "getTarget", "getFlags", "step", "setTag", "setFlags", "getTag", "setTarget", "isDone",
    "reverse"
  }},
  {"ActionCamera", "ActionInterval", {
    "new", "setEye", "getEye", "setUp", "getCenter", "setCenter", "getUp"
  }},
  {"ActionEase", "ActionInterval", {"initWithAction", "getInnerAction"}},
  {"ActionFloat", "ActionInterval", {"new", "initWithDuration", "create"}},
  {"ActionInstant", "FiniteTimeAction", {}},
  {"ActionInterval", "FiniteTimeAction", {
    "getAmplitudeRate", "initWithDuration", "setAmplitudeRate", "getElapsed"
  }},
  {"ActionManager", "Ref", {
    "new", "getActionByTag", "removeActionByTag", "removeActionsByFlags", "removeAllActions",
    "addAction", "resumeTarget", "getNumberOfRunningActions", "pauseTarget",
    "getNumberOfRunningActionsInTarget", "removeAllActionsFromTarget", "resumeTargets",
    "removeAction", "pauseAllRunningActions", "update", "removeAllActionsByTag",
    "getNumberOfRunningActionsInTargetByTag"
  }},
  {"ActionTween", "ActionInterval", {"initWithDuration", "create"}},
  {"AmbientLight", "BaseLight", {"new", "create"}},
  {"Animate", "ActionInterval", {
    "new", "initWithAnimation", "getAnimation", "getCurrentFrameIndex", "setAnimation", "create"
  }},
  {"Animation", "Ref", {
    "new", "getLoops", "addSpriteFrame", "setRestoreOriginalFrame", "clone", "getDuration",
    "initWithAnimationFrames", "init", "setFrames", "getFrames", "setLoops", "setDelayPerUnit",
    "addSpriteFrameWithFile", "getTotalDelayUnits", "getDelayPerUnit", "initWithSpriteFrames",
    "getRestoreOriginalFrame", "addSpriteFrameWithTexture", "create", "createWithSpriteFrames"
  }},
  {"AnimationCache", "Ref", {
    "new", "getAnimation", "addAnimation", "init", "addAnimationsWithDictionary",
    "removeAnimation", "addAnimations", "destroyInstance", "getInstance", "removeAllAnimation"
  }},
  {"AnimationFrame", "Ref", {
    "new", "setSpriteFrame", "getUserInfo", "setDelayUnits", "clone", "getSpriteFrame",
    "getDelayUnits", "setUserInfo", "initWithSpriteFrame", "create"
  }},
  {"Application", nil, {
    "getTargetPlatform", "getCurrentLanguage", "getCurrentLanguageCode", "openURL", "getVersion",
    "setAnimationInterval", "getInstance"
  }},
  {"AsyncTaskPool", nil, {"new", "enqueue", "stopTasks", "destroyInstance", "getInstance"}},
  {"AtlasNode", "Node", {
    "new", "updateAtlasValues", "initWithTileFile", "getTexture", "setTextureAtlas",
    "setBlendFunc", "getTextureAtlas", "getBlendFunc", "getQuadsToDraw", "setTexture",
    "initWithTexture", "setQuadsToDraw", "create"
  }},
  {"AutoPolygon", nil, {"new"}},
  {"BaseLight", "Node", {
    "setEnabled", "getIntensity", "isEnabled", "getLightType", "setLightFlag", "setIntensity",
    "getLightFlag"
  }},
  {"BezierBy", "ActionInterval", {"new", "initWithDuration"}},
  {"BezierTo", "BezierBy", {"new", "initWithDuration"}},
  {"Blink", "ActionInterval", {"new", "initWithDuration", "create"}},
  {"CallFunc", "ActionInstant", {"new", "execute", "getTargetCallback", "setTargetCallback"}},
  {"Camera", "Node", {
    "new", "restore", "getDepth", "getViewProjectionMatrix", "applyViewport", "setBackgroundBrush",
    "lookAt", "apply", "getBackgroundBrush", "getProjectionMatrix", "isBrushValid",
    "getDepthInView", "restoreViewport", "clearBackground", "setAdditionalProjection",
    "setViewport", "initDefault", "getCameraFlag", "getType", "initOrthographic", "getRenderOrder",
    "isVisibleInFrustum", "setDepth", "setScene", "projectGL", "restoreFrameBufferObject",
    "getViewMatrix", "getNearPlane", "project", "setCameraFlag", "getFarPlane",
    "applyFrameBufferObject", "setFrameBufferObject", "isViewProjectionUpdated", "initPerspective",
    "createOrthographic", "getVisitingCamera", "create", "createPerspective", "getDefaultViewport",
    "setDefaultViewport", "getDefaultCamera"
  }},
  {"CameraBackgroundBrush", "Ref", {
    "new", "getBrushType", "drawBackground", "init", "isValid", "createSkyboxBrush",
    "createColorBrush", "createNoneBrush", "createDepthBrush"
  }},
  {"CameraBackgroundColorBrush", "CameraBackgroundDepthBrush", {"new", "setColor", "create"}},
  {"CameraBackgroundDepthBrush", "CameraBackgroundBrush", {"new", "setDepth", "create"}},
  {"CameraBackgroundSkyBoxBrush", "CameraBackgroundBrush", {
    "new", "setTextureValid", "setTexture", "setActived", "isActived", "create"
  }},
  {"CardinalSplineBy", "CardinalSplineTo", {"new"}},
  {"CardinalSplineTo", "ActionInterval", {"new", "getPoints", "updatePosition", "initWithDuration"}},
  {"CatmullRomBy", "CardinalSplineBy", {"initWithDuration"}},
  {"CatmullRomTo", "CardinalSplineTo", {"initWithDuration"}},
  {"ClippingNode", "Node", {
    "hasContent", "setInverted", "setStencil", "getAlphaThreshold", "init", "getStencil",
    "setAlphaThreshold", "isInverted", "create"
  }},
  {"ClippingRectangleNode", "Node", {
    "isClippingEnabled", "setClippingEnabled", "getClippingRegion", "setClippingRegion", "create"
  }},
  {"Component", "Ref", {
    "setEnabled", "onRemove", "setName", "isEnabled", "update", "getOwner", "init", "setOwner",
    "getName", "onAdd", "create"
  }},
  {"ComponentLua", "Component", {"new", "getScriptObject", "update", "create"}},
  {"Console", "Ref", {
    "addSubCommand", "listenOnTCP", "log", "getSubCommand", "delCommand", "stop", "getCommand",
    "listenOnFileDescriptor", "setBindAddress", "delSubCommand", "isIpv6Server"
  }},
  {"DelayTime", "ActionInterval", {"new", "create"}},
  {"Device", nil, {
    "setAccelerometerEnabled", "setAccelerometerInterval", "setKeepScreenOn", "vibrate", "getDPI"
  }},
  {"DirectionLight", "BaseLight", {
    "new", "getDirection", "getDirectionInWorld", "setDirection", "create"
  }},
  {"Director", nil, {
    "pause", "pushProjectionMatrix", "popProjectionMatrix", "setEventDispatcher",
    "loadProjectionIdentityMatrix", "setContentScaleFactor", "getContentScaleFactor",
    "getWinSizeInPixels", "getDeltaTime", "setGLDefaultValues", "setActionManager",
    "setAlphaBlending", "popToRootScene", "loadMatrix", "getNotificationNode", "getWinSize",
    "getTextureCache", "isSendCleanupToScene", "getVisibleOrigin", "mainLoop", "setDepthTest",
    "getFrameRate", "getSecondsPerFrame", "resetMatrixStack", "convertToUI", "pushMatrix",
    "setDefaultValues", "init", "setScheduler", "multiplyProjectionMatrix", "getMatrix", "isValid",
    "startAnimation", "getOpenGLView", "getRunningScene", "setViewport", "stopAnimation",
    "popToSceneStackLevel", "resume", "isNextDeltaTimeZero", "setClearColor", "endToLua",
    "setOpenGLView", "convertToGL", "purgeCachedData", "getTotalFrames", "runWithScene",
    "setNotificationNode", "drawScene", "restart", "popScene", "loadIdentityMatrix",
    "isDisplayStats", "setProjection", "getConsole", "multiplyMatrix", "getZEye",
    "setNextDeltaTimeZero", "popMatrix", "getVisibleSize", "loadProjectionMatrix",
    "initProjectionMatrixStack", "getScheduler", "pushScene", "getAnimationInterval", "isPaused",
    "setDisplayStats", "getEventDispatcher", "replaceScene", "setAnimationInterval",
    "getActionManager", "getInstance"
  }},
  {"DrawNode", "Node", {
    "new", "drawLine", "drawRect", "drawSolidCircle", "setLineWidth", "onDrawGLPoint", "drawDot",
    "drawSegment", "getBlendFunc", "onDraw", "drawCircle", "drawQuadBezier", "onDrawGLLine",
    "drawTriangle", "setBlendFunc", "clear", "drawSolidRect", "getLineWidth", "drawPoint",
    "drawCubicBezier", "create"
  }},
  {"EaseBackIn", "ActionEase", {"new", "create"}},
  {"EaseBackInOut", "ActionEase", {"new", "create"}},
  {"EaseBackOut", "ActionEase", {"new", "create"}},
  {"EaseBezierAction", "ActionEase", {"new", "setBezierParamer", "create"}},
  {"EaseBounce", "ActionEase", {}},
  {"EaseBounceIn", "ActionEase", {"new", "create"}},
  {"EaseBounceInOut", "ActionEase", {"new", "create"}},
  {"EaseBounceOut", "ActionEase", {"new", "create"}},
  {"EaseCircleActionIn", "ActionEase", {"new", "create"}},
  {"EaseCircleActionInOut", "ActionEase", {"new", "create"}},
  {"EaseCircleActionOut", "ActionEase", {"new", "create"}},
  {"EaseCubicActionIn", "ActionEase", {"new", "create"}},
  {"EaseCubicActionInOut", "ActionEase", {"new", "create"}},
  {"EaseCubicActionOut", "ActionEase", {"new", "create"}},
  {"EaseElastic", "ActionEase", {"setPeriod", "initWithAction", "getPeriod"}},
  {"EaseElasticIn", "EaseElastic", {"new", "create"}},
  {"EaseElasticInOut", "EaseElastic", {"new", "create"}},
  {"EaseElasticOut", "EaseElastic", {"new", "create"}},
  {"EaseExponentialIn", "ActionEase", {"new", "create"}},
  {"EaseExponentialInOut", "ActionEase", {"new", "create"}},
  {"EaseExponentialOut", "ActionEase", {"new", "create"}},
  {"EaseIn", "EaseRateAction", {"new", "create"}},
  {"EaseInOut", "EaseRateAction", {"new", "create"}},
  {"EaseOut", "EaseRateAction", {"new", "create"}},
  {"EaseQuadraticActionIn", "ActionEase", {"new", "create"}},
  {"EaseQuadraticActionInOut", "ActionEase", {"new", "create"}},
  {"EaseQuadraticActionOut", "ActionEase", {"new", "create"}},
  {"EaseQuarticActionIn", "ActionEase", {"new", "create"}},
  {"EaseQuarticActionInOut", "ActionEase", {"new", "create"}},
  {"EaseQuarticActionOut", "ActionEase", {"new", "create"}},
  {"EaseQuinticActionIn", "ActionEase", {"new", "create"}},
  {"EaseQuinticActionInOut", "ActionEase", {"new", "create"}},
  {"EaseQuinticActionOut", "ActionEase", {"new", "create"}},
  {"EaseRateAction", "ActionEase", {"setRate", "initWithAction", "getRate", "create"}},
  {"EaseSineIn", "ActionEase", {"new", "create"}},
  {"EaseSineInOut", "ActionEase", {"new", "create"}},
  {"EaseSineOut", "ActionEase", {"new", "create"}},
  {"Event", "Ref", {"new", "isStopped", "getType", "getCurrentTarget", "stopPropagation"}},
  {"EventAcceleration", "Event", {}},
  {"EventController", "Event", {
    "new", "getControllerEventType", "setConnectStatus", "isConnected", "setKeyCode",
    "getController", "getKeyCode"
  }},
  {"EventCustom", "Event", {"new", "getEventName"}},
  {"EventDispatcher", "Ref", {
    "new", "pauseEventListenersForTarget", "addEventListenerWithSceneGraphPriority", "setEnabled",
    "addEventListenerWithFixedPriority", "removeEventListener", "dispatchCustomEvent",
    "resumeEventListenersForTarget", "removeEventListenersForTarget", "setPriority",
    "addCustomEventListener", "dispatchEvent", "hasEventListener", "removeAllEventListeners",
    "removeCustomEventListeners", "isEnabled", "removeEventListenersForType"
  }},
  {"EventFocus", "Event", {"new"}},
  {"EventKeyboard", "Event", {"new"}},
  {"EventListener", "Ref", {"setEnabled", "isEnabled", "clone", "checkAvailable"}},
  {"EventListenerAcceleration", "EventListener", {"new", "init"}},
  {"EventListenerController", "EventListener", {}},
  {"EventListenerCustom", "EventListener", {"new"}},
  {"EventListenerFocus", "EventListener", {"new", "init"}},
  {"EventListenerKeyboard", "EventListener", {"new", "init"}},
  {"EventListenerMouse", "EventListener", {"new", "init"}},
  {"EventListenerTouchAllAtOnce", "EventListener", {"new", "init"}},
  {"EventListenerTouchOneByOne", "EventListener", {"new", "isSwallowTouches", "setSwallowTouches", "init"}},
  {"EventMouse", "Event", {
    "new", "getPreviousLocationInView", "getLocation", "getMouseButton", "getPreviousLocation",
    "getDelta", "setScrollData", "getStartLocationInView", "getStartLocation", "setMouseButton",
    "getLocationInView", "getScrollY", "getScrollX", "getCursorX", "getCursorY",
    "setCursorPosition"
  }},
  {"EventTouch", "Event", {"new", "getEventCode", "setEventCode"}},
  {"FadeIn", "FadeTo", {"new", "setReverseAction", "create"}},
  {"FadeOut", "FadeTo", {"new", "setReverseAction", "create"}},
  {"FadeOutBLTiles", "FadeOutTRTiles", {"new", "create"}},
  {"FadeOutDownTiles", "FadeOutUpTiles", {"new", "create"}},
  {"FadeOutTRTiles", "TiledGrid3DAction", {
    "new", "turnOnTile", "turnOffTile", "transformTile", "testFunc", "create"
  }},
  {"FadeOutUpTiles", "FadeOutTRTiles", {"new", "create"}},
  {"FadeTo", "ActionInterval", {"new", "initWithDuration", "create"}},
  {"FileUtils", nil, {
    "fullPathForFilename", "getStringFromFile", "setFilenameLookupDictionary", "removeFile",
    "listFilesRecursivelyAsync", "isAbsolutePath", "renameFile", "getDefaultResourceRootPath",
    "loadFilenameLookup", "isPopupNotify", "getValueVectorFromFile", "getSearchPaths",
    "writeToFile", "getOriginalSearchPaths", "getNewFilename", "listFiles", "getValueMapFromFile",
    "getFileSize", "getValueMapFromData", "removeDirectory", "setSearchPaths", "writeStringToFile",
    "setSearchResolutionsOrder", "addSearchResolutionsOrder", "addSearchPath",
    "writeValueVectorToFile", "isFileExist", "purgeCachedEntries", "fullPathFromRelativeFile",
    "getSuitableFOpen", "writeValueMapToFile", "getFileExtension", "setWritablePath",
    "setPopupNotify", "isDirectoryExist", "setDefaultResourceRootPath",
    "getSearchResolutionsOrder", "createDirectory", "listFilesAsync", "getWritablePath",
    "listFilesRecursively", "destroyInstance", "getInstance", "setFileLinkEnable", "loadFileLink",
    "decompressZip"
  }},
  {"FiniteTimeAction", "Action", {"setDuration", "getDuration"}},
  {"FlipX", "ActionInstant", {"new", "initWithFlipX", "create"}},
  {"FlipX3D", "Grid3DAction", {"new", "initWithSize", "initWithDuration", "create"}},
  {"FlipY", "ActionInstant", {"new", "initWithFlipY", "create"}},
  {"FlipY3D", "FlipX3D", {"new", "create"}},
  {"Follow", "Action", {
    "new", "setBoundarySet", "initWithTarget", "initWithTargetAndOffset", "isBoundarySet",
    "create", "createWithOffset"
  }},
  {"GLProgram", "Ref", {
    "new", "getFragmentShaderLog", "initWithByteArrays", "initWithFilenames", "use",
    "getVertexShaderLog", "setUniformsForBuiltins", "updateUniforms", "setUniformLocationI32",
    "reset", "bindAttribLocation", "getAttribLocation", "link", "createWithByteArrays",
    "createWithFilenames"
  }},
  {"GLProgramCache", "Ref", {
    "new", "reloadDefaultGLProgramsRelativeToLights", "addGLProgram", "reloadDefaultGLPrograms",
    "loadDefaultGLPrograms", "getGLProgram", "destroyInstance", "getInstance"
  }},
  {"GLProgramState", "Ref", {
    "getVertexAttribsFlags", "setUniformVec4", "applyAutoBinding", "setUniformVec2",
    "setUniformVec3", "apply", "getNodeBinding", "setUniformVec4v", "applyGLProgram",
    "setNodeBinding", "setUniformInt", "setParameterAutoBinding", "setUniformVec2v",
    "getUniformCount", "applyAttributes", "clone", "setGLProgram", "setUniformFloatv",
    "getGLProgram", "setUniformTexture", "applyUniforms", "setUniformFloat", "setUniformMat4",
    "setUniformVec3v", "getVertexAttribCount", "create", "getOrCreateWithGLProgramName",
    "getOrCreateWithGLProgram", "getOrCreateWithShaders"
  }},
  {"GLView", "Ref", {
    "setFrameSize", "getViewPortRect", "setContentScaleFactor", "getContentScaleFactor",
    "setIMEKeyboardState", "getVR", "setScissorInPoints", "getViewName", "isOpenGLReady",
    "setCursorVisible", "getFrameSize", "getScaleY", "getScaleX", "getVisibleOrigin",
    "setFrameZoomFactor", "getFrameZoomFactor", "getDesignResolutionSize", "windowShouldClose",
    "swapBuffers", "setDesignResolutionSize", "getResolutionPolicy", "endToLua", "isRetinaDisplay",
    "renderScene", "setVR", "setViewPortInPoints", "getScissorRect", "getRetinaFactor",
    "setViewName", "getVisibleRect", "getVisibleSize", "isScissorEnabled", "pollEvents",
    "setGLContextAttrs", "getGLContextAttrs"
  }},
  {"GLViewImpl", "GLView", {"createWithRect", "create", "createWithFullScreen"}},
  {"Grid3D", "GridBase", {"new", "getNeedDepthTestForBlit", "setNeedDepthTestForBlit", "create"}},
  {"Grid3DAction", "GridAction", {"getGridRect"}},
  {"GridAction", "ActionInterval", {"getGrid", "initWithDuration"}},
  {"GridBase", "Ref", {
    "setGridSize", "setGridRect", "afterBlit", "getGridRect", "afterDraw", "beforeDraw",
    "calculateVertexPoints", "isTextureFlipped", "getGridSize", "getStep", "set2DProjection",
    "setStep", "setTextureFlipped", "blit", "setActive", "getReuseGrid", "initWithSize",
    "beforeBlit", "setReuseGrid", "isActive", "reuse", "create"
  }},
  {"Hide", "ActionInstant", {"new", "create"}},
  {"Image", "Ref", {
    "new", "hasPremultipliedAlpha", "saveToFile", "hasAlpha", "isCompressed", "getHeight",
    "initWithImageFile", "getWidth", "getBitPerPixel", "getFileType", "getFilePath",
    "getNumberOfMipmaps", "getRenderFormat", "setPVRImagesHavePremultipliedAlpha",
    "setPNGPremultipliedAlphaEnabled", "getPixelColor"
  }},
  {"JumpBy", "ActionInterval", {"new", "initWithDuration", "create"}},
  {"JumpTiles3D", "TiledGrid3DAction", {
    "new", "setAmplitudeRate", "initWithDuration", "getAmplitude", "getAmplitudeRate",
    "setAmplitude", "create"
  }},
  {"JumpTo", "JumpBy", {"new", "initWithDuration", "create"}},
  {"Label", "Node", {
    "isClipMarginEnabled", "enableShadow", "setDimensions", "getWidth", "getString", "getHeight",
    "disableEffect", "setTTFConfig", "getTextColor", "getBlendFunc", "enableWrap", "setWidth",
    "getAdditionalKerning", "getBMFontSize", "getMaxLineWidth", "getHorizontalAlignment",
    "getShadowOffset", "getLineSpacing", "setClipMarginEnabled", "setString", "setSystemFontName",
    "isWrapEnabled", "getOutlineSize", "setBMFontFilePath", "initWithTTF", "getFontAtlas",
    "setLineHeight", "setSystemFontSize", "setOverflow", "enableStrikethrough", "updateContent",
    "getStringLength", "setLineBreakWithoutSpace", "getStringNumLines", "enableOutline",
    "getShadowBlurRadius", "getEffectColor", "removeAllChildrenWithCleanup", "setCharMap",
    "getDimensions", "setMaxLineWidth", "getSystemFontName", "setVerticalAlignment",
    "setLineSpacing", "getLineHeight", "getShadowColor", "getTTFConfig", "enableItalics",
    "setTextColor", "getLetter", "setHeight", "isShadowEnabled", "enableGlow", "getOverflow",
    "getVerticalAlignment", "setAdditionalKerning", "getSystemFontSize", "setBlendFunc",
    "getTextAlignment", "getBMFontFilePath", "setHorizontalAlignment", "enableBold",
    "enableUnderline", "getLabelEffectType", "setAlignment", "requestSystemFontRefresh",
    "setBMFontSize", "createWithBMFont", "create", "createWithCharMap", "createWithSystemFont"
  }},
  {"LabelAtlas", "AtlasNode", {"new", "setString", "initWithString", "getString", "_create"}},
  {"LabelLetter", "Sprite", {"setVisible"}},
  {"Layer", "Node", {"new", "create"}},
  {"LayerColor", "Layer", {
    "new", "changeWidthAndHeight", "getBlendFunc", "setBlendFunc", "changeWidth", "initWithColor",
    "changeHeight", "create"
  }},
  {"LayerGradient", "LayerColor", {
    "new", "getStartColor", "isCompressedInterpolation", "getStartOpacity", "setVector",
    "setStartOpacity", "setCompressedInterpolation", "setEndOpacity", "getVector", "setEndColor",
    "initWithColor", "getEndColor", "getEndOpacity", "setStartColor", "create"
  }},
  {"LayerMultiplex", "Layer", {
    "new", "initWithArray", "switchToAndReleaseMe", "addLayer", "switchTo"
  }},
  {"LayerRadialGradient", "Layer", {
    "new", "getStartColor", "getBlendFunc", "getStartColor3B", "getStartOpacity", "setCenter",
    "getEndColor", "setStartOpacity", "getCenter", "setEndOpacity", "setExpand", "getEndOpacity",
    "initWithColor", "setEndColor", "getEndColor3B", "setRadius", "setStartColor", "getExpand",
    "setBlendFunc", "getRadius", "create"
  }},
  {"Lens3D", "Grid3DAction", {
    "new", "setConcave", "initWithDuration", "setLensEffect", "getLensEffect", "setPosition",
    "getPosition", "create"
  }},
  {"Liquid", "Grid3DAction", {
    "new", "setAmplitudeRate", "initWithDuration", "getAmplitude", "getAmplitudeRate",
    "setAmplitude", "create"
  }},
  {"Material", "RenderState", {
    "clone", "getTechniqueCount", "setName", "getTechniqueByIndex", "getName", "getTechniques",
    "setTechnique", "getTechniqueByName", "addTechnique", "getTechnique", "createWithFilename",
    "createWithGLStateProgram", "createWithProperties"
  }},
  {"Menu", "Layer", {
    "new", "initWithArray", "setEnabled", "alignItemsVertically", "isEnabled",
    "alignItemsHorizontallyWithPadding", "alignItemsVerticallyWithPadding",
    "alignItemsHorizontally"
  }},
  {"MenuItem", "Node", {
    "new", "setEnabled", "activate", "isEnabled", "selected", "isSelected", "unselected", "rect"
  }},
  {"MenuItemAtlasFont", "MenuItemLabel", {"new", "initWithString"}},
  {"MenuItemFont", "MenuItemLabel", {
    "new", "getFontNameObj", "setFontNameObj", "initWithString", "getFontSizeObj",
    "setFontSizeObj", "setFontName", "getFontSize", "getFontName", "setFontSize"
  }},
  {"MenuItemImage", "MenuItemSprite", {
    "new", "setDisabledSpriteFrame", "setSelectedSpriteFrame", "setNormalSpriteFrame", "init",
    "initWithNormalImage"
  }},
  {"MenuItemLabel", "MenuItem", {
    "new", "setLabel", "getString", "getDisabledColor", "setString", "initWithLabel",
    "setDisabledColor", "getLabel"
  }},
  {"MenuItemSprite", "MenuItem", {
    "new", "setEnabled", "selected", "setNormalImage", "setDisabledImage", "initWithNormalSprite",
    "setSelectedImage", "getDisabledImage", "getSelectedImage", "getNormalImage", "unselected"
  }},
  {"MenuItemToggle", "MenuItem", {
    "new", "setSubItems", "initWithItem", "getSelectedIndex", "addSubItem", "getSelectedItem",
    "setSelectedIndex"
  }},
  {"MotionStreak", "Node", {
    "new", "reset", "setTexture", "getTexture", "tintWithColor", "setBlendFunc",
    "setStartingPositionInitialized", "getBlendFunc", "isStartingPositionInitialized",
    "isFastMode", "getStroke", "initWithFade", "setFastMode", "setStroke", "create"
  }},
  {"MotionStreak3D", "Node", {
    "new", "reset", "setTexture", "getTexture", "tintWithColor", "getSweepAxis", "setBlendFunc",
    "setStartingPositionInitialized", "getBlendFunc", "isStartingPositionInitialized", "getStroke",
    "initWithFade", "setSweepAxis", "setStroke", "create"
  }},
  {"MoveBy", "ActionInterval", {"new", "initWithDuration", "create"}},
  {"MoveTo", "MoveBy", {"new", "initWithDuration", "create"}},
  {"Node", "Ref", {
    "new", "addChild", "removeComponent", "setPhysicsBody", "getDescription", "setRotationSkewY",
    "setOpacityModifyRGB", "setCascadeOpacityEnabled", "getChildren", "setOnExitCallback",
    "setActionManager", "convertToWorldSpaceAR", "isIgnoreAnchorPointForPosition",
    "getChildByName", "updateDisplayedOpacity", "init", "getCameraMask", "setRotation",
    "setScaleZ", "setScaleY", "setScaleX", "setRotationSkewX",
    "setonEnterTransitionDidFinishCallback", "removeAllComponents", "_setLocalZOrder",
    "setCameraMask", "getTag", "getGLProgram", "getNodeToWorldTransform", "getPosition3D",
    "removeChild", "convertToWorldSpace", "getScene", "getEventDispatcher", "setSkewX",
    "setGLProgramState", "setOnEnterCallback", "stopActionsByFlags", "setNormalizedPosition",
    "setonExitTransitionDidStartCallback", "convertTouchToNodeSpace", "removeAllChildren",
    "getNodeToParentAffineTransform", "isCascadeOpacityEnabled", "setParent", "getName", "resume",
    "getRotation3D", "getNodeToParentTransform", "convertTouchToNodeSpaceAR", "convertToNodeSpace",
    "setPositionNormalized", "pause", "isOpacityModifyRGB", "setPosition", "stopActionByTag",
    "reorderChild", "setSkewY", "setPositionZ", "setRotation3D", "setPositionX",
    "setNodeToParentTransform", "getAnchorPoint", "getNumberOfRunningActions", "updateTransform",
    "setGLProgram", "isVisible", "getChildrenCount", "convertToNodeSpaceAR", "addComponent",
    "runAction", "visit", "getRotation", "getPhysicsBody", "getAnchorPointInPoints",
    "removeChildByName", "getGLProgramState", "setScheduler", "stopAllActions", "getSkewX",
    "getSkewY", "getDisplayedColor", "getActionByTag", "setName", "update", "getDisplayedOpacity",
    "getLocalZOrder", "getScheduler", "getParentToNodeAffineTransform", "getPositionNormalized",
    "setColor", "isRunning", "getParent", "getPositionZ", "getPositionY", "getPositionX",
    "removeChildByTag", "setPositionY", "getNodeToWorldAffineTransform", "updateDisplayedColor",
    "setVisible", "getParentToNodeTransform", "isScheduled", "setGlobalZOrder", "setScale",
    "getChildByTag", "getScaleZ", "getScaleY", "getScaleX", "setLocalZOrder",
    "getWorldToNodeAffineTransform", "setCascadeColorEnabled", "setOpacity", "cleanup",
    "getComponent", "getContentSize", "stopAllActionsByTag", "getColor", "getBoundingBox",
    "setIgnoreAnchorPointForPosition", "setEventDispatcher", "getGlobalZOrder", "draw",
    "setUserObject", "removeFromParent", "setPosition3D", "getNumberOfRunningActionsByTag",
    "sortAllChildren", "getWorldToNodeTransform", "getScale", "getOpacity", "updateOrderOfArrival",
    "getNormalizedPosition", "getRotationSkewX", "getRotationSkewY", "setTag",
    "isCascadeColorEnabled", "stopAction", "getActionManager", "create", "getAttachedNodeCount",
    "transformPoint"
  }},
  {"NodeGrid", "Node", {
    "new", "setGridRect", "setTarget", "setGrid", "getGrid", "getGridRect", "create"
  }},
  {"OrbitCamera", "ActionCamera", {"new", "initWithDuration", "create"}},
  {"PageTurn3D", "Grid3DAction", {"create"}},
  {"ParallaxNode", "Node", {"new", "addChild", "removeAllChildrenWithCleanup", "create"}},
  {"ParticleBatchNode", "Node", {
    "new", "setTexture", "initWithTexture", "disableParticle", "getTexture", "setTextureAtlas",
    "initWithFile", "setBlendFunc", "removeAllChildrenWithCleanup", "getTextureAtlas",
    "getBlendFunc", "insertChild", "removeChildAtIndex", "create", "createWithTexture"
  }},
  {"ParticleData", nil, {"new", "release", "getMaxCount", "init", "copyParticle"}},
  {"ParticleExplosion", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleFire", "ParticleSystemQuad", {"new", "create", "createWithTotalParticles"}},
  {"ParticleFireworks", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleFlower", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleGalaxy", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleMeteor", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleRain", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleSmoke", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleSnow", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleSpiral", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleSun", "ParticleSystemQuad", {
    "new", "init", "initWithTotalParticles", "create", "createWithTotalParticles"
  }},
  {"ParticleSystem", "Node", {
    "new", "getStartSizeVar", "getTexture", "isFull", "getBatchNode", "getStartColor",
    "getPositionType", "setPosVar", "getEndSpin", "setRotatePerSecondVar",
    "setSourcePositionCompatible", "getStartSpinVar", "getRadialAccelVar", "getEndSizeVar",
    "setTangentialAccel", "getRadialAccel", "setStartRadius", "setRotatePerSecond", "setEndSize",
    "getGravity", "resumeEmissions", "getTangentialAccel", "setEndRadius", "getSpeed",
    "pauseEmissions", "getAngle", "setEndColor", "setStartSpin", "setDuration",
    "initWithTotalParticles", "addParticles", "setTexture", "getPosVar", "updateWithNoTime",
    "isBlendAdditive", "getSpeedVar", "setPositionType", "stopSystem", "getSourcePosition",
    "setLifeVar", "setTotalParticles", "setEndColorVar", "getAtlasIndex", "getStartSize",
    "setStartSpinVar", "resetSystem", "setAtlasIndex", "setTangentialAccelVar", "setEndRadiusVar",
    "getEndRadius", "isActive", "setRadialAccelVar", "setStartSize", "setSpeed", "getStartSpin",
    "getResourceFile", "getRotatePerSecond", "setEmitterMode", "getDuration", "setSourcePosition",
    "stop", "updateParticleQuads", "getEndSpinVar", "setBlendAdditive", "setLife", "setAngleVar",
    "setRotationIsDir", "start", "setEndSizeVar", "setAngle", "setBatchNode",
    "getTangentialAccelVar", "getEmitterMode", "setEndSpinVar", "initWithFile", "getAngleVar",
    "setStartColor", "getRotatePerSecondVar", "getEndSize", "getLife", "isPaused", "setSpeedVar",
    "setAutoRemoveOnFinish", "setGravity", "postStep", "setEmissionRate", "getEndColorVar",
    "getRotationIsDir", "getEmissionRate", "getEndColor", "getLifeVar", "setStartSizeVar",
    "getStartRadius", "getParticleCount", "getStartRadiusVar", "getBlendFunc", "setStartColorVar",
    "setEndSpin", "setRadialAccel", "initWithDictionary", "isAutoRemoveOnFinish",
    "isSourcePositionCompatible", "getTotalParticles", "setStartRadiusVar", "setBlendFunc",
    "getEndRadiusVar", "getStartColorVar", "create", "createWithTotalParticles",
    "getAllParticleSystems"
  }},
  {"ParticleSystemQuad", "ParticleSystem", {
    "new", "setDisplayFrame", "setTextureWithRect", "listenRendererRecreated", "create",
    "createWithTotalParticles"
  }},
  {"Pass", "RenderState", {
    "unbind", "bind", "clone", "getGLProgramState", "getVertexAttributeBinding", "getHash",
    "setVertexAttribBinding", "create", "createWithGLProgramState"
  }},
  {"Place", "ActionInstant", {"new", "initWithPosition", "create"}},
  {"PointLight", "BaseLight", {"new", "getRange", "setRange", "create"}},
  {"PolygonInfo", nil, {
    "new", "getFilename", "getArea", "getRect", "setFilename", "setQuads", "getVertCount",
    "getTrianglesCount", "setQuad", "setTriangles", "setRect"
  }},
  {"ProgressFromTo", "ActionInterval", {"new", "initWithDuration", "create"}},
  {"ProgressTimer", "Node", {
    "new", "initWithSprite", "isReverseDirection", "setBarChangeRate", "getPercentage",
    "setSprite", "getType", "getSprite", "setMidpoint", "getBarChangeRate", "setReverseDirection",
    "getMidpoint", "setPercentage", "setType", "create"
  }},
  {"ProgressTo", "ActionInterval", {"new", "initWithDuration", "create"}},
  {"Properties", nil, {
    "getVariable", "getString", "getLong", "getNamespace", "getPath", "getMat4", "exists",
    "setString", "getId", "rewind", "setVariable", "getBool", "getColor", "getType",
    "getNextNamespace", "getInt", "getVec3", "getVec2", "getVec4", "getNextProperty", "getFloat",
    "getQuaternionFromAxisAngle", "parseColor", "parseVec3", "parseAxisAngle", "parseVec2",
    "parseVec4"
  }},
  {"ProtectedNode", "Node", {
    "new", "addProtectedChild", "disableCascadeColor", "removeProtectedChildByTag",
    "reorderProtectedChild", "removeAllProtectedChildrenWithCleanup", "disableCascadeOpacity",
    "sortAllProtectedChildren", "getProtectedChildByTag", "removeProtectedChild",
    "removeAllProtectedChildren", "create"
  }},
  {"Ref", nil, {"release", "retain", "getReferenceCount"}},
}
