-- Module cc after the extension opener: the 19 classes in registration order
-- with their bases and their own method lists ("new" first, the statics
-- last), then the hand-written additions.
local registry = debug.getregistry()

local classes = {
  {"AssetsManagerEx", "cc.Ref", "new getNeedDownloadSize getState getMaxConcurrentTask getUpdateSize checkUpdate setVerifyCallback getStoragePath update setChannelId setSelfIP setChannelVersion setVersionCompareHandle setMaxConcurrentTask getLocalManifest getRemoteManifest downloadFailedAssets getChannelVersion getDownloadNum downloadZipVersion restartUpdate startUpdateZip getTotalZipSize create"},
  {"ParticleSystem3D", "cc.Node", "new removeAffector resumeParticleSystem removeAllAffector addAffector startParticleSystem isEnabled getRender setEmitter isKeepLocal setEnabled getParticleQuota getBlendFunc pauseParticleSystem getState getAliveParticleCount setParticleQuota setBlendFunc setRender stopParticleSystem setKeepLocal"},
  {"Control", "cc.Layer", "new setEnabled getState sendActionsForControlEvents setSelected isEnabled needsLayout hasVisibleParents isSelected isTouchInside setHighlighted getTouchLocation isHighlighted create"},
  {"ControlHuePicker", "cc.Control", "new initWithTargetAndPos setHue getStartPos getHue getSlider setBackground setHuePercentage getBackground getHuePercentage setSlider create"},
  {"TableViewCell", "cc.Node", "new reset getIdx setIdx create"},
  {"ControlStepper", "cc.Control", "new getMinusSprite setValue setStepValue initWithMinusSpriteAndPlusSprite setValueWithSendingEvent setMaximumValue getMinusLabel getPlusLabel setWraps setMinusLabel startAutorepeat updateLayoutUsingTouchLocation isContinuous stopAutorepeat setMinimumValue setPlusLabel getValue getPlusSprite setPlusSprite setMinusSprite create"},
  {"AssetsManager", "cc.Node", "new setStoragePath setPackageUrl checkUpdate getStoragePath update setConnectionTimeout setVersionFileUrl getPackageUrl getConnectionTimeout getVersion getVersionFileUrl deleteVersion create"},
  {"ControlColourPicker", "cc.Control", "new hueSliderValueChanged getHuePicker getcolourPicker setBackground setcolourPicker colourSliderValueChanged setHuePicker getBackground create"},
  {"PUParticleSystem3D", "cc.ParticleSystem3D", "new initWithFilePath getParticleSystemScaleVelocity setEmittedSystemQuota getDefaultDepth getEmittedSystemQuota initWithFilePathAndMaterialPath clearAllParticles getMaterialName calulateRotationOffset getMaxVelocity forceUpdate getTimeElapsedSinceStart removeAllBehaviourTemplate getEmittedEmitterQuota forceEmission addListener isMarkedForEmission getDefaultWidth setEmittedEmitterQuota setMarkedForEmission clone addEmitter addBehaviourTemplate setDefaultWidth copyAttributesTo setMaterialName getParentParticleSystem removeListener setMaxVelocity getDefaultHeight getDerivedPosition rotationOffset removeAllEmitter setParticleSystemScaleVelocity getDerivedScale setDefaultHeight removeAllListener initSystem makeParticleLocal removerAllObserver setDefaultDepth addObserver create"},
  {"ControlButton", "cc.Control", "new isPushed setTitleLabelForState setAdjustBackgroundImage setTitleForState setLabelAnchorPoint getLabelAnchorPoint initWithBackgroundSprite getTitleTTFSizeForState setTitleTTFForState setTitleTTFSizeForState setTitleLabel setPreferredSize getCurrentTitleColor setZoomOnTouchDown setBackgroundSprite getBackgroundSpriteForState getHorizontalOrigin initWithTitleAndFontNameAndFontSize setTitleBMFontForState getScaleRatio getTitleTTFForState getBackgroundSprite getTitleColorForState setTitleColorForState doesAdjustBackgroundImage setBackgroundSpriteFrameForState setBackgroundSpriteForState setScaleRatio getTitleBMFontForState getTitleLabel getPreferredSize getVerticalMargin getTitleLabelForState setMargins getCurrentTitle initWithLabelAndBackgroundSprite getZoomOnTouchDown getTitleForState create"},
  {"ControlSlider", "cc.Control", "new setBackgroundSprite getMaximumAllowedValue initWithSprites getMinimumAllowedValue getMaximumValue getSelectedThumbSprite setProgressSprite setMaximumValue getMinimumValue setThumbSprite getValue getBackgroundSprite getThumbSprite setValue locationFromTouch setMinimumValue setMinimumAllowedValue getProgressSprite setSelectedThumbSprite setMaximumAllowedValue create"},
  {"ControlSaturationBrightnessPicker", "cc.Control", "new getShadow initWithTargetAndPos getStartPos getOverlay getSlider getBackground getSaturation getBrightness create"},
  {"ScrollView", "cc.Layer", "new isClippingToBounds setContainer setContentOffsetInDuration setZoomScaleInDuration updateTweenAction setMaxScale hasVisibleParents setSwallowTouches getContainer setMinScale getZoomScale updateInset initWithViewSize pause setDirection stopAnimatedContentOffset setContentOffset isDragging isTouchEnabled isBounceable setTouchEnabled getContentOffset resume setClippingToBounds setViewSize getViewSize maxContainerOffset setBounceable isTouchMoved isNodeVisible minContainerOffset getDirection setZoomScale create"},
  {"Manifest", "cc.Ref", "getForceUpdateUrlIos getForceUpdateUrlAndroid getManifestFileUrl isVersionLoaded isLoaded getPackageUrl getVersion getVersionFileUrl getSearchPaths"},
  {"ControlPotentiometer", "cc.Control", "new setPreviousLocation setValue getProgressTimer getMaximumValue angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint potentiometerBegan setMaximumValue getMinimumValue setThumbSprite getValue getPreviousLocation distanceBetweenPointAndPoint potentiometerEnded setProgressTimer setMinimumValue getThumbSprite initWithTrackSprite_ProgressTimer_ThumbSprite potentiometerMoved create"},
  {"EventAssetsManagerEx", "cc.EventCustom", "new getAssetsManagerEx getAssetId getCURLECode getMessage getCURLMCode getPercentByFile getEventCode getPercent"},
  {"TableView", "cc.ScrollView", "new updateCellAtIndex setVerticalFillOrder _updateContentSize getVerticalFillOrder removeCellAtIndex initWithViewSize scrollViewDidScroll reloadData scrollViewDidZoom insertCellAtIndex cellAtIndex dequeueCell"},
  {"EventListenerAssetsManagerEx", "cc.EventListenerCustom", "new init"},
  {"ControlSwitch", "cc.Control", "new setOn locationFromTouch isOn initWithMaskSprite hasMoved create"},
}

