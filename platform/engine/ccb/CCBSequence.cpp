/*
 * Builds sequences and their keyframe channels, with each sequence holding a reference on both
 * channels from creation to destruction.
 */
#include "ccb/CCBSequence.h"

#include <algorithm>

namespace ccb {

CCBSequenceProperty* CCBSequenceProperty::create()
{
    auto* property = new CCBSequenceProperty();
    property->autorelease();
    return property;
}

void CCBSequenceProperty::addKeyframe(const CCBKeyframe& keyframe)
{
    // Finds the first keyframe later than the new one, so equal times keep the order added: adding
    // time 1 to 0, 1, 2 inserts at index 2, after the existing 1.
    auto at = std::upper_bound(_keyframes.begin(), _keyframes.end(), keyframe.time,
                               [](float time, const CCBKeyframe& other) { return time < other.time; });
    _keyframes.insert(at, keyframe);
}

CCBSequence* CCBSequence::create()
{
    auto* sequence = new CCBSequence();
    // The channels come autoreleased; the setters retain them for the sequence.
    sequence->setCallbackChannel(CCBSequenceProperty::create());
    sequence->setSoundChannel(CCBSequenceProperty::create());
    sequence->autorelease();
    return sequence;
}

CCBSequence::~CCBSequence()
{
    if (_callbackChannel)
        _callbackChannel->release();
    if (_soundChannel)
        _soundChannel->release();
}

namespace {

void replace(CCBSequenceProperty*& slot, CCBSequenceProperty* channel)
{
    // Retaining first keeps a channel alive when it replaces itself. Null empties the slot.
    if (channel)
        channel->retain();
    if (slot)
        slot->release();
    slot = channel;
}

} // namespace

void CCBSequence::setCallbackChannel(CCBSequenceProperty* channel) { replace(_callbackChannel, channel); }
void CCBSequence::setSoundChannel(CCBSequenceProperty* channel) { replace(_soundChannel, channel); }

} // namespace ccb
