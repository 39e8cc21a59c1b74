// The studio's node components.
#include "studio/StudioComponents.h"

#include <rapidjson/document.h>

#include <cmath>

#include "audio/SimpleAudioEngine.h"
#include "base/JsonText.h"
#include "platform/FileUtils.h"

namespace ccs {

namespace {

// Common body of the create functions. The component is left to the autorelease pool, so a caller
// that neither adds it to a node nor retains it will lose it.
template <class T>
T* made()
{
    auto* component = new T;
    component->init();
    component->autorelease();
    return component;
}

// All audio components reach the same engine instance, so a volume or music change made through
// one of them affects the others.
SimpleAudio::SimpleAudioEngine* audio() { return SimpleAudio::SimpleAudioEngine::getInstance(); }

} // namespace

ComController* ComController::create() { return made<ComController>(); }

bool ComController::init()
{
    setName("ComController");
    return true;
}

ComRender* ComRender::create() { return made<ComRender>(); }

ComRender* ComRender::create(cc::Node* node, const char* comName)
{
    auto* component = made<ComRender>();
    component->setNode(node);
    // A null name becomes an empty one, since building a std::string from null is undefined.
    component->setName(comName ? comName : "");
    return component;
}

// Attaches the render node only if it has no parent, so a node already placed somewhere is not
// moved.
void ComRender::onAdd()
{
    if (_owner && _render && !_render->getParent())
        _owner->addChild(_render);
}

void ComRender::onRemove()
{
    // Counterpart of onAdd: the render node is removed only while it is still this owner's child,
    // so one that has since moved elsewhere stays there. The true asks for cleanup, which stops
    // its actions and scheduled callbacks.
    if (_owner && _render && _render->getParent() == _owner)
        _owner->removeChild(_render, true);
}

ComAudio* ComAudio::create() { return made<ComAudio>(); }

bool ComAudio::init()
{
    setName("ComAudio");
    return true;
}

// Plays the remembered file with the remembered loop flag, so a file has to be chosen first, for
// instance by preloading it.
void ComAudio::start() { playBackgroundMusic(); }
void ComAudio::stop() { stopBackgroundMusic(); }
// A static call on the engine class, so its effect is not limited to sounds this component
// started.
void ComAudio::end() { SimpleAudio::SimpleAudioEngine::end(); }
// Preloading also selects the file for later playing without arguments and clears the loop flag,
// so looping has to be asked for after the preload.
void ComAudio::preloadBackgroundMusic(const char* filePath)
{
    audio()->preloadBackgroundMusic(filePath);
    setFile(filePath);
    _loop = false;
}
// Playing an explicit path leaves the remembered file and loop flag alone; a later start() still
// plays the remembered one.
void ComAudio::playBackgroundMusic(const char* filePath, bool loop) { audio()->playBackgroundMusic(filePath, loop); }
void ComAudio::playBackgroundMusic(const char* filePath) { audio()->playBackgroundMusic(filePath); }
void ComAudio::playBackgroundMusic() { audio()->playBackgroundMusic(_filePath.c_str(), _loop); }
void ComAudio::stopBackgroundMusic(bool releaseData) { audio()->stopBackgroundMusic(releaseData); }
void ComAudio::stopBackgroundMusic() { audio()->stopBackgroundMusic(); }
void ComAudio::pauseBackgroundMusic() { audio()->pauseBackgroundMusic(); }
void ComAudio::resumeBackgroundMusic() { audio()->resumeBackgroundMusic(); }
void ComAudio::rewindBackgroundMusic() { audio()->rewindBackgroundMusic(); }
bool ComAudio::willPlayBackgroundMusic() { return audio()->willPlayBackgroundMusic(); }
bool ComAudio::isBackgroundMusicPlaying() { return audio()->isBackgroundMusicPlaying(); }
float ComAudio::getBackgroundMusicVolume() { return audio()->getBackgroundMusicVolume(); }
void ComAudio::setBackgroundMusicVolume(float volume) { audio()->setBackgroundMusicVolume(volume); }
float ComAudio::getEffectsVolume() { return audio()->getEffectsVolume(); }
void ComAudio::setEffectsVolume(float volume) { audio()->setEffectsVolume(volume); }
// The returned id is what pauseEffect, resumeEffect and stopEffect expect.
unsigned int ComAudio::playEffect(const char* filePath, bool loop) { return audio()->playEffect(filePath, loop); }
unsigned int ComAudio::playEffect(const char* filePath) { return audio()->playEffect(filePath); }
// Reads the same _filePath and _loop as playBackgroundMusic(). The component has one current file,
// not one for music and another for effects.
unsigned int ComAudio::playEffect() { return audio()->playEffect(_filePath.c_str(), _loop); }
void ComAudio::pauseEffect(unsigned int soundId) { audio()->pauseEffect(soundId); }
void ComAudio::pauseAllEffects() { audio()->pauseAllEffects(); }
void ComAudio::resumeEffect(unsigned int soundId) { audio()->resumeEffect(soundId); }
void ComAudio::resumeAllEffects() { audio()->resumeAllEffects(); }
void ComAudio::stopEffect(unsigned int soundId) { audio()->stopEffect(soundId); }
void ComAudio::stopAllEffects() { audio()->stopAllEffects(); }
void ComAudio::preloadEffect(const char* filePath)
{
    audio()->preloadEffect(filePath);
    setFile(filePath);
    _loop = false;
}
// Does not touch the remembered path, even when it names the same file.
void ComAudio::unloadEffect(const char* filePath) { audio()->unloadEffect(filePath); }

ComExtensionData* ComExtensionData::create() { return made<ComExtensionData>(); }

bool ComExtensionData::init()
{
    setName("ComExtensionData");
    return true;
}

ComAttribute* ComAttribute::create() { return made<ComAttribute>(); }

bool ComAttribute::init()
{
    setName("ComAttribute");
    return true;
}

// Looks the key up without inserting it, so asking for a missing attribute does not create it. The
// getters below turn null into their default.
const cc::Value* ComAttribute::find(const std::string& key) const
{
    auto it = _dict.find(key);
    return it == _dict.end() ? nullptr : &it->second;
}

int ComAttribute::getInt(const std::string& key, int def) const
{
    const cc::Value* value = find(key);
    // The default covers only a missing key. A value stored under another type is converted by
    // cc::Value, and the other getters work the same way.
    return value ? value->asInt() : def;
}

float ComAttribute::getFloat(const std::string& key, float def) const
{
    const cc::Value* value = find(key);
    return value ? value->asFloat() : def;
}

bool ComAttribute::getBool(const std::string& key, bool def) const
{
    const cc::Value* value = find(key);
    return value ? value->asBool() : def;
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const
{
    const cc::Value* value = find(key);
    return value ? value->asString() : def;
}

bool ComAttribute::parse(const std::string& jsonFile)
{
    const std::string text = cc::FileUtils::getInstance()->getStringFromFile(jsonFile);
    rapidjson::Document document;
    // The text is tested first, so an empty one is refused without being parsed. A refusal comes
    // before setValues and therefore leaves the attributes as they were.
    if (text.empty() || cc::parseJsonText(document, text).IsError() || !document.IsObject()) {
        cc::log("ComAttribute: %s is not a JSON object", jsonFile.c_str());
        return false;
    }
    setValues(document);
    return true;
}

// Merges into the attributes: a key in the object overwrites its old value, and keys it does not
// mention stay. Nulls, arrays and nested objects are skipped without notice.
void ComAttribute::setValues(const rapidjson::Value& object)
{
    if (!object.IsObject())
        return;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        // Passing the length keeps a key whole even if it contains a NUL character; the string
        // values below are copied in the same way.
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        const auto& value = it->value;
        if (value.IsBool())
            setBool(key, value.GetBool());
        else if (value.IsInt())
            setInt(key, value.GetInt());
        else if (value.IsNumber())
            setFloat(key, static_cast<float>(value.GetDouble()));
        else if (value.IsString())
            setString(key, std::string(value.GetString(), value.GetStringLength()));
    }
}

} // namespace ccs
