/*
 * Plays keyed frames on a tree of nodes. The action timeline turns elapsed time into a frame index
 * and passes it to its timelines, each of which finds its key frame, enters it and applies the way
 * towards the next one. Nodes are matched to timelines by action tag, so binding has to come
 * before frames can show. A jump forgets the key position, while a step keeps it so that passed
 * frames and their callables can still run. A wrapper node runs the action on its root, and the
 * cache keeps parsed timelines by file name and clones them for callers.
 */
#include "studio/ActionTimeline.h"

#include "2d/NodeAncestry.h"

#include <algorithm>
#include <cmath>

#include "base/Autoreleased.h"
#include "base/ScriptSupport.h"
#include "platform/FileUtils.h"
#include "studio/SceneFile.h"

namespace ccs {
namespace timeline {

// Timeline ------------------------------------------------------------------

Timeline* Timeline::create() { return cc::autoreleasedIf(new Timeline(), true); }

// A frame held elsewhere can outlive the timeline, so its back pointer is cleared here rather than
// left dangling.
Timeline::~Timeline()
{
    for (Frame* frame : _frames)
        letGo(frame);
}

void Timeline::adopt(Frame* frame)
{
    frame->_timeline = this; // listed just now
    // A frame added after binding gets the node at once; before binding this passes null.
    frame->setNode(_node);
}

void Timeline::letGo(Frame* frame)
{
    // A frame that another timeline has adopted since keeps its newer link.
    if (frame->getTimeline() == this)
        frame->setTimeline(nullptr);
}

void Timeline::addFrame(Frame* frame)
{
    if (!frame)
        return;
    // Nothing is sorted here: moveTo takes the last listed frame at or before an index, so frames
    // belong in ascending order. Appending shifts no earlier position, so the remembered key
    // position still holds.
    _frames.pushBack(frame);
    adopt(frame);
}

void Timeline::insertFrame(Frame* frame, int index)
{
    if (!frame)
        return;
    const int count = int(_frames.size());
    // An index out of range is clamped: with 4 frames, -3 inserts at the front and 9 appends.
    _frames.insert(std::clamp(index, 0, count), frame);
    adopt(frame);
    // Later frames have moved up by one, so the old position may name another frame. The next step
    // enters its key frame afresh, without events for passed ones.
    _currentKeyPosition = kUnknownKey;
}

void Timeline::removeFrame(Frame* frame)
{
    if (!frame || !_frames.contains(frame))
        return;
    // The list may hold the last reference; this one keeps the frame alive until letGo has read
    // and cleared its link.
    frame->retain();
    _frames.eraseObject(frame);
    letGo(frame);
    frame->release();
    _currentKeyPosition = kUnknownKey;
}

void Timeline::setActionTimeline(ActionTimeline* action)
{
    // A timeline may only point to an action that lists it. Null is accepted, which is how the
    // action cuts the link on removal or destruction.
    if (action && !action->getTimelines().contains(this)) {
        cc::log("Timeline::setActionTimeline - the action timeline does not hold the timeline: refused");
        return;
    }
    _actionTimeline = action;
}

void Timeline::setNode(cc::Node* node)
{
    _node = node;
    for (Frame* frame : _frames)
        frame->setNode(node);
}

void Timeline::gotoFrame(int frameIndex)
{
    // Forgetting the position makes moveTo enter the key frame again, even if it is the one
    // already current.
    _currentKeyPosition = kUnknownKey;
    moveTo(frameIndex, false);
}

void Timeline::stepToFrame(int frameIndex) { moveTo(frameIndex, true); }

void Timeline::moveTo(int frameIndex, bool passEvents)
{
    // A copy: an entered frame's event may change the frames.
    const cc::Vector<Frame*> frames = _frames;
    const int count = int(frames.size());
    // The key frame: the last one at or before the frame index.
    int key = -1;
    // The whole list is scanned and the last match wins: with keys at 0, 10 and 20, index 14 gives
    // position 1.
    for (int i = 0; i < count; ++i)
        if (int64_t(frames.at(i)->getFrameIndex()) <= frameIndex)
            key = i;
    // Before the first key frame nothing is entered or applied. Position -1 differs from
    // "unknown": a later step counts the frames from position 0 on as passed.
    if (key < 0) {
        _currentKeyPosition = -1;
        return;
    }
    Frame* from = frames.at(key);
    Frame* to = key + 1 < count ? frames.at(key + 1) : nullptr;
    if (key != _currentKeyPosition) {
        const int passedFrom = _currentKeyPosition;
        _currentKeyPosition = key;
        // Stepping from position 0 to 3 enters 1 and 2 if they ask for it, then 3 below. Moving
        // backwards or from an unknown position enters only the new key frame.
        if (passEvents && passedFrom != kUnknownKey && key > passedFrom)
            for (int i = passedFrom + 1; i < key; ++i)
                if (frames.at(i)->isEnterWhenPassed())
                    frames.at(i)->onEnter(frames.at(i + 1), frameIndex);
        from->onEnter(to, frameIndex);
    }
    // The indexes are read after onEnter, whose event may have changed them, and the test keeps
    // the span above zero. Keys at 10 and 20 with index 14 apply 0.4. The last key frame has
    // nothing to move towards.
    if (to && to->getFrameIndex() > from->getFrameIndex()) {
        const float span = float(to->getFrameIndex() - from->getFrameIndex());
        from->apply(float(frameIndex - int64_t(from->getFrameIndex())) / span);
    }
}

// The frames are cloned too, but the node is not carried over: the copy is unbound until an action
// binds it.
Timeline* Timeline::clone()
{
    Timeline* copy = Timeline::create();
    copy->setActionTag(_actionTag);
    for (Frame* frame : _frames)
        copy->addFrame(frame->clone());
    return copy;
}

// ActionTimelineData -------------------------------------------------------

ActionTimelineData* ActionTimelineData::create(int actionTag)
{
    auto* data = new ActionTimelineData();
    return cc::autoreleasedIf(data, data->init(actionTag));
}

bool ActionTimelineData::init(int actionTag)
{
    _actionTag = actionTag;
    return true;
}

// ActionTimeline -------------------------------------------------------------

ActionTimeline* ActionTimeline::create()
{
    auto* action = new ActionTimeline();
    return cc::autoreleasedIf(action, action->init());
}

// Timelines held elsewhere may live on, so the ones still pointing here lose their link.
ActionTimeline::~ActionTimeline()
{
    for (Timeline* timeline : _timelines)
        if (timeline->getActionTimeline() == this)
            timeline->setActionTimeline(nullptr);
}

bool ActionTimeline::init()
{
    _time = 0;
    _currentFrame = _startFrame = _endFrame = 0;
    // One before frame 0, so that callables on frame 0 run in the first step.
    _lastPlayedFrame = -1;
    _playing = false;
    return true;
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, _duration, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop)
{
    // The end is clamped first, then the start against it, then the current frame between both:
    // with a duration of 60, start 50, end 90 and current 10 become 50, 60 and 50.
    _endFrame = std::clamp(endIndex, 0, std::max(_duration, 0));
    _startFrame = std::clamp(startIndex, 0, _endFrame);
    const int current = std::clamp(currentFrameIndex, _startFrame, _endFrame);
    _loop = loop;
    _playing = true;
    // Time counts from the start frame, not from frame 0.
    _time = float(current - _startFrame) * kFrameInterval;
    gotoFrame(current);
    // The jump runs no frame callables. Staying one behind lets the next step run those of the
    // current frame, and the end callbacks if it is also the end frame.
    _lastPlayedFrame = current - 1;
}

void ActionTimeline::gotoFrameAndPause(int startIndex)
{
    _startFrame = std::clamp(startIndex, 0, std::max(_duration, 0));
    // The end moves only when the start would pass it, so the range stays ordered.
    _endFrame = std::max(_endFrame, _startFrame);
    _time = 0;
    _playing = false;
    gotoFrame(_startFrame);
    // The paused frame counts as played, so its callables do not run on resuming.
    _lastPlayedFrame = _startFrame;
}

void ActionTimeline::pause() { _playing = false; }

void ActionTimeline::resume() { _playing = true; }

// Replays the present range from its start frame, with the same loop setting.
void ActionTimeline::start() { gotoFrameAndPlay(_startFrame, _endFrame, _loop); }

void ActionTimeline::play(std::string animationName, bool loop)
{
    auto found = _animationInfos.find(animationName);
    // An unknown name changes nothing; whatever is playing goes on.
    if (found == _animationInfos.end())
        return;
    gotoFrameAndPlay(found->second.startIndex, found->second.endIndex, loop);
}

void ActionTimeline::setCurrentFrame(int frameIndex)
{
    // An index outside the range is ignored, not clamped. Playing or paused stays as it was.
    if (frameIndex < _startFrame || frameIndex > _endFrame)
        return;
    _time = float(frameIndex - _startFrame) * kFrameInterval;
    gotoFrame(frameIndex);
    _lastPlayedFrame = frameIndex;
}

void ActionTimeline::gotoFrame(int frameIndex)
{
    _currentFrame = frameIndex;
    // A copy: an entered frame's event may change the timelines.
    const cc::Vector<Timeline*> timelines = _timelines;
    for (Timeline* timeline : timelines)
        timeline->gotoFrame(frameIndex);
}

void ActionTimeline::addTimeline(Timeline* timeline)
{
    // A timeline is listed once; adding it again does nothing.
    if (!timeline || _timelines.contains(timeline))
        return;
    _timelines.pushBack(timeline);
    timeline->_actionTimeline = this; // listed just now
    // An action already running has done its binding, so a late timeline is bound now. Otherwise
    // startWithTarget does it.
    if (_target)
        bindNodes(_target);
}

void ActionTimeline::removeTimeline(Timeline* timeline)
{
    if (!timeline || !_timelines.contains(timeline))
        return;
    // The link goes first, because erasing may drop the last reference to the timeline.
    if (timeline->getActionTimeline() == this)
        timeline->setActionTimeline(nullptr);
    _timelines.eraseObject(timeline);
}

// An entry of the same name is replaced whole, together with its end callback.
void ActionTimeline::addAnimationInfo(const AnimationInfo& info) { _animationInfos[info.name] = info; }

void ActionTimeline::removeAnimationInfo(std::string animationName) { _animationInfos.erase(animationName); }

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName) const
{
    return _animationInfos.count(animationName) != 0;
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& animationName) const
{
    auto found = _animationInfos.find(animationName);
    return found == _animationInfos.end() ? AnimationInfo() : found->second;
}

void ActionTimeline::setAnimationEndCallFunc(std::string animationName, std::function<void()> callback)
{
    auto found = _animationInfos.find(animationName);
    // The animation info must be added first: for an unknown name the callback is dropped.
    if (found != _animationInfos.end())
        found->second.clipEndCallBack = std::move(callback);
}

void ActionTimeline::addFrameEndCallFunc(int frameIndex, const std::string& funcKey, std::function<void()> callback)
{
    // Empty callables are not stored, so advanceTo can call each entry without a test. The same
    // key on the same frame replaces the earlier one.
    if (callback)
        _frameEndCallFuncs[frameIndex][funcKey] = std::move(callback);
}

void ActionTimeline::removeFrameEndCallFunc(int frameIndex, const std::string& funcKey)
{
    auto found = _frameEndCallFuncs.find(frameIndex);
    if (found == _frameEndCallFuncs.end())
        return;
    found->second.erase(funcKey);
    if (found->second.empty())
        _frameEndCallFuncs.erase(found);
}

void ActionTimeline::removeFrameEndCallFuncs(int frameIndex) { _frameEndCallFuncs.erase(frameIndex); }

void ActionTimeline::clearFrameEndCallFuncs() { _frameEndCallFuncs.clear(); }

void ActionTimeline::emitFrameEvent(Frame* frame)
{
    if (!_frameEventListener || !frame)
        return;
    // The listener may replace itself; keep this one alive for the call.
    const std::function<void(Frame*)> listener = _frameEventListener;
    // The listener may remove the frame from its timeline, so it is held during the call.
    cc::RefPtr<Frame> keep(frame);
    listener(frame);
}

// The copy has its own timelines and frames. Frame callables, listeners, clip end callbacks and
// the play position are not carried over, nor are the bound nodes.
ActionTimeline* ActionTimeline::clone() const
{
    ActionTimeline* copy = ActionTimeline::create();
    copy->setDuration(_duration);
    copy->setTimeSpeed(_timeSpeed);
    for (Timeline* timeline : _timelines)
        copy->addTimeline(timeline->clone());
    for (const auto& entry : _animationInfos)
        copy->addAnimationInfo(AnimationInfo(entry.second.name, entry.second.startIndex, entry.second.endIndex));
    return copy;
}

// Walks the tree depth first. If several nodes carry the same tag, the last one visited gets the
// timeline; a timeline without a match keeps the node it had.
void ActionTimeline::bindNodes(cc::Node* root)
{
    std::function<void(cc::Node*)> visit = [&](cc::Node* node) {
        if (auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject()))
            for (Timeline* timeline : _timelines)
                if (timeline->getActionTag() == data->getActionTag())
                    timeline->setNode(node);
        for (cc::Node* child : node->getChildren())
            visit(child);
    };
    visit(root);
}