-- Hand-written functions the opener adds after the generated registration.
local additions = {
  Control = {"registerControlEventHandler", "unregisterControlEventHandler"},
  AssetsManager = {"setDelegate"},
  ScrollView = {"setDelegate", "registerScriptHandler", "unregisterScriptHandler"},
  TableView = {"setDelegate", "setDataSource", "create", "registerScriptHandler", "unregisterScriptHandler"},
  EventListenerAssetsManagerEx = {"create"},
  ParticleSystem3D = {"getParticlePool"},
}

local core_bases = {["cc.Ref"] = true, ["cc.Node"] = true, ["cc.Layer"] = true, ["cc.EventCustom"] = true,
                    ["cc.EventListenerCustom"] = true}
local seen, total = {}, 0
for _, entry in ipairs(classes) do
  local name, base, list = entry[1], entry[2], entry[3]
  local lua_type = "cc." .. name
  local mt = registry[lua_type]
  expect_eq(type(mt), "table", lua_type .. " metatable")
  expect_true(getmetatable(cc[name]) == mt, lua_type .. " class table under cc." .. name)
  expect_true(getmetatable(mt) == registry[base], lua_type .. " derives from " .. base)
  if not core_bases[base] then
    expect_true(seen[base], base .. " registered before " .. lua_type)
  end
  seen[lua_type] = true
  local own, expected = {}, {}
  for method in list:gmatch("%S+") do
    expected[method] = true
    total = total + 1
    expect_eq(type(rawget(mt, method)), "function", lua_type .. "." .. method)
  end
  for _, method in ipairs(additions[name] or {}) do
    expected[method] = true
  end
  for key, value in pairs(mt) do
    if type(value) == "function" and type(key) == "string" and not key:find("^[._]") then
      own[#own + 1] = key
    end
  end
  for _, key in ipairs(own) do
    expect_true(expected[key], lua_type .. " has no function " .. key)
  end
end
expect_eq(total, 333, "method names registered by the module")

-- cc.Manifest has no "new"; cc.TableView's create is the hand-written one,
-- which hides cc.ScrollView's; cc.AssetsManager answers cc.Node methods.
expect_eq(rawget(registry["cc.Manifest"], "new"), nil, "cc.Manifest has no new")
expect_true(cc.TableView.create ~= cc.ScrollView.create, "cc.TableView.create is its own")
local manager = cc.AssetsManager:new()
expect_eq(manager:getChildrenCount(), 0, "cc.AssetsManager answers cc.Node methods")
expect_eq(tolua.type(manager), "cc.AssetsManager", "new cc.AssetsManager")

-- An engine object of one of the classes arrives as its own class through
-- any binding: a button added as a node comes back as cc.ControlButton.
local holder = cc.Node:create()
local button = cc.ControlButton:create("go", "Arial", 12)
button:setTag(7)
holder:addChild(button)
expect_eq(tolua.type(holder:getChildByTag(7)), "cc.ControlButton", "a button pushed as a node")
local table_view = cc.TableView:create({width = 100, height = 100})
holder:addChild(table_view)
table_view:setTag(8)
expect_eq(tolua.type(holder:getChildByTag(8)), "cc.TableView", "a table view pushed as a node")
expect_eq(table_view:getViewSize().width, 100, "cc.TableView answers cc.ScrollView methods")
expect_true(table_view:getContainer() ~= nil, "... and its container")
test_done()
