// The armature nodes: an armature holds a tree of bones built from armature
// data and plays movements over them; a bone shows one of its displays
// (skins, child armatures, particle systems) through its display manager
// and is moved by its tween. Real: bone trees with parents, display lists
// switched by index or name, movements played by name, index or list with
// loops, speed and movement and frame events, key frames interpolated
// linearly at 60 frames a second. Simplified: every bone is a child node of
// its armature and every shown display a child node of its bone, so the
// parent-bone chain shows only in getNodeToArmatureTransform. Blend
// functions reach the sprite displays when drawn: a bone's own once set,
// otherwise the armature's once a script set it (else each sprite keeps the
// one its texture calls for). Batch nodes are stored, not drawn
// differently; a bone has no collider detector.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/Field.h"
#include "base/Map.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "studio/ArmatureData.h"

namespace ccs {

class Armature;
class ArmatureAnimation;
class Bone;

// Movement event types, as scripts receive them.
enum MovementEventType { kMovementStart = 0, kMovementComplete = 1, kMovementLoopComplete = 2 };

// Playback state shared by the animation and the tweens.
class ProcessBase : public cc::Ref {
public:
    virtual void pause() { _isPause = true; }
    virtual void resume() { _isPause = false; }
    virtual void stop();

    bool isPause() const { return _isPause; }
    bool isComplete() const { return _isComplete; }
    bool isPlaying() const { return _isPlaying; }
    int getCurrentFrameIndex() const { return static_cast<int>(_currentFrame); }
    int getRawDuration() const { return _rawDuration; }

protected:
    float _currentFrame = 0;
    int _rawDuration = 0;
    bool _isPlaying = false;
    bool _isPause = false;
    bool _isComplete = false;
};

// Moves one bone through the key frames of its track in a movement.
class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);
    ~Tween() override;
    virtual bool init(Bone* bone);

    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    void gotoAndPlay(int frameIndex);
    void gotoAndPause(int frameIndex);
    void stop() override;

    ArmatureAnimation* getAnimation() const { return _animation; }
    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    // Applies the track at a frame of the movement: the values between the
    // two key frames around it, the display of the last key frame reached,
    // and a frame event for every key frame with an event passed since the
    // previous call (all of them again after a wrap).
    void setFrame(float frame);
    // The next setFrame enters its key frames anew (a loop starts again).
    void rewind() { _lastKeyIndex = -1; }

private:
    int keyIndexAt(float frame) const;
    void enterKeyFrame(int index, float frame);

    Bone* _bone = nullptr;
    cc::RefPtr<ArmatureAnimation> _animation;
    cc::RefPtr<MovementBoneData> _movementBoneData;
    int _lastKeyIndex = -1;
};

// Plays the movements of the armature's animation data.
class ArmatureAnimation : public ProcessBase {
public:
    using MovementCallback = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameCallback = std::function<void(Bone*, const std::string&, int, int)>;

    // Key frames per second of movement time.
    static constexpr float kFrameRate = 60.0f;

    static ArmatureAnimation* create(Armature* armature);
    ~ArmatureAnimation() override;
    virtual bool init(Armature* armature);

    // loop: -1 takes the movement's own flag, 0 plays once, above 0 loops.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1,
                               bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    void pause() override;
    void resume() override;
    void stop() override;

    ssize_t getMovementCount() const;
    std::string getCurrentMovementID() const { return _movementID; }
    CC_FIELD(float, _speedScale, SpeedScale, 1.0f)

    void setAnimationData(AnimationData* data) { _animationData = data; }
    AnimationData* getAnimationData() const { return _animationData; }
    Armature* getArmature() const { return _armature; }
    void forgetArmature() { linkArmature(nullptr); }

    // Callbacks replace the earlier ones; events reach them after the step
    // that raised them.
    void setMovementEventCallFunc(MovementCallback callback) { _movementCallback = std::move(callback); }
    void setFrameEventCallFunc(FrameCallback callback) { _frameCallback = std::move(callback); }

    virtual void update(float dt);

    // Raised by the tweens.
    void frameEvent(Bone* bone, const std::string& eventName, int originFrameIndex, int currentFrameIndex);

private:
    struct FrameEvent {
        cc::RefPtr<Bone> bone;
        std::string name;
        int originFrameIndex;
        int currentFrameIndex;
    };
    struct MovementEvent {
        MovementEventType type;
        std::string movementID;
    };

    void applyFrame();
    void movementEvent(MovementEventType type);
    void dispatchEvents();
    void playNextInList();
    void linkArmature(Armature* armature);

    Armature* _armature = nullptr;
    cc::RefPtr<AnimationData> _animationData;
    cc::RefPtr<MovementData> _movementData;
    std::string _movementID;
    bool _loop = false;
    std::vector<std::string> _movementList;
    bool _movementListLoop = false;
    size_t _movementIndex = 0;
    bool _onMovementList = false;
    MovementCallback _movementCallback;
    FrameCallback _frameCallback;
    std::vector<FrameEvent> _frameEvents;
    std::vector<MovementEvent> _movementEvents;
};