void ActionTimeline::startWithTarget(cc::Node* target)
{
    Action::startWithTarget(target);
    if (!target)
        return;
    // Binding comes before the jump, since the frames need their nodes to show the current frame.
    bindNodes(target);
    gotoFrame(_currentFrame);
}

void ActionTimeline::advanceTo(int frameIndex)
{
    // Several steps can fall within one frame, and those do no work. The second test lets the
    // first step after gotoFrameAndPlay through, as the current frame is set but not yet played.
    if (frameIndex != _currentFrame || _lastPlayedFrame < frameIndex) {
        _currentFrame = frameIndex;
        const cc::Vector<Timeline*> timelines = _timelines;
        for (Timeline* timeline : timelines)
            timeline->stepToFrame(frameIndex);
    }
    // Catches up on skipped frames in order: going from 3 to 6 runs the callables of 4, 5 and 6.
    while (_lastPlayedFrame < frameIndex) {
        ++_lastPlayedFrame;
        auto found = _frameEndCallFuncs.find(_lastPlayedFrame);
        if (found == _frameEndCallFuncs.end())
            continue;
        // Copies: a callable may add or remove callables.
        const auto callables = found->second;
        for (const auto& entry : callables)
            entry.second();
    }
}

void ActionTimeline::endFrameReached()
{
    // Clips are matched by their exact range, so each clip sharing the played start and end is
    // told, however the play was started. The map is copied because a callback may change it.
    for (const auto& entry : std::map<std::string, AnimationInfo>(_animationInfos))
        if (entry.second.endIndex == _endFrame && entry.second.startIndex == _startFrame &&
            entry.second.clipEndCallBack)
            entry.second.clipEndCallBack();
    if (_lastFrameListener) {
        const std::function<void()> listener = _lastFrameListener;
        listener();
    }
}

