// A studio timeline action and its parts. A timeline holds the key frames of
// one node (found by its action tag) and steps through them; an action
// timeline plays its timelines over frame indices at 60 frames a second,
// with loops, a speed factor, named clips, frame-event, frame-end and
// last-frame callables. The action-timeline data ties a node to its action
// tag (the node's user object); the action-timeline node pairs a root node
// with the action that runs on it; the cache loads action timelines from
// scene files (docs/studio-scenes.md) and hands out copies.
// Real: all of it over frames of the director's main loop. Simplified: the
// cache reads our JSON scene format whatever the method names say.
#pragma once

#include <functional>
#include <map>

#include <rapidjson/document.h>
#include <string>

#include "2d/Action.h"
#include "2d/Node.h"
#include "base/Field.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Vector.h"
#include "records/AnimationInfo.h"
#include "studio/TimelineFrames.h"

namespace ccs {
namespace timeline {

class ActionTimeline;

class Timeline : public cc::Ref {
public:
    static Timeline* create();
    ~Timeline() override;

    // Jumps to the frame: enters its key frame and applies the tween.
    virtual void gotoFrame(int frameIndex);
    // Moves on to the frame: like gotoFrame, and also enters the frames
    // that report events when the move passes over them.
    virtual void stepToFrame(int frameIndex);

    const cc::Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    // Inserts at the position (clamped to 0 .. the frame count).
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    CC_FIELD(int, _actionTag, ActionTag, 0)
    virtual void setNode(cc::Node* node);
    cc::Node* getNode() const { return _node; }
    // Not retained: the action timeline owns its timelines and clears this
    // link when it lets them go. An action timeline that does not list this
    // timeline is refused (logged).
    void setActionTimeline(ActionTimeline* action);
    ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    virtual Timeline* clone();

private:
    void moveTo(int frameIndex, bool passEvents);
    void adopt(Frame* frame);
    void letGo(Frame* frame);

    // The position of the key frame entered last: -1 before the first key
    // frame, kUnknownKey after a jump or a change of the frames.
    static constexpr int kUnknownKey = -2;
    cc::Vector<Frame*> _frames;
    int _currentKeyPosition = kUnknownKey;
    cc::RefPtr<cc::Node> _node;
    ActionTimeline* _actionTimeline = nullptr;

    friend class ActionTimeline; // links a timeline it has just listed
};

// The action tag of a node, kept as the node's user object.
class ActionTimelineData : public cc::Ref {
public:
    static ActionTimelineData* create(int actionTag);
    bool init(int actionTag);
    CC_VIRTUAL_FIELD(int, _actionTag, ActionTag, 0)
};

class ActionTimeline : public cc::Action {
public:
    // Seconds per frame index.
    static constexpr float kFrameInterval = 1.0f / 60.0f;

    static ActionTimeline* create();
    ~ActionTimeline() override;
    virtual bool init();

    // Plays from startIndex; the end is the duration, the loop on unless
    // given.
    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    // Plays the range startIndex .. endIndex from currentFrameIndex. The
    // range is clamped to 0 .. the duration, the current frame into it.
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);
    virtual void pause();
    virtual void resume();
    virtual bool isPlaying() const { return _playing; }
    // Plays the range from the start frame again.
    virtual void start();

    // Plays the named clip; an unknown name does nothing.
    virtual void play(std::string animationName, bool loop);

