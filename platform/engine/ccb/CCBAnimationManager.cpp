/*
 * Plays a document's sequences as actions on the root node and keeps the node, name and value
 * tables gathered for that document. A start turns the sequence's callback channel into delays and
 * calls, ended by a completion step, while sounds run as an action of their own. Completion
 * records the sequence's name and starts the chained one, if any, through the same start method.
 * Callbacks are looked up by name when their keyframe is reached. The actions hold a reference to
 * the manager, so it lives as long as they do.
 */
#include "ccb/CCBAnimationManager.h"

#include "2d/Director.h"
#include "2d/Node.h"
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Scheduler.h"

namespace ccb {

DocumentNodes::~DocumentNodes()
{
    for (const Entry& entry : _entries)
        if (entry.held)
            entry.node->release();
}

// The root is stored as a null entry and not retained, so the table holds no reference to it. The
// test uses the root of the moment, so the root node must be set before it is added.
void DocumentNodes::add(cc::Node* node, const cc::Node* root)
{
    if (!node)
        return;
    if (node == root) {
        _entries.push_back({nullptr, false});
        return;
    }
    node->retain();
    _entries.push_back({node, true});
}

// Null entries become the root given here: adding A, the root and B gives A, root, B in that
// order. Without a root those entries are left out and the list is shorter.
cc::Vector<cc::Node*> DocumentNodes::all(cc::Node* root) const
{
    cc::Vector<cc::Node*> nodes(static_cast<ssize_t>(_entries.size()));
    for (const Entry& entry : _entries)
        if (cc::Node* node = entry.node ? entry.node : root)
            nodes.pushBack(node);
    return nodes;
}

CCBAnimationManager::CCBAnimationManager() = default;
CCBAnimationManager::~CCBAnimationManager() { cc::Node::linkWeak(_rootNode, nullptr); }

void CCBAnimationManager::setRootNode(cc::Node* node) { cc::Node::linkWeak(_rootNode, node); }

bool CCBAnimationManager::init() { return true; }

void CCBAnimationManager::addDocumentCallbackNode(cc::Node* node) { _documentCallbackNodes.add(node, _rootNode); }
void CCBAnimationManager::addDocumentCallbackName(std::string name)
{
    _documentCallbackNames.push_back(cc::Value(name));
}
void CCBAnimationManager::addDocumentCallbackControlEvents(cc::extension::Control::EventType eventType)
{
    _documentCallbackControlEvents.push_back(cc::Value(static_cast<int>(eventType)));
}
void CCBAnimationManager::addDocumentOutletNode(cc::Node* node) { _documentOutletNodes.add(node, _rootNode); }
void CCBAnimationManager::addDocumentOutletName(std::string name) { _documentOutletNames.push_back(cc::Value(name)); }

// Names come sequence by sequence in keyframe order, and a name used by several keyframes is
// repeated.
cc::ValueVector CCBAnimationManager::getKeyframeCallbacks()
{
    cc::ValueVector names;
    for (CCBSequence* sequence : _sequences)
        for (const CCBKeyframe& keyframe : sequence->getCallbackChannel()->getKeyframes())
            names.push_back(cc::Value(keyframe.name));
    return names;
}

// For a child the result refers to one shared member, which the next call for a child overwrites;
// copy it to keep it longer. The root, a null node and a node without a parent get the root
// container's size.
const cc::Size& CCBAnimationManager::getContainerSize(cc::Node* node)
{
    if (node && node != _rootNode && node->getParent()) {
        _containerSize = node->getParent()->getContentSize();
        return _containerSize;
    }
    return _rootContainerSize;
}

void CCBAnimationManager::setBaseValue(const cc::Value& value, cc::Node* node, const std::string& propertyName)
{
    if (node)
        _baseValues[node][propertyName] = value;
}

void CCBAnimationManager::setObject(cc::Ref* object, cc::Node* node, const std::string& propertyName)
{
    if (node)
        _objects[node][propertyName] = object;
}

// Each table's entry moves as a whole: whatever toNode had there is replaced, not merged property
// by property. A table without an entry for fromNode leaves toNode's values alone.
void CCBAnimationManager::moveAnimationsFromNode(cc::Node* fromNode, cc::Node* toNode)
{
    if (!fromNode || !toNode || fromNode == toNode)
        return;
    if (auto found = _baseValues.find(fromNode); found != _baseValues.end()) {
        _baseValues[toNode] = std::move(found->second);
        _baseValues.erase(fromNode);
    }
    if (auto found = _objects.find(fromNode); found != _objects.end()) {
        _objects[toNode] = std::move(found->second);
        _objects.erase(fromNode);
    }
}

// The first sequence of that name wins; a null or unknown name gives -1.
int CCBAnimationManager::getSequenceId(const char* sequenceName)
{
    if (sequenceName)
        for (CCBSequence* sequence : _sequences)
            if (sequence->getName() == sequenceName)
                return sequence->getSequenceId();
    return -1;
}

float CCBAnimationManager::getSequenceDuration(const char* sequenceName)
{
    CCBSequence* sequence = sequenceById(getSequenceId(sequenceName));
    return sequence ? sequence->getDuration() : 0;
}

CCBSequence* CCBAnimationManager::sequenceById(int sequenceId) const
{
    for (CCBSequence* sequence : _sequences)
        if (sequence->getSequenceId() == sequenceId)
            return sequence;
    return nullptr;
}

namespace {

// Delays up to each keyframe and a call there, then a delay to `length`
// when it is longer than the last keyframe.
cc::Sequence* channelAction(CCBSequenceProperty* channel, float length,
                            const std::function<void(const std::string&)>& call)
{
    cc::Vector<cc::FiniteTimeAction*> steps;
    // Time reached so far, which never goes back. Keyframes at 0.5, 0.5 and 2 with length 3 give
    // delay 0.5, two calls, delay 1.5, a call and delay 1. A keyframe earlier than its predecessor
    // is called right after it.
    float at = 0;
    if (channel)
        for (const CCBKeyframe& keyframe : channel->getKeyframes()) {
            if (keyframe.time > at)
                steps.pushBack(cc::DelayTime::create(keyframe.time - at));
            at = std::max(at, keyframe.time);
            // The action outlives this loop, so the call holds its own copy of the name.
            std::string name = keyframe.name;
            steps.pushBack(cc::CallFunc::create([call, name] { call(name); }));
        }
    if (length > at)
        steps.pushBack(cc::DelayTime::create(length - at));
    // A missing or empty channel of length 0 would otherwise leave the sequence without a step.
    if (steps.empty())
        steps.pushBack(cc::DelayTime::create(0));
    return cc::Sequence::create(steps);
}

} // namespace

void CCBAnimationManager::fireCallback(const std::string& name)
{
    auto found = _callFuncs.find(name);
    if (found != _callFuncs.end()) {
        // The callback may replace or remove its own entry through setCallFunc, so a reference is
        // held until execute returns.
        cc::RefPtr<cc::CallFunc> keep = found->second;
        keep->execute();
    }
}

// Length 0 adds no delay after the last keyframe. The name is looked up only when the keyframe is
// reached, so a function set after this call is still found.
cc::Sequence* CCBAnimationManager::actionForCallbackChannel(CCBSequenceProperty* channel)
{
    if (!channel)
        return nullptr;
    cc::RefPtr<CCBAnimationManager> self(this);
    return channelAction(channel, 0, [self](const std::string& name) { self->fireCallback(name); });
}

// Here a keyframe's name is the sound file to play, and the action needs nothing from the manager.
cc::Sequence* CCBAnimationManager::actionForSoundChannel(CCBSequenceProperty* channel)
{
    if (!channel)
        return nullptr;
    return channelAction(channel, 0, [](const std::string& file) {
        SimpleAudio::SimpleAudioEngine::getInstance()->playEffect(file.c_str());
    });
}

void CCBAnimationManager::setCallFunc(cc::CallFunc* callFunc, const std::string& callbackName)
{
    if (callFunc)
        _callFuncs[callbackName] = callFunc;
    else
        _callFuncs.erase(callbackName);
}

// The tween duration is ignored. An unknown id or a missing root returns before anything is
// stopped, so a running sequence goes on.
void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float)
{
    CCBSequence* sequence = sequenceById(sequenceId);
    if (!sequence || !_rootNode)
        return;
    // The stopped action never reaches its completion step, so the interrupted sequence is neither
    // recorded as completed nor chained from.
    _rootNode->stopActionByTag(kSequenceActionTag);
    _runningSequence = sequence;
    cc::RefPtr<CCBAnimationManager> self(this);
    cc::Vector<cc::FiniteTimeAction*> parts;
    parts.pushBack(channelAction(sequence->getCallbackChannel(), sequence->getDuration(),
                                 [self](const std::string& name) { self->fireCallback(name); }));
    // Runs once the channel has taken the sequence's duration, or later if the last keyframe lies
    // beyond it. It holds the id, not the sequence, which is looked up again at that time.
    parts.pushBack(cc::CallFunc::create([self, sequenceId] { self->sequenceCompleted(sequenceId); }));
    cc::Action* action = cc::Sequence::create(parts);
    action->setTag(kSequenceActionTag);
    _rootNode->runAction(action);
    // Runs beside the tagged action, so a late sound does not delay completion.
    if (!sequence->getSoundChannel()->getKeyframes().empty())
        _rootNode->runAction(actionForSoundChannel(sequence->getSoundChannel()));
}