void ActionTimeline::step(float delta)
{
    if (!_playing || _timelines.empty() || _duration == 0)
        return;
    // A callback may drop the last outside reference to this action while the step is still
    // running.
    cc::RefPtr<ActionTimeline> keep(this);
    _time += delta * _timeSpeed;
    // A pass plays the frames start .. end, each for one frame interval; a
    // step that runs past the end wraps (looping) or stops on the end frame.
    const int length = _endFrame - _startFrame + 1;
    // The limit bounds the work of one very long step; time left over stays in _time for the next
    // one.
    for (int passes = 0; passes <= length; ++passes) {
        // The small addition absorbs rounding: a time of 4.9995 intervals counts as frame 5, not
        // 4.
        const int frame = _startFrame + int(std::floor(_time / kFrameInterval + 1e-3f));
        const int reached = std::min(frame, _endFrame);
        // Worked out before advanceTo, which moves the last played frame up to the end. This way
        // the end is reported once per pass.
        const bool endReached = reached == _endFrame && _lastPlayedFrame < _endFrame;
        advanceTo(reached);
        if (endReached) {
            endFrameReached();
            // An end callback may have paused the action.
            if (!_playing)
                return;
        }
        if (reached == _endFrame && !_loop) {
            _playing = false;
            // Drops the overrun, so the clock rests exactly on the end frame.
            _time = float(_endFrame - _startFrame) * kFrameInterval;
            return;
        }
        if (frame <= _endFrame)
            return;
        // Takes off one pass instead of resetting to zero, so looping keeps its pace: for range 0
        // to 9, 11.5 intervals become 1.5 and play goes on at frame 1.
        _time -= float(length) * kFrameInterval;
        gotoFrame(_startFrame);
        // Lets the callables of the start frame run again in the new pass.
        _lastPlayedFrame = _startFrame - 1;
    }
}

