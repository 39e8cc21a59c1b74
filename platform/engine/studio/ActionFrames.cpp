// The older studio action system.
#include "studio/ActionFrames.h"

#include <algorithm>
#include <utility>

#include "2d/Director.h"
#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"
#include "2d/Node.h"
#include "base/JsonText.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"

namespace ccs {

namespace {

// Objects share this key; the scheduler tells their timers apart by the target passed with it.
const char* const kTimerKey = "ActionObject";

ActionManagerEx* manager = nullptr;

// Searches depth first, the node itself before its children, so the first match in that order wins
// when tags repeat.
cc::Node* findByTag(cc::Node* node, int tag)
{
    if (!node)
        return nullptr;
    if (node->getTag() == tag)
        return node;
    for (cc::Node* child : node->getChildren())
        if (cc::Node* found = findByTag(child, tag))
            return found;
    return nullptr;
}

// A missing key and a value that is not a number both give the fallback. The value passed in must
// be a JSON object, as FindMember requires.
float numberOr(const rapidjson::Value& object, const char* key, float fallback)
{
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsNumber() ? static_cast<float>(it->value.GetDouble()) : fallback;
}

// Decides whether an entry holds a kind of frame at all, where numberOr could not tell a missing
// key from its fallback.
bool has(const rapidjson::Value& object, const char* key)
{
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsNumber();
}

// An action run at the time a tween curve gives.
class FrameEase : public cc::ActionEase {
public:
    static FrameEase* create(cc::ActionInterval* action, cc::tweenfunc::TweenType type, std::vector<float> parameter)
    {
        auto* ease = new FrameEase;
        ease->initWithAction(action);
        ease->_type = type;
        ease->_parameter = std::move(parameter);
        ease->autorelease();
        return ease;
    }
    void update(float time) override { updateInner(cc::tweenfunc::tweenTo(time, _type, _parameter)); }
    // Copies the inner action too, so the copy and the original do not share running state.
    FrameEase* clone() const override { return create(_inner ? _inner->clone() : nullptr, _type, _parameter); }
    // Runs the reversed action along the same curve; the curve itself is not mirrored.
    FrameEase* reverse() const override { return create(reversedInner(), _type, _parameter); }

private:
    cc::tweenfunc::TweenType _type = cc::tweenfunc::Linear;
    std::vector<float> _parameter;
};

} // namespace

cc::ActionInterval* ActionFrame::getEasingAction(cc::ActionInterval* action) const
{
    // The type is a plain int that can come straight from JSON, so its range is checked before the
    // cast. Unknown and linear types give the action back unwrapped.
    const bool known = _easingType >= cc::tweenfunc::CUSTOM_EASING && _easingType <= cc::tweenfunc::Bounce_EaseInOut;
    if (!action || !known || _easingType == cc::tweenfunc::Linear)
        return action;
    return FrameEase::create(action, static_cast<cc::tweenfunc::TweenType>(_easingType), _easingParameter);
}

// Null means the frame adds no step; buildAction skips it but still measures the next frame from
// its index.
cc::ActionInterval* ActionFrame::getAction(float) { return nullptr; }

// The frame before is ignored by default, because a move, scale, fade or tint to a value needs
// only its end. Rotation overrides this.
cc::ActionInterval* ActionFrame::getAction(float duration, ActionFrame*) { return getAction(duration); }

cc::ActionInterval* ActionMoveFrame::getAction(float duration) { return cc::MoveTo::create(duration, _position); }

cc::ActionInterval* ActionScaleFrame::getAction(float duration)
{
    return cc::ScaleTo::create(duration, _scaleX, _scaleY);
}

cc::ActionInterval* ActionRotationFrame::getAction(float duration) { return cc::RotateTo::create(duration, _rotation); }

cc::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame)
{
    // Turning by the difference keeps the direction and the full length: from 350 to 710 is one
    // whole turn of 360. It relies on the node standing at the earlier frame's rotation when the
    // step begins.
    if (auto* from = dynamic_cast<ActionRotationFrame*>(srcFrame))
        return cc::RotateBy::create(duration, _rotation - from->getRotation());
    return getAction(duration);
}

