// The studio's node components: a controller, a render component that
// carries a node into its owner, an audio component over the simple audio
// engine, action tag and custom text data, and named values read from a
// JSON file. Real: the owner gains and loses the render node with the
// component; audio calls reach the audio engine with the component's file
// and loop flag; attributes of four kinds with defaults.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/Component.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "base/Value.h"

#include <rapidjson/fwd.h>

namespace ccs {

class ComController : public cc::Component {
public:
    static ComController* create();
    static cc::Ref* createInstance() { return create(); }
    bool init() override;
};

class ComRender : public cc::Component {
public:
    static ComRender* create();
    static ComRender* create(cc::Node* node, const char* comName);
    static cc::Ref* createInstance() { return create(); }

    void setNode(cc::Node* node) { _render = node; }
    cc::Node* getNode() const { return _render; }
    void onAdd() override;
    void onRemove() override;

private:
    cc::RefPtr<cc::Node> _render;
};

class ComAudio : public cc::Component {
public:
    static ComAudio* create();
    static cc::Ref* createInstance() { return create(); }
    bool init() override;

    void setFile(const char* filePath) { _filePath = filePath ? filePath : ""; }
    const char* getFile() const { return _filePath.c_str(); }
    CC_FIELD(bool, _loop, Loop, false)
    bool isLoop() const { return _loop; }

    // The file as background music with the loop flag; stop stops it.
    void start();
    void stop();
    void end();

    void preloadBackgroundMusic(const char* filePath);
    void playBackgroundMusic(const char* filePath, bool loop);
    void playBackgroundMusic(const char* filePath);
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* filePath, bool loop);
    unsigned int playEffect(const char* filePath);
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* filePath);
    void unloadEffect(const char* filePath);

private:
    std::string _filePath;
};

class ComExtensionData : public cc::Component {
public:
    static ComExtensionData* create();
    static cc::Ref* createInstance() { return create(); }
    bool init() override;
    CC_FIELD(int, _actionTag, ActionTag, 0)
    CC_FIELD_REF(std::string, _customProperty, CustomProperty, {})
};

class ComAttribute : public cc::Component {
public:
    static ComAttribute* create();
    static cc::Ref* createInstance() { return create(); }
    bool init() override;

    void setInt(const std::string& key, int value) { _dict[key] = cc::Value(value); }
    void setFloat(const std::string& key, float value) { _dict[key] = cc::Value(value); }
    void setBool(const std::string& key, bool value) { _dict[key] = cc::Value(value); }
    void setString(const std::string& key, const std::string& value) { _dict[key] = cc::Value(value); }
    // A missing key gives the default.
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    // Adds the members of a JSON object file: numbers (whole ones as
    // integers), booleans and texts; other members are skipped. A file
    // that is not a JSON object changes nothing and gives false.
    bool parse(const std::string& jsonFile);
    // The same for an object already read (anything else adds nothing).
    void setValues(const rapidjson::Value& object);
    const cc::ValueMap& getDict() const { return _dict; }

private:
    const cc::Value* find(const std::string& key) const;

    cc::ValueMap _dict;
};

} // namespace ccs