// ActionTimelineNode -----------------------------------------------------------

ActionTimelineNode* ActionTimelineNode::create(cc::Node* root, ActionTimeline* action)
{
    auto* node = new ActionTimelineNode();
    return cc::autoreleasedIf(node, node->init(root, action));
}

ActionTimelineNode::~ActionTimelineNode()
{
    // The timeline runs on the root for this node and stops with it: the
    // action manager would keep the root, and the root the timeline, for
    // good (a node never shown, or taken out without cleanup, is never
    // cleaned up).
    if (_root && _action && _action->getTarget() == _root)
        _root->stopAction(_action);
}

bool ActionTimelineNode::init(cc::Node* root, ActionTimeline* action)
{
    if (!root || !action || !Node::init())
        return false;
    setRoot(root);
    setActionTimeline(action);
    return true;
}

void ActionTimelineNode::runOnRoot()
{
    // Does nothing until both root and action are set, so they may come in either order. The
    // target test keeps the action from being run twice on the same root.
    if (_root && _action && _action->getTarget() != _root)
        _root->runAction(_action);
}

void ActionTimelineNode::setRoot(cc::Node* root)
{
    if (_root == root)
        return;
    // The root is held as a child: this node or one that holds it would
    // hold itself.
    for (const cc::Node* up = this; root && up; up = up->getParent())
        if (up == root) {
            cc::log("ActionTimelineNode::setRoot - the root holds the node: refused");
            return;
        }
    // The action stops on the old root before that root leaves; runOnRoot below starts it on the
    // new one.
    if (_root) {
        if (_action)
            _root->stopAction(_action);
        removeChild(_root, true);
    }
    // Held while it is the root, as a child or taken out of the children.
    if (!cc::holdInSlot(this, _root, root)) {
        cc::log("ActionTimelineNode::setRoot - the root holds the node: refused");
        // The node is left without a root but keeps its action, which starts with the next
        // accepted root.
        letGoNode(_root);
        _root = nullptr;
        return;
    }
    if (_root)
        addChild(_root);
    runOnRoot();
}