// A sprite shown as a bone's display.
class Skin : public cc::Sprite {
public:
    static Skin* create();
    static Skin* create(const std::string& fileName);
    static Skin* createWithSpriteFrameName(const std::string& frameName);
    ~Skin() override;

    // Places the skin by its skin data (position, rotation, scale).
    void updateArmatureTransform();
    cc::Mat4 getNodeToWorldTransformAR() const { return getNodeToWorldTransform(); }
    const std::string& getDisplayName() const { return _displayName; }
    void setDisplayName(const std::string& name) { _displayName = name; }
    Bone* getBone() const { return _bone; }
    void setBone(Bone* bone);
    void setSkinData(const BaseData& data) { _skinData.copy(&data); }
    const BaseData& getSkinData() const { return _skinData; }

private:
    Bone* _bone = nullptr;
    std::string _displayName;
    BaseData _skinData;
};

// One entry of a display list: the display data and the node built from it.
class DecorativeDisplay : public cc::Ref {
public:
    static DecorativeDisplay* create();
    cc::Node* getDisplay() const { return _display; }
    void setDisplay(cc::Node* display) { _display = display; }
    DisplayData* getDisplayData() const { return _displayData; }
    void setDisplayData(DisplayData* data) { _displayData = data; }

private:
    cc::RefPtr<cc::Node> _display;
    cc::RefPtr<DisplayData> _displayData;
};

// A bone's displays, one of them shown.
class DisplayManager : public cc::Ref {
public:
    static DisplayManager* create(Bone* bone);
    ~DisplayManager() override;
    virtual bool init(Bone* bone);

    // Builds the display list from the bone data's display data.
    void initDisplayList(BoneData* boneData);

    // An index inside the list replaces that entry; any other appends.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(cc::Node* display, int index);
    void removeDisplay(int index);
    const cc::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }

    // -1 hides every display; other indexes outside the list are ignored.
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    cc::Node* getDisplayRenderNode() const;
    DisplayType getDisplayRenderNodeType() const;
    int getCurrentDisplayIndex() const { return _displayIndex; }
    DecorativeDisplay* getCurrentDecorativeDisplay() const { return _decoDisplayList.at(_displayIndex); }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    cc::Size getContentSize() const;
    cc::Rect getBoundingBox() const;
    cc::Vec2 getAnchorPoint() const;
    cc::Vec2 getAnchorPointInPoints() const;
    // A point in world space inside the shown display's box.
    virtual bool containPoint(const cc::Vec2& point);
    virtual bool containPoint(float x, float y);

    CC_FLAG(_forceChangeDisplay, ForceChangeDisplay, false)

private:
    DecorativeDisplay* makeDisplay(DisplayData* displayData) const;
    // Notes the display's node as held by the bone, or lets it go.
    void keep(DecorativeDisplay* deco);
    void letGo(DecorativeDisplay* deco);
    // Keeps deco at index (replacing the one there), or last when index is
    // out of range.
    void place(DecorativeDisplay* deco, int index);
    // True, with a log line, for a node that holds the bone: shown or kept,
    // the two would keep each other.
    bool holdsBone(const cc::Node* node, const char* call) const;
    void show(cc::Node* node);

    Bone* _bone = nullptr;
    cc::Vector<DecorativeDisplay*> _decoDisplayList;
    int _displayIndex = -1;
    cc::RefPtr<cc::Node> _shown;
    bool _visible = true;
};

class ColliderDetector : public cc::Ref {};

class Bone : public cc::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);
    // A bone never initialised (made by new) has its parts too.
    Bone() { makeParts(); }
    ~Bone() override;
    bool init() override;
    // A second init gives the bone a new display manager, tween and tween data.
    virtual bool init(const std::string& name);

    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(cc::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    cc::Node* getDisplayRenderNode() { return _displayManager->getDisplayRenderNode(); }
    DisplayType getDisplayRenderNodeType() { return _displayManager->getDisplayRenderNodeType(); }
    DisplayManager* getDisplayManager() const { return _displayManager; }
    // Its child bones, the armature it shows and every display it keeps.

    // A bone already under another parent, the bone itself or one of its
    // parents is refused.
    void addChildBone(Bone* child);
    void removeChildBone(Bone* bone, bool recursion);
    using cc::Node::removeFromParent;
    void removeFromParent(bool recursion);
    const std::vector<Bone*>& getChildBones() const { return _childBones; }
    Bone* getParentBone() const { return _parentBone; }
    void setParentBone(Bone* parent);

    void setBoneData(BoneData* boneData);
    BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* childArmature);
    Armature* getChildArmature() const { return _childArmature; }

    Tween* getTween() const { return _tween; }
    FrameData* getTweenData() const { return _tweenData; }
    BaseData* getWorldInfo() const { return _worldInfo; }
    ColliderDetector* getColliderDetector() const { return nullptr; }
    // Places the node by the bone data and the tween data together.
    void applyTweenData();
    void updateZOrder();
    void updateColor();
    cc::Mat4 getNodeToArmatureTransform() const;

    // Points a field of an object this bone does not keep (a skin's,
    // tween's or display manager's bone, an armature's parent bone) at a
    // bone, which clears it when freed; the object links the field to null
    // before it goes.
    static void link(Bone*& field, Bone* bone);

    void setBlendFunc(const cc::BlendFunc& blendFunc);
    const cc::BlendFunc& getBlendFunc() const { return _blendFunc; }
    CC_FLAG(_blendDirty, BlendDirty, false)
    CC_FLAG(_transformDirty, TransformDirty, true)
    CC_FLAG(_ignoreMovementBoneData, IgnoreMovementBoneData, false)
    bool getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }

private:
    void makeParts();

    cc::RefPtr<BoneData> _boneData;
    Armature* _armature = nullptr;
    cc::RefPtr<Armature> _childArmature;
    cc::RefPtr<DisplayManager> _displayManager;
    cc::RefPtr<Tween> _tween;
    cc::RefPtr<FrameData> _tweenData;
    cc::RefPtr<BaseData> _worldInfo;
    Bone* _parentBone = nullptr;
    std::vector<Bone*> _childBones;
    cc::BlendFunc _blendFunc = cc::BlendFunc::ALPHA_PREMULTIPLIED;
    std::vector<Bone**> _linkedFields;
    bool _initialised = false;
};

class BatchNode : public cc::Node {
public:
    static BatchNode* create();
    ~BatchNode() override;

private:
    // The armatures that name this batch node; it is often their parent,
    // so they hold it weakly and it clears them when it goes.
    std::vector<Armature*> _linkedArmatures;

    friend class Armature;
};

class Armature : public cc::Node {
public:
    // Armatures shown as bone displays nest at most this deep.
    static constexpr int kMaxNesting = 64;

    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);
    ~Armature() override;

    bool init() override;
    // Builds the bones of the named armature data with their displays; a
    // name the data manager does not know fails, and so does an armature
    // being built already as a display around it or past kMaxNesting
    // armatures so built. The empty name makes an armature without bones.
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // A bone without name, with a name already taken or a null bone is
    // refused; an unknown parent name adds it as a top bone.
    virtual void addBone(Bone* bone, const std::string& parentName);
    Bone* getBone(const std::string& name) const { return _boneDic.at(name); }
    void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const cc::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    // Its bones, listed as children or not.
    // The topmost bone whose shown display holds the world point.
    virtual Bone* getBoneAtPoint(float x, float y) const;

    void setAnimation(ArmatureAnimation* animation);
    ArmatureAnimation* getAnimation() const { return _animation; }
    void setArmatureData(ArmatureData* data) { _armatureData = data; }
    ArmatureData* getArmatureData() const { return _armatureData; }
    // The bone showing the armature holds it: another bone, or none, makes
    // that bone let it go first.
    void setParentBone(Bone* parentBone);
    Bone* getParentBone() const { return _parentBone; }
    void setBatchNode(BatchNode* batchNode);
    BatchNode* getBatchNode() const { return _batchNode; }
    void setBlendFunc(const cc::BlendFunc& blendFunc)
    {
        _blendFunc = blendFunc;
        _blendFuncSet = true;
    }
    const cc::BlendFunc& getBlendFunc() const { return _blendFunc; }
    CC_FIELD(float, _version, Version, 0.0f)
    bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    // The offset that moves the displays' joint box to the origin.
    void updateOffsetPoint();
    const cc::Vec2& getOffsetPoints() const { return _offsetPoint; }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    // Hands the blend functions to the displays before they are drawn.
    void visit(cc::Renderer* renderer, const cc::Mat4& parentTransform, uint32_t parentFlags) override;

private:
    Bone* createBone(const std::string& boneName, int depth);
    void applyBlendFuncs();

    cc::RefPtr<ArmatureAnimation> _animation;
    cc::RefPtr<ArmatureData> _armatureData;
    cc::Map<std::string, Bone*> _boneDic;
    std::vector<Bone*> _topBoneList;
    Bone* _parentBone = nullptr;
    BatchNode* _batchNode = nullptr;
    cc::BlendFunc _blendFunc = cc::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendFuncSet = false;
    cc::Vec2 _offsetPoint;
    bool _armatureTransformDirty = true;
    // Every animation and bone pointing at this armature, in its bone list
    // or not; they forget it when it goes.
    std::vector<ArmatureAnimation*> _linkedAnimations;
    std::vector<Bone*> _linkedBones;

    friend class ArmatureAnimation;
    friend class BatchNode;
    friend class Bone;
};

// True when `holder` holds `node`: through what holds each object above it
// (a parent node, a bone's armature and parent bone, the bone linked to an
// armature), or through what each node holds (cc::holdsNode: a bone's
// displays too, shown or kept).
bool holdsThroughBones(const cc::Node* holder, const cc::Node* node);

} // namespace ccs