cc::ActionInterval* ActionFadeFrame::getAction(float duration)
{
    // Clamped before narrowing, since 300 would otherwise wrap to 44.
    return cc::FadeTo::create(duration, static_cast<cc::GLubyte>(std::clamp(_opacity, 0, 255)));
}

cc::ActionInterval* ActionTintFrame::getAction(float duration) { return cc::TintTo::create(duration, _color); }

// --- ActionNode ----------------------------------------------------------

void ActionNode::addFrame(ActionFrame* frame)
{
    // The frame type is the index into _frames, so a type outside the array must be turned away
    // here.
    if (!frame || frame->getFrameType() < 0 || frame->getFrameType() >= kKeyframeMax)
        return;
    auto& frames = _frames[frame->getFrameType()];
    ssize_t at = frames.size();
    // Walks back from the end to keep each list sorted by frame index, which buildAction and
    // getLastFrameIndex rely on. A frame with an equal index goes after those already there.
    while (at > 0 && frames.at(at - 1)->getFrameIndex() > frame->getFrameIndex())
        --at;
    frames.insert(at, frame);
}

int ActionNode::getLastFrameIndex() const
{
    // Minus one stands for no frames, as 0 is a real index. The lists are sorted, so the last
    // entry of each is enough.
    int last = -1;
    for (const auto& frames : _frames)
        if (!frames.empty())
            last = std::max(last, frames.back()->getFrameIndex());
    return last;
}

// One sequence per frame type: the first frame's value at once (or after
// a delay up to its index), then each frame from the one before it.
cc::Spawn* ActionNode::buildAction() const
{
    cc::Vector<cc::FiniteTimeAction*> tracks;
    for (const auto& frames : _frames) {
        cc::Vector<cc::FiniteTimeAction*> steps;
        ActionFrame* previous = nullptr;
        for (ActionFrame* frame : frames) {
            const int from = previous ? previous->getFrameIndex() : 0;
            // With a unit time of 0.1 and frames at 5 and 15, the track waits 0.5 seconds, takes
            // on the first value, then runs 1 second to the second.
            const float duration = static_cast<float>(frame->getFrameIndex() - from) * _unitTime;
            if (!previous && duration > 0)
                steps.pushBack(cc::DelayTime::create(duration));
            // A first frame at index 0 is applied before the run starts.
            cc::ActionInterval* action = previous ? frame->getEasingAction(frame->getAction(duration, previous))
                                                  : (duration > 0 ? frame->getAction(0) : nullptr);
            if (action)
                steps.pushBack(action);
            previous = frame;
        }
        // A track with just a frame at index 0 has no steps and is left out; when no track remains
        // the result is null.
        if (!steps.empty())
            tracks.pushBack(cc::Sequence::create(steps));
    }
    return tracks.empty() ? nullptr : cc::Spawn::create(tracks);
}

void ActionNode::applyFirstFrames() const
{
    // Jumps to the value by starting the action by hand and updating it to its end, without
    // running it on the node. Callers must have checked _object.
    for (const auto& frames : _frames)
        if (!frames.empty() && frames.front()->getFrameIndex() == 0)
            if (cc::ActionInterval* action = frames.front()->getAction(0)) {
                action->startWithTarget(_object);
                action->update(1);
            }
}

bool ActionNode::playAction()
{
    if (!_object)
        return false;
    // The earlier run is stopped first, so that two runs do not drive the node at once. The first
    // frames go on before the new action starts, because its steps begin from the values they set.
    stopAction();
    applyFirstFrames();
    cc::Spawn* action = buildAction();
    // Also reached when there are only frames at index 0: their values have been applied, but
    // nothing runs.
    if (!action)
        return false;
    _running = action;
    _object->runAction(action);
    return true;
}