void ActionTimelineNode::setActionTimeline(ActionTimeline* action)
{
    if (_action == action)
        return;
    // The old action is stopped while it is still held, before the new one takes its place.
    if (_action && _root)
        _root->stopAction(_action);
    _action = action;
    runOnRoot();
}

// ActionTimelineCache --------------------------------------------------------

namespace {
ActionTimelineCache* s_cache = nullptr;
}

ActionTimelineCache* ActionTimelineCache::getInstance()
{
    if (!s_cache) {
        s_cache = new ActionTimelineCache();
        s_cache->init();
    }
    return s_cache;
}

// The cache is a plain object: a handle a script kept reads as no object.
void ActionTimelineCache::destroyInstance()
{
    if (!s_cache)
        return;
    // The script side is told while the address is still valid, before the delete.
    if (cc::ScriptEngineProtocol* engine = cc::ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removePlainObject(s_cache);
    delete s_cache;
    s_cache = nullptr;
}

ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName)
{
    return getInstance()->createActionFromJson(fileName);
}

void ActionTimelineCache::init() { _animationActions.clear(); }

// Clones already handed out are not affected, since they share no timelines with the cached ones.
void ActionTimelineCache::purge() { _animationActions.clear(); }

void ActionTimelineCache::removeAction(const std::string& fileName) { _animationActions.erase(fileName); }

// Callers get a clone because an action holds its own play state and nodes; a shared one could not
// serve two trees. Null, from a failed load, passes through.
ActionTimeline* ActionTimelineCache::copyOf(ActionTimeline* action) { return action ? action->clone() : nullptr; }

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName)
{
    return copyOf(loadAnimationActionWithFile(fileName));
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName)
{
    return copyOf(loadAnimationActionWithFile(fileName));
}

ActionTimeline* ActionTimelineCache::createActionFromContent(const std::string& fileName, const std::string& content)
{
    return copyOf(loadAnimationActionWithContent(fileName, content));
}

// Goes past the cache: each call reads the file anew, stores nothing and returns the action
// itself, not a clone.
ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName)
{
    return readAction(fileName, [&](rapidjson::Document& document, std::string* reason) {
        return scenefile::readFile(fileName, document, reason);
    });
}

// Returns the cached action itself, so changes made to it show in later clones.
ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName)
{
    return cached(fileName, [&](rapidjson::Document& document, std::string* reason) {
        return scenefile::readFile(fileName, document, reason);
    });
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName)
{
    return loadAnimationActionWithFile(fileName);
}

// The content is parsed only if the name is not cached yet; otherwise the earlier action is
// returned and the content ignored.
ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content)
{
    return cached(fileName, [&](rapidjson::Document& document, std::string* reason) {
        return scenefile::parseContent(content, document, reason);
    });
}

ActionTimeline* ActionTimelineCache::readAction(const std::string& name, const Parse& parse)
{
    std::string reason;
    rapidjson::Document document;
    // The timeline is read only from a document that parsed. Either failure gives null, and is
    // logged if a reason was set.
    ActionTimeline* action = parse(document, &reason) ? scenefile::readTimeline(document, &reason) : nullptr;
    if (!action && !reason.empty())
        scenefile::logRefusal(name, reason);
    return action;
}

ActionTimeline* ActionTimelineCache::cached(const std::string& fileName, const Parse& parse)
{
    if (ActionTimeline* action = _animationActions.at(fileName))
        return action;
    ActionTimeline* action = readAction(fileName, parse);
    // A failure is not stored, so the next call with this name tries again.
    if (action)
        _animationActions.insert(fileName, action);
    return action;
}

} // namespace timeline
} // namespace ccs
