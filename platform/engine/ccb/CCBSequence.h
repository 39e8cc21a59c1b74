// The sequences of a builder document: a named, numbered span of time with
// its callback keyframes, and the channel property that holds keyframes
// (callbacks or sounds) as an action can play them.
#pragma once

#include <string>
#include <vector>

#include "base/Ref.h"

namespace ccb {

// One keyframe of a channel: its time in seconds and what it names (the
// callback's name, or the sound file).
struct CCBKeyframe {
    float time = 0;
    std::string name;
};

class CCBSequenceProperty : public cc::Ref {
public:
    static CCBSequenceProperty* create();

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const std::vector<CCBKeyframe>& getKeyframes() const { return _keyframes; }
    // Keeps the keyframes ordered by time; equal times in the order added.
    void addKeyframe(const CCBKeyframe& keyframe);

private:
    std::string _name;
    std::vector<CCBKeyframe> _keyframes;
};

class CCBSequence : public cc::Ref {
public:
    static CCBSequence* create();
    ~CCBSequence() override;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int sequenceId) { _sequenceId = sequenceId; }
    // The sequence that runs when this one completes; -1 for none.
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int sequenceId) { _chainedSequenceId = sequenceId; }

    CCBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    void setCallbackChannel(CCBSequenceProperty* channel);
    CCBSequenceProperty* getSoundChannel() const { return _soundChannel; }
    void setSoundChannel(CCBSequenceProperty* channel);

private:
    float _duration = 0;
    std::string _name;
    int _sequenceId = 0;
    int _chainedSequenceId = -1;
    CCBSequenceProperty* _callbackChannel = nullptr;
    CCBSequenceProperty* _soundChannel = nullptr;
};

} // namespace ccb
