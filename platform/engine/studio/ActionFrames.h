// The older studio action system: key frames of one property of a node
// (move, scale, rotation, fade, tint), each giving an interval action; an
// action node runs its frames on a node, an action object plays its nodes
// together, and the manager finds action objects by file and name. Real:
// frames at indexes times the unit time become sequences of interval
// actions, run as one spawn per node; loops replay when every node is
// done; play with a callback runs it after the last frame; each frame's
// action is eased by the frame's easing type (the tween curves by number,
// a custom one from its parameters).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace cc {
class Node;
}

namespace ccs {

enum FrameType { kKeyframeMove = 0, kKeyframeScale, kKeyframeRotate, kKeyframeTint, kKeyframeFade, kKeyframeMax };

class ActionFrame : public cc::Ref {
public:
    // The action that reaches this frame's value in duration; the source
    // frame is the one before it (null for the first).
    virtual cc::ActionInterval* getAction(float duration);
    virtual cc::ActionInterval* getAction(float duration, ActionFrame* srcFrame);
    // The action eased by this frame's easing type; linear as it is.
    cc::ActionInterval* getEasingAction(cc::ActionInterval* action) const;

    CC_FIELD(int, _frameIndex, FrameIndex, 0)
    CC_FIELD(float, _frameTime, FrameTime, 0.0f)
    CC_FIELD(int, _frameType, FrameType, 0)
    CC_FIELD(int, _easingType, EasingType, 0)
    void setEasingParameter(const std::vector<float>& parameter) { _easingParameter = parameter; }
    const std::vector<float>& getEasingParameter() const { return _easingParameter; }

protected:
    std::vector<float> _easingParameter;
};

class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame() { _frameType = kKeyframeMove; }
    using ActionFrame::getAction;
    cc::ActionInterval* getAction(float duration) override;
    CC_FIELD_REF(cc::Vec2, _position, Position, {})
};

class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame() { _frameType = kKeyframeScale; }
    using ActionFrame::getAction;
    cc::ActionInterval* getAction(float duration) override;
    CC_FIELD(float, _scaleX, ScaleX, 1.0f)
    CC_FIELD(float, _scaleY, ScaleY, 1.0f)
};

class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame() { _frameType = kKeyframeRotate; }
    cc::ActionInterval* getAction(float duration) override;
    // From a rotation frame: turns by the difference of the two angles.
    cc::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;
    CC_FIELD(float, _rotation, Rotation, 0.0f)
};

class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame() { _frameType = kKeyframeFade; }
    using ActionFrame::getAction;
    cc::ActionInterval* getAction(float duration) override;
    CC_FIELD(int, _opacity, Opacity, 255)
};

class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame() { _frameType = kKeyframeTint; }
    using ActionFrame::getAction;
    cc::ActionInterval* getAction(float duration) override;
    CC_FIELD_REF(cc::Color3B, _color, Color, cc::Color3B(255, 255, 255))
};

// The frames of one node, by type.
class ActionNode : public cc::Ref {
public:
    void setObject(cc::Node* node) { _object = node; }
    cc::Node* getObject() const { return _object; }
    void setUnitTime(float unitTime) { _unitTime = unitTime; }
    CC_FIELD(int, _actionTag, ActionTag, 0)

    // Frames are kept sorted by index within their type.
    void addFrame(ActionFrame* frame);
    int getLastFrameIndex() const;
    // Runs the frames on the node; false without node or frames.
    bool playAction();
    void stopAction();
    bool isActionDoneOnce() const;
    // Puts the node in the state of the given time.
    void updateActionToTimeLine(float time);

private:
    cc::Spawn* buildAction() const;
    void applyFirstFrames() const;

    cc::RefPtr<cc::Node> _object;
    float _unitTime = 0.1f;
    cc::Vector<ActionFrame*> _frames[kKeyframeMax];
    cc::RefPtr<cc::Action> _running;
};

class ActionObject : public cc::Ref {
public:
    ~ActionObject() override;

    void setName(const char* name) { _name = name ? name : ""; }
    const char* getName() const { return _name.c_str(); }
    CC_FIELD(bool, _loop, Loop, false)
    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    CC_FIELD(float, _currentTime, CurrentTime, 0.0f)
    float getTotalTime() const;
    bool isPlaying() const { return _playing; }

    // A null node is ignored.
    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    const cc::Vector<ActionNode*>& getActionNodes() const { return _nodes; }

    void play();
    // Runs func once the frames are done (each round while looping).
    void play(cc::CallFunc* func);
    void pause();
    void stop();
    void updateToFrameByTime(float time);
    // One step of the object's clock: counts time, restarts a looping
    // object whose nodes are done, and ends a finished one.
    void simulationActionUpdate(float dt);

    // Reads one entry of an action list (name, loop, unittime, and action
    // nodes with their frames) and binds its nodes below root by tag.
    bool initWithDictionary(const rapidjson::Value& dictionary, cc::Node* root);

private:
    std::string _name;
    float _unitTime = 0.1f;
    bool _playing = false;
    bool _paused = false;
    cc::Vector<ActionNode*> _nodes;
    cc::RefPtr<cc::CallFunc> _callback;
};

class ActionManagerEx : public cc::Ref {
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();

    // The objects of an action file's "actionlist", under the file's name.
    bool initWithFile(const std::string& fileName, cc::Node* root);
    ActionObject* getActionByName(const char* jsonName, const char* actionName) const;
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName, cc::CallFunc* func);
    ActionObject* stopActionByName(const char* jsonName, const char* actionName);
    void releaseActions();
    CC_FIELD(int, _studioVersionNumber, StudioVersionNumber, 0)

private:
    std::map<std::string, cc::Vector<ActionObject*>> _actions;
};

} // namespace ccs