void CCBAnimationManager::sequenceCompleted(int sequenceId)
{
    CCBSequence* sequence = sequenceById(sequenceId);
    // Cleared before the chained start below, which sets it again.
    _runningSequence = nullptr;
    if (!sequence)
        return;
    _lastCompletedSequenceName = sequence->getName();
    const int next = sequence->getChainedSequenceId();
    if (next == -1)
        return;
    // Sequences of no duration chained to each other would start each other
    // for ever within one frame: each starts by chaining at most once a
    // frame, a further start waits for the next frame.
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    const unsigned int frame = cc::Director::getInstance()->getTotalFrames();
    if (frame != _chainFrame) {
        _chainFrame = frame;
        _chainedThisFrame.clear();
    }
    // The insertion fails when next was already started by chaining in this frame. With 1 and 2 of
    // no duration chained to each other, 1 ends and starts 2, 2 ends and starts 1, and the second
    // wish for 2 has to wait. Without a scheduler it starts at once regardless.
    if (_chainedThisFrame.insert(next).second || !scheduler) {
        runAnimationsForSequenceIdTweenDuration(next, 0);
        return;
    }
    cc::RefPtr<CCBAnimationManager> self(this);
    scheduler->schedule(
        [self, next](float) {
            self->_chainFrame = cc::Director::getInstance()->getTotalFrames();
            // The delayed start counts as this frame's one start of next. A sequence of no
            // duration chained to itself thus runs once a frame, as its completion finds itself in
            // the set and is put off again.
            self->_chainedThisFrame = {next};
            self->runAnimationsForSequenceIdTweenDuration(next, 0);
        },
        this, 0, 0, 0, false, "chained sequence");
}

void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration)
{
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* name)
{
    runAnimationsForSequenceNamedTweenDuration(name, 0);
}

// Null once a sequence has completed and no chained one was started.
const char* CCBAnimationManager::getRunningSequenceName() const
{
    return _runningSequence ? _runningSequence->getName().c_str() : nullptr;
}

void CCBAnimationManager::debug()
{
    for (CCBSequence* sequence : _sequences)
        cc::log("ccb sequence %d '%s': %.3f s, %zu callbacks", sequence->getSequenceId(), sequence->getName().c_str(),
                sequence->getDuration(), sequence->getCallbackChannel()->getKeyframes().size());
}

} // namespace ccb
