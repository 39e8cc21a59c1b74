// The engine nodes of the kit: SkeletonRenderer shows a skeleton (its world
// transform follows the node each frame) and draws its region and mesh
// attachments, SkeletonAnimation adds the animation state and its listeners.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2d/LabelProtocol.h"
#include "2d/Node.h"
#include "AnimationState.h"
#include "Skeleton.h"
#include "SkeletonData.h"
#include "SkeletonTriangles.h"
#include "TwoColorBatch.h"
#include "base/Types.h"
#include "renderer/TrianglesCommand.h"

namespace spine {

class SkeletonRenderer : public cc::Node, public cc::BlendProtocol {
public:
    static SkeletonRenderer* create();
    static SkeletonRenderer* createWithData(SkeletonData* data, bool ownsSkeletonData = false);
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, Atlas* atlas, float scale = 1);
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);

    SkeletonRenderer();
    SkeletonRenderer(SkeletonData* data, bool ownsSkeletonData = false);
    SkeletonRenderer(const std::string& skeletonDataFile, Atlas* atlas, float scale = 1);
    SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonRenderer() override;

    // Loading. Each form first drops what the node held; a file that does
    // not read leaves the node without a skeleton (false) and logs one line
    // naming the file and the reason. Data is sniffed by content: JSON reads
    // through either form, binary data is refused.
    void initWithData(SkeletonData* data, bool ownsSkeletonData = false);
    bool initWithJsonFile(const std::string& skeletonDataFile, Atlas* atlas, float scale = 1);
    bool initWithJsonFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    bool initWithBinaryFile(const std::string& skeletonDataFile, Atlas* atlas, float scale = 1);
    bool initWithBinaryFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    virtual void initialize();

    Skeleton* getSkeleton() const { return _skeleton.get(); }
    SkeletonData* getSkeletonData() const { return _data; }

    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    bool setSkin(const std::string& skinName);
    bool setSkin(const char* skinName);
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);

    void setBlendFunc(const cc::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const cc::BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // Vertex colours carry alpha multiplied in, and slots of the normal
    // blend mode draw with the premultiplied blend function; set from the
    // atlas pages on load.
    void setPremultipliedAlpha(bool premultiplied);
    bool isPremultipliedAlpha() const { return _premultipliedAlpha; }

    // Region and mesh attachments in draw order, clipped by the clipping
    // attachments, one triangles command per run of slots with the same
    // texture and blend function (a two-colour command per run when the
    // skeleton has dark colours); then the debug lines of slots and bones
    // when enabled.
    void draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags) override;

protected:
    bool loadFile(const std::string& skeletonDataFile, std::unique_ptr<Atlas> ownedAtlas, Atlas* atlas, float scale);
    void clearSkeleton();

    std::unique_ptr<Atlas> _atlas;
    SkeletonData* _data = nullptr;
    bool _ownsData = false;
    std::unique_ptr<Skeleton> _skeleton;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;
    cc::BlendFunc _blendFunc = cc::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _premultipliedAlpha = true;

private:
    cc::TrianglesCommand* nextCommand(std::size_t& used);
    std::vector<std::unique_ptr<cc::TrianglesCommand>> _commands;  // reused frame to frame
    SkeletonTriangles _triangles;
    std::vector<std::unique_ptr<TwoColorBatch>> _twoColorBatches;  // reused frame to frame
    bool _twoColorTint = false;
};

using StartListener = std::function<void(TrackEntry*)>;
using InterruptListener = std::function<void(TrackEntry*)>;
using EndListener = std::function<void(TrackEntry*)>;
using DisposeListener = std::function<void(TrackEntry*)>;
using CompleteListener = std::function<void(TrackEntry*)>;
using EventListener = std::function<void(TrackEntry*, Event*)>;

class SkeletonAnimation : public SkeletonRenderer {
public:
    static SkeletonAnimation* create();
    static SkeletonAnimation* createWithData(SkeletonData* data, bool ownsSkeletonData = false);
    static SkeletonAnimation* createWithJsonFile(const std::string& skeletonJsonFile, Atlas* atlas, float scale = 1);
    static SkeletonAnimation* createWithJsonFile(const std::string& skeletonJsonFile, const std::string& atlasFile,
                                                 float scale = 1);
    static SkeletonAnimation* createWithBinaryFile(const std::string& skeletonBinaryFile, Atlas* atlas,
                                                   float scale = 1);
    static SkeletonAnimation* createWithBinaryFile(const std::string& skeletonBinaryFile,
                                                   const std::string& atlasFile, float scale = 1);

    SkeletonAnimation();
    ~SkeletonAnimation() override;

    // A fresh animation state over the skeleton; the node updates it each
    // frame once scheduled.
    void initialize() override;
    void update(float delta) override;

    AnimationState* getState() const { return _state.get(); }
    // Null without a skeleton or when the animation is missing.
    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    TrackEntry* getCurrent(int trackIndex = 0);
    Animation* findAnimation(const std::string& name) const;
    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    // The node's listeners, one per event type; an empty one clears it.
    void setStartListener(const StartListener& listener) { _startListener = listener; }
    void setInterruptListener(const InterruptListener& listener) { _interruptListener = listener; }
    void setEndListener(const EndListener& listener) { _endListener = listener; }
    void setDisposeListener(const DisposeListener& listener) { _disposeListener = listener; }
    void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
    void setEventListener(const EventListener& listener) { _eventListener = listener; }
    // Listeners of one entry; a null entry is ignored.
    void setTrackStartListener(TrackEntry* entry, const StartListener& listener);
    void setTrackInterruptListener(TrackEntry* entry, const InterruptListener& listener);
    void setTrackEndListener(TrackEntry* entry, const EndListener& listener);
    void setTrackDisposeListener(TrackEntry* entry, const DisposeListener& listener);
    void setTrackCompleteListener(TrackEntry* entry, const CompleteListener& listener);
    void setTrackEventListener(TrackEntry* entry, const EventListener& listener);

private:
    void holdForListeners();
    void onEvent(TrackEntry* entry, EventType type, Event* event);
    void setTrackListener(TrackEntry* entry, EventType type, const EventListener& listener);

    std::unique_ptr<AnimationState> _state;
    StartListener _startListener;
    InterruptListener _interruptListener;
    EndListener _endListener;
    DisposeListener _disposeListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

}  // namespace spine