void ActionNode::stopAction()
{
    if (_running && _object)
        _object->stopAction(_running);
    _running = nullptr;
}

// A node with nothing running counts as done, so one without a target or without steps does not
// hold up its ActionObject.
bool ActionNode::isActionDoneOnce() const { return !_running || _running->isDone(); }

void ActionNode::updateActionToTimeLine(float time)
{
    if (!_object)
        return;
    stopAction();
    // Sets the starting values again, so tracks with a frame at index 0 give the same pose whether
    // the time moves forward or back.
    applyFirstFrames();
    cc::Spawn* action = buildAction();
    if (!action)
        return;
    action->startWithTarget(_object);
    // The first step only starts the action's clock at 0, so the wanted time goes in with the
    // second. A negative time counts as 0.
    action->step(0);
    action->step(std::max(time, 0.0f));
}

// --- ActionObject --------------------------------------------------------

ActionObject::~ActionObject()
{
    // The timer's callback holds a bare this, so it must be gone before the object is.
    cc::Director::getInstance()->getScheduler()->unschedule(kTimerKey, this);
}

void ActionObject::setUnitTime(float unitTime)
{
    _unitTime = unitTime;
    // Each node turns frame indices into seconds itself, so it needs its own copy; addActionNode
    // gives the same value to nodes added later.
    for (ActionNode* node : _nodes)
        node->setUnitTime(unitTime);
}

float ActionObject::getTotalTime() const
{
    // Starting from 0 hides the -1 of nodes without frames. A last index of 30 at 0.1 gives 3
    // seconds.
    int last = 0;
    for (ActionNode* node : _nodes)
        last = std::max(last, node->getLastFrameIndex());
    return static_cast<float>(last) * _unitTime;
}

void ActionObject::addActionNode(ActionNode* node)
{
    if (!node || _nodes.contains(node))
        return;
    node->setUnitTime(_unitTime);
    _nodes.pushBack(node);
}

void ActionObject::removeActionNode(ActionNode* node)
{
    if (node)
        _nodes.eraseObject(node);
}

void ActionObject::play() { play(nullptr); }

void ActionObject::play(cc::CallFunc* func)
{
    // Ends an earlier run and removes its timer before a new one is scheduled under the same key.
    stop();
    // Replaced even by null, so a plain play does not call the callback of an earlier run.
    _callback = func;
    _currentTime = 0;
    _playing = true;
    _paused = false;
    for (ActionNode* node : _nodes)
        node->playAction();
    // An interval of 0 asks for a call every frame. The callback captures this without holding a
    // reference; stop and the destructor take the timer away.
    cc::Director::getInstance()->getScheduler()->schedule([this](float dt) { simulationActionUpdate(dt); }, this,
                                                          0, false, kTimerKey);
}

void ActionObject::pause()
{
    if (!_playing)
        return;
    _paused = true;
    // Pauses the whole target node, not just the action this object runs on it.
    for (ActionNode* node : _nodes)
        if (node->getObject())
            node->getObject()->pause();
}

void ActionObject::stop()
{
    // Stopping does not call the callback; that happens only when simulationActionUpdate finds the
    // run finished.
    for (ActionNode* node : _nodes)
        node->stopAction();
    _playing = false;
    _paused = false;
    cc::Director::getInstance()->getScheduler()->unschedule(kTimerKey, this);
}

void ActionObject::updateToFrameByTime(float time)
{
    _currentTime = time;
    // Poses the nodes at the given time without starting a timer; any run of theirs is stopped on
    // the way.
    for (ActionNode* node : _nodes)
        node->updateActionToTimeLine(time);
}