    void setTimeSpeed(float speed) { _timeSpeed = speed; }
    float getTimeSpeed() const { return _timeSpeed; }
    void setDuration(int duration) { _duration = duration; }
    int getDuration() const { return _duration; }
    int getStartFrame() const { return _startFrame; }
    int getEndFrame() const { return _endFrame; }
    // Moves to the frame when it lies in the played range.
    virtual void setCurrentFrame(int frameIndex);
    int getCurrentFrame() const { return _currentFrame; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    const cc::Vector<Timeline*>& getTimelines() const { return _timelines; }

    // Named clips. A clip with the name of one already held replaces it.
    virtual void addAnimationInfo(const AnimationInfo& info);
    virtual void removeAnimationInfo(std::string animationName);
    virtual bool IsAnimationInfoExists(const std::string& animationName) const;
    // The clip of that name; an empty one (no name, 0 .. 0) when none.
    virtual AnimationInfo getAnimationInfo(const std::string& animationName) const;
    // Called each time the clip's last frame is played; needs the clip.
    virtual void setAnimationEndCallFunc(std::string animationName, std::function<void()> callback);

    // Called with each event frame that the timelines enter.
    void setFrameEventCallFunc(std::function<void(Frame*)> listener) { _frameEventListener = std::move(listener); }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    // Called each time the end frame is played.
    void setLastFrameCallFunc(std::function<void()> listener) { _lastFrameListener = std::move(listener); }
    void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }
    // Called each time the frame is played, in key order for one frame.
    virtual void addFrameEndCallFunc(int frameIndex, const std::string& funcKey, std::function<void()> callback);
    virtual void removeFrameEndCallFunc(int frameIndex, const std::string& funcKey);
    virtual void removeFrameEndCallFuncs(int frameIndex);
    virtual void clearFrameEndCallFuncs();

    void emitFrameEvent(Frame* frame);

    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    // Gives each timeline the node among the target and its descendants
    // whose action tag it names.
    void startWithTarget(cc::Node* target) override;
    void step(float delta) override;

private:
    // Moves every timeline to the frame and runs that frame's frame-end
    // callables for every frame index passed since the last one played.
    void advanceTo(int frameIndex);
    void gotoFrame(int frameIndex);
    void endFrameReached();
    void bindNodes(cc::Node* root);

    cc::Vector<Timeline*> _timelines;
    std::map<std::string, AnimationInfo> _animationInfos;
    std::map<int, std::map<std::string, std::function<void()>>> _frameEndCallFuncs;
    std::function<void(Frame*)> _frameEventListener;
    std::function<void()> _lastFrameListener;
    int _duration = 0;
    float _timeSpeed = 1.0f;
    float _time = 0.0f; // seconds since the start frame
    int _startFrame = 0;
    int _endFrame = 0;
    int _currentFrame = 0;
    int _lastPlayedFrame = -1;
    bool _playing = false;
    bool _loop = false;
};

// A node that shows a root node and runs an action timeline on it, from
// the start (paused until the root is in the running scene) to the node's
// end, when the timeline stops and lets the root go.
class ActionTimelineNode : public cc::Node {
public:
    // Null without a root or an action.
    static ActionTimelineNode* create(cc::Node* root, ActionTimeline* action);
    ~ActionTimelineNode() override;
    virtual bool init(cc::Node* root, ActionTimeline* action);
    virtual void setRoot(cc::Node* root);
    virtual cc::Node* getRoot() { return _root; }
    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() { return _action; }

private:
    void runOnRoot();

    cc::RefPtr<cc::Node> _root;
    cc::RefPtr<ActionTimeline> _action;
};

// Loaded action timelines by file name; scripts get copies.
class ActionTimelineCache {
public:
    static ActionTimelineCache* getInstance();
    static void destroyInstance();
    // A copy of the file's timeline, loaded on first use; null when the file
    // holds none.
    static ActionTimeline* createAction(const std::string& fileName);

    virtual ~ActionTimelineCache() = default;
    void init();
    void purge();
    void removeAction(const std::string& fileName);

    ActionTimeline* createActionFromJson(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* createActionFromContent(const std::string& fileName, const std::string& content);
    // A fresh copy read from the file, bypassing the cache.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);

    // The cached timeline itself (loaded on first use).
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);

private:
    using Parse = std::function<bool(rapidjson::Document&, std::string*)>;

    ActionTimelineCache() = default;
    static ActionTimeline* copyOf(ActionTimeline* action);
    // The timeline of the parsed document, autoreleased; null (the refusal
    // logged) when it does not parse or has no timeline.
    static ActionTimeline* readAction(const std::string& name, const Parse& parse);
    // The cached timeline of the file, read and kept on first use.
    ActionTimeline* cached(const std::string& fileName, const Parse& parse);

    cc::Map<std::string, ActionTimeline*> _animationActions;
};

} // namespace timeline
} // namespace ccs