void ActionObject::simulationActionUpdate(float dt)
{
    if (!_playing || _paused)
        return;
    _currentTime += dt;
    // The end is found by asking the nodes, not from _currentTime: one unfinished node keeps the
    // whole object going.
    for (ActionNode* node : _nodes)
        if (!node->isActionDoneOnce())
            return;
    // The callback may drop the last outside reference to this object, or call play and replace
    // _callback, so both are held until it returns.
    cc::RefPtr<ActionObject> keep(this);
    cc::RefPtr<cc::CallFunc> callback = _callback;
    // Restarting or stopping comes before the callback, so a play or stop made inside it is not
    // undone afterwards. When looping, the timer stays and the callback runs after each round.
    if (_loop) {
        _currentTime = 0;
        for (ActionNode* node : _nodes)
            node->playAction();
    } else {
        stop();
    }
    if (callback)
        callback->execute();
}

bool ActionObject::initWithDictionary(const rapidjson::Value& dictionary, cc::Node* root)
{
    if (!dictionary.IsObject())
        return false;
    auto name = dictionary.FindMember("name");
    if (name != dictionary.MemberEnd() && name->value.IsString())
        _name = name->value.GetString();
    auto loop = dictionary.FindMember("loop");
    _loop = loop != dictionary.MemberEnd() && loop->value.IsBool() && loop->value.GetBool();
    // Must come before the frames are read, because their times are worked out from it.
    setUnitTime(numberOr(dictionary, "unittime", 0.1f));
    auto list = dictionary.FindMember("actionnodelist");
    // An object without a node list is still valid and keeps its name, loop flag and unit time.
    if (list == dictionary.MemberEnd() || !list->value.IsArray())
        return true;
    for (const auto& item : list->value.GetArray()) {
        if (!item.IsObject())
            return false;
        auto* node = new ActionNode;
        // Autoreleased at once, so the early returns below do not leak it.
        node->autorelease();
        node->setActionTag(static_cast<int>(numberOr(item, "ActionTag", 0)));
        // When no node has the tag the target is null: playing it does nothing, though its frames
        // still count in getTotalTime.
        node->setObject(findByTag(root, node->getActionTag()));
        auto frames = item.FindMember("actionframelist");
        if (frames != item.MemberEnd() && frames->value.IsArray())
            for (const auto& entry : frames->value.GetArray()) {
                if (!entry.IsObject())
                    return false;
                const int index = static_cast<int>(numberOr(entry, "frameid", 0));
                if (index < 0)
                    return false;
                // Gives each frame made from one entry the same easing, index and time. An entry
                // with both a position and a rotation makes two frames, one for each track.
                auto add = [&](ActionFrame* frame) {
                    frame->autorelease();
                    frame->setEasingType(static_cast<int>(numberOr(entry, "tweenType", 0)));
                    auto parameter = entry.FindMember("tweenParameter");
                    if (parameter != entry.MemberEnd() && parameter->value.IsArray()) {
                        std::vector<float> values;
                        // Values that are not numbers are skipped without using up one of the
                        // eight places.
                        for (const auto& value : parameter->value.GetArray())
                            if (value.IsNumber() && values.size() < 8)
                                values.push_back(static_cast<float>(value.GetDouble()));
                        frame->setEasingParameter(values);
                    }
                    frame->setFrameIndex(index);
                    frame->setFrameTime(static_cast<float>(index) * _unitTime);
                    node->addFrame(frame);
                };
                // The x value alone decides: an entry with only positiony adds no move frame, and
                // a missing positiony counts as 0.
                if (has(entry, "positionx")) {
                    auto* frame = new ActionMoveFrame;
                    frame->setPosition(cc::Vec2(numberOr(entry, "positionx", 0), numberOr(entry, "positiony", 0)));
                    add(frame);
                }
                if (has(entry, "scalex")) {
                    auto* frame = new ActionScaleFrame;
                    frame->setScaleX(numberOr(entry, "scalex", 1));
                    frame->setScaleY(numberOr(entry, "scaley", 1));
                    add(frame);
                }
                if (has(entry, "rotation")) {
                    auto* frame = new ActionRotationFrame;
                    frame->setRotation(numberOr(entry, "rotation", 0));
                    add(frame);
                }
                if (has(entry, "opacity")) {
                    auto* frame = new ActionFadeFrame;
                    frame->setOpacity(static_cast<int>(numberOr(entry, "opacity", 255)));
                    add(frame);
                }
                if (has(entry, "colorr")) {
                    auto* frame = new ActionTintFrame;
                    // Missing channels count as 255, and values are clamped before they are
                    // narrowed to a byte.
                    auto channel = [&](const char* key) {
                        return static_cast<cc::GLubyte>(std::clamp(static_cast<int>(numberOr(entry, key, 255)), 0, 255));
                    };
                    frame->setColor(cc::Color3B(channel("colorr"), channel("colorg"), channel("colorb")));
                    add(frame);
                }
            }
        addActionNode(node);
    }
    return true;
}

// --- ActionManagerEx -----------------------------------------------------

ActionManagerEx* ActionManagerEx::getInstance()
{
    if (!manager)
        manager = new ActionManagerEx;
    return manager;
}

void ActionManagerEx::destroyInstance()
{
    if (manager) {
        // Stops the playing objects first, so those held elsewhere do not run on. A later
        // getInstance makes a new, empty manager.
        manager->releaseActions();
        manager->release();
        manager = nullptr;
    }
}

bool ActionManagerEx::initWithFile(const std::string& fileName, cc::Node* root)
{
    const std::string text = cc::FileUtils::getInstance()->getStringFromFile(fileName);
    rapidjson::Document document;
    // The order matters: the document is examined only after the text proved non-empty and parsed
    // without error.
    if (text.empty() || cc::parseJsonText(document, text).IsError() || !document.IsObject()) {
        cc::log("ActionManagerEx: %s is not a JSON object", fileName.c_str());
        return false;
    }
    auto list = document.FindMember("actionlist");
    if (list == document.MemberEnd() || !list->value.IsArray()) {
        cc::log("ActionManagerEx: %s has no action list", fileName.c_str());
        return false;
    }
    // Collected here first, so a broken item leaves the actions already stored for this file
    // untouched.
    cc::Vector<ActionObject*> objects;
    for (const auto& item : list->value.GetArray()) {
        auto* object = new ActionObject;
        object->autorelease();
        if (!object->initWithDictionary(item, root)) {
            cc::log("ActionManagerEx: %s has a broken action", fileName.c_str());
            return false;
        }
        objects.pushBack(object);
    }
    const size_t slash = fileName.find_last_of('/');
    // The key is the name without its folders: "ui/Main.json" is stored as "Main.json". A file of
    // the same name from another folder replaces the earlier list.
    const std::string key = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    _actions[key] = std::move(objects);
    return true;
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName) const
{
    if (!jsonName || !actionName)
        return nullptr;
    std::string key = jsonName;
    // Cut the same way as in initWithFile, so a full path and a bare file name find the same list.
    const size_t slash = key.find_last_of('/');
    if (slash != std::string::npos)
        key.erase(0, slash + 1);
    auto it = _actions.find(key);
    if (it == _actions.end())
        return nullptr;
    // When names repeat, the first in file order is returned.
    for (ActionObject* object : it->second)
        if (std::string(object->getName()) == actionName)
            return object;
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName)
{
    return playActionByName(jsonName, actionName, nullptr);
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName, cc::CallFunc* func)
{
    ActionObject* object = getActionByName(jsonName, actionName);
    if (object)
        object->play(func);
    return object;
}

ActionObject* ActionManagerEx::stopActionByName(const char* jsonName, const char* actionName)
{
    ActionObject* object = getActionByName(jsonName, actionName);
    if (object)
        object->stop();
    return object;
}

void ActionManagerEx::releaseActions()
{
    // Clearing the map only drops its references; an object held elsewhere would play on unless
    // stopped first.
    for (auto& entry : _actions)
        for (ActionObject* object : entry.second)
            object->stop();
    _actions.clear();
}

} // namespace ccs
