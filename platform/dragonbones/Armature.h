// Armatures of the skeleton kit stand-in: the armature, its slots, its
// animation player and the animation states it plays.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DragonBonesCore.h"

namespace dragonBones {

class Animation;
class AnimationState;
class IArmatureProxy;
class IEventDispatcher;
class CCArmatureDisplay;

// A 2D pose in the data's space (y down): position, the turn of the x axis
// (rotation) and the further turn of the y axis (skew), both in degrees
// clockwise, and scale along each turned axis.
struct Transform {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float skew = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// An affine map of the data's space: (x, y) goes to
// (a x + c y + tx, b x + d y + ty).
struct Matrix {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
    static Matrix of(const Transform& transform);
    // This map after the other one.
    Matrix operator*(const Matrix& other) const;
    // The inverse; the identity for a map that has none.
    Matrix inverted() const;
    void apply(float x, float y, float& outX, float& outY) const;
    // The pose of the map; its rotation the turn nearest to `near`.
    Transform decompose(float near = 0.0f) const;
};

// Colour of a slot: each channel (0 to 1 each) times its multiplier plus its
// offset (in 0 to 255 steps).
struct ColorTransform {
    float alphaMultiplier = 1.0f, redMultiplier = 1.0f, greenMultiplier = 1.0f, blueMultiplier = 1.0f;
    float alphaOffset = 0.0f, redOffset = 0.0f, greenOffset = 0.0f, blueOffset = 0.0f;
    bool operator==(const ColorTransform& o) const
    {
        return alphaMultiplier == o.alphaMultiplier && redMultiplier == o.redMultiplier &&
               greenMultiplier == o.greenMultiplier && blueMultiplier == o.blueMultiplier &&
               alphaOffset == o.alphaOffset && redOffset == o.redOffset && greenOffset == o.greenOffset &&
               blueOffset == o.blueOffset;
    }
    bool operator!=(const ColorTransform& o) const { return !(*this == o); }
};

// A key of a timeline: its time in seconds, up to two values (or a colour or
// a list of vertex offsets), and how the values move on to the next key:
// not at all, or by the easing (0 linear, -1 to 0 easing in, 0 to 1 easing
// out, 1 to 2 easing in and out) or by the curve (control points of cubic
// Bezier pieces from (0, 0) to (1, 1)). A rotation key's tween turns the
// shorter way (clockwise 0), or clockwise (in the data's y-down space) for a
// positive count and the other way for a negative one, with that count less
// one further full turns.
struct TimelineKey {
    float time = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    bool tween = false;
    int clockwise = 0;
    float easing = 0.0f;
    std::vector<float> curve;
    ColorTransform color;
    std::vector<float> vertices;  // from the offset on
    std::size_t vertexOffset = 0;
};

// How far a tween from the key has come at linear progress (0 to 1).
float easedProgress(const TimelineKey& key, float progress);

// The timelines of one bone or slot in one animation.
struct BoneTimeline {
    std::string bone;
    std::vector<TimelineKey> translate, rotate, scale;  // rotate: a rotation, b skew
};
struct SlotTimeline {
    std::string slot;
    std::vector<TimelineKey> display;  // a: the display index
    std::vector<TimelineKey> color;
};
// Vertex offsets of one mesh display of a slot (by the display's name).
struct DeformTimeline {
    std::string slot;
    std::string display;
    std::vector<TimelineKey> keys;  // vertices: offsets of the values from vertexOffset on
};
// The draw order of the slots from a key on: pairs of a slot's index in the
// setup order and how many places it moves.
struct ZOrderKey {
    float time = 0.0f;
    std::vector<int> offsets;
};

// Something a key or an armature asks to be done: play (or stop) an
// animation, of the armature itself or of the child armature of a slot.
struct ActionTemplate {
    std::string type = "play";  // "play", "stop", "fadeIn", "gotoAndPlay", "gotoAndStop"
    std::string name;           // the animation
    std::string slot;           // the slot whose child armature acts; empty: the armature
    int playTimes = -1;
};
struct ActionKey {
    float time = 0.0f;
    std::vector<ActionTemplate> actions;
};

// One display of a slot: an image region, a mesh, a child armature or a
// bounding box, placed by its own pose on the slot's bone.
struct DisplayTemplate {
    std::string name;
    std::string path;  // the region it shows (its name when not given)
    std::string type = "image";
    Transform transform;
    float pivotX = 0.5f, pivotY = 0.5f;
    // Meshes: vertices (x, y pairs) and uvs (0 to 1 in the region), the
    // triangles' vertex indices; for a skinned mesh the weights (per vertex
    // a bone count, then bone index and weight pairs), the slot's pose and
    // the bones' poses at binding.
    std::vector<float> vertices, uvs;
    std::vector<unsigned short> triangles;
    std::vector<float> weights;
    Matrix slotPose;
    std::map<int, Matrix> bonePoses;
    // Bounding boxes: "rectangle" and "ellipse" (width x height about the
    // origin) or "polygon" (the vertices).
    std::string subType;
    float width = 0.0f, height = 0.0f;
    // A child armature plays these first (else its first animation).
    std::vector<ActionTemplate> actions;
};

// A constraint that turns one bone (chain 0) or a bone and its parent
// (chain 1) so that the bone's end reaches the target bone.
struct IKTemplate {
    std::string name;
    std::string bone;
    std::string target;
    int chain = 0;
    bool bendPositive = true;
    float weight = 1.0f;
};

// A bone: its setup pose, the offset the animations add to it this step, and
// its pose in the armature (after its parents').
class Bone : public TransformObject {
public:
    ~Bone() override { forgetScriptObject(this); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<Bone>(); }
    const std::string& getName() const { return name; }
    Bone* getParent() const { return parent; }

    std::string name;
    Bone* parent = nullptr;
    float length = 0.0f;
    Transform origin;
    // What the bone takes on of its parent's pose: its place, turn, scale
    // and mirroring.
    bool inheritTranslation = true;
    bool inheritRotation = true;
    bool inheritScale = true;
    bool inheritReflection = true;
    // Offsets of this step: positions, rotation and skew added, scales
    // multiplied.
    Transform animationPose;
    // The turn a constraint adds this step.
    float constraintRotation = 0.0f;
    Transform global;
    Matrix globalMatrix;
    // The armature whose list holds the bone.
    Armature* armature = nullptr;
};

// An event key of an animation: its time in seconds, its event type
// ("frameEvent" or "soundEvent") and its name.
struct FrameEvent {
    float time = 0.0f;
    std::string type;
    std::string name;
};

// What the kit tells an armature's display: the type ("start",
// "loopComplete", "complete", "fadeIn", "fadeInComplete", "fadeOut",
// "fadeOutComplete", "frameEvent", "soundEvent"), the key's name for frame
// and sound events, the animation's name and where it comes from.
class EventObject : public BaseObject {
public:
    static constexpr const char* START = "start";
    static constexpr const char* LOOP_COMPLETE = "loopComplete";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* FADE_IN = "fadeIn";
    static constexpr const char* FADE_IN_COMPLETE = "fadeInComplete";
    static constexpr const char* FADE_OUT = "fadeOut";
    static constexpr const char* FADE_OUT_COMPLETE = "fadeOutComplete";
    static constexpr const char* FRAME_EVENT = "frameEvent";
    static constexpr const char* SOUND_EVENT = "soundEvent";

    std::size_t getClassTypeIndex() const override { return typeIndexOf<EventObject>(); }

    std::string type;
    std::string name;
    // The name of the animation of the state that posted it.
    std::string animationName;
    Armature* armature = nullptr;
    AnimationState* animationState = nullptr;
};

class Slot : public TransformObject {
public:
    // A slot leaves its armature's list, and its child armature, when it goes.
    ~Slot() override;
    std::size_t getClassTypeIndex() const override { return typeIndexOf<Slot>(); }
    const std::string& getName() const { return name; }
    bool getVisible() const { return _visible; }
    void setVisible(bool value) { _visible = value; }
    int getDisplayIndex() const { return _displayIndex; }
    void setDisplayIndex(int value) { _setDisplayIndex(value, false); }
    // Shows the display of the current index (none for an index out of range).
    virtual void _updateDisplay() {}
    bool _setDisplayIndex(int value, bool isAnimation = false);
    bool _setZorder(int value);
    int getZOrder() const { return _zOrder; }
    void invalidUpdate() { ++_updates; }
    void updateTransformAndMatrix() { _updateTransform(); }
    // The armature whose list holds the slot; null for none.
    Armature* getArmature() const { return _armature; }
    // The bone the slot follows; null for none.
    Bone* getParent() const { return _parent; }
    void setParent(Bone* bone) { _parent = bone; }
    // Places the display where the slot's bone is.
    virtual void _updateTransform() {}
    void update(int) {}
    Armature* getChildArmature() const { return _childArmature; }
    void setChildArmature(Armature* value);
    // Whether the slot's display covers the point (in the armature's space).
    virtual bool containsPoint(float, float) { return false; }
    // Where the segment from A to B (in the armature display's space, y up)
    // meets the outline of the slot's bounding-box display: 0 it misses, 1
    // it enters once, 2 it leaves once, 3 it enters and leaves, 4 it lies
    // wholly inside. The first and last crossings, and the angles (radians)
    // of the outline's outward normals there (x first, y last), when asked.
    int intersectsSegment(float xA, float yA, float xB, float yB, Point* intersectionPointA = nullptr,
                          Point* intersectionPointB = nullptr, Point* normalRadians = nullptr);
    // The same, with the segment positions of the crossings (0 at A, 1 at B).
    int segmentCrossings(float xA, float yA, float xB, float yB, float& firstAt, float& lastAt,
                         Point* intersectionPointA, Point* intersectionPointB, Point* normalRadians);
    void replaceDisplayData(DisplayData*, int = -1) {}
    void setDisplay(void*, int) {}
    void* getRawDisplay() const { return nullptr; }
    void* getDisplay() const { return nullptr; }
    void* getMeshDisplay() const { return nullptr; }
    SlotData* getSlotData() const { return nullptr; }
    virtual void _updateColor() {}
    virtual void _updateBlendMode() {}
    virtual void _updateVisible() {}
    // Moves the display to its place in the draw order.
    virtual void _updateZOrder() {}
    // Shows the current mesh's vertices anew.
    virtual void _updateMesh() {}
    // The armature lets the slot go: it shows nothing any more.
    virtual void _disposeDisplay() {}
    // The slot's display nodes leave the display they are in for the display
    // of the armature (none: they leave it only).
    virtual void _moveDisplay(Armature*) {}

    // The colour the slot is drawn in; a change shows at once.
    const ColorTransform& getColor() const { return _color; }
    void setColor(const ColorTransform& value);
    // The data of the current display; null for none.
    const DisplayTemplate* currentDisplayData() const;
    // The current display's map into the armature (data space): its bone's
    // and its own pose.
    const Matrix& getGlobalMatrix() const { return _globalMatrix; }
    void updateGlobalMatrix();
    // The current mesh's vertices in the armature (data space, x y pairs):
    // skinned by the armature's bones, moved by the vertex offsets. False
    // when the current display is no mesh.
    bool meshVertices(std::vector<float>& out) const;
    // Offsets of the current mesh's vertex values (from the first value),
    // one pair per vertex in the mesh's own space, weighted or not; set by
    // the deform timelines.
    void setDeform(std::vector<float> offsets);
    const std::vector<float>& getDeform() const { return _deform; }
    // The child armature each display index shows (null for none); the
    // slot disposes of them when it goes.
    void setChildArmatures(std::vector<Armature*> armatures);
    const std::vector<Armature*>& getChildArmatures() const { return _childArmatures; }
    void disposeChildArmatures();
    // The child armature of the current display becomes the slot's.
    void showChildArmature();

    std::string name;
    int displayCount = 1;
    // The names of the slot's displays in the skin it was built with.
    std::vector<std::string> displayNames;
    // Their data, by display index (may be shorter than the names).
    std::vector<DisplayTemplate> displayData;
    ColorTransform originColor;
    // The display index of the setup pose: an animation that starts and
    // keys no display of the slot puts it back there.
    int originDisplayIndex = 0;
    // How the slot's displays blend: "normal", "add", "multiply", "screen"
    // (others draw as normal).
    std::string blendMode = "normal";
    // The slot's place in the armature's setup order.
    int setupIndex = 0;

private:
    bool _visible = true;
    int _displayIndex = 0;
    int _zOrder = 0;
    int _updates = 0;
    Armature* _childArmature = nullptr;
    Bone* _parent = nullptr;
    ColorTransform _color;
    Matrix _globalMatrix;
    std::vector<float> _deform;
    std::vector<Armature*> _childArmatures;
    friend class Armature;
    Armature* _armature = nullptr;  // the armature whose list holds the slot
    bool _kitOwned = false;         // made by a factory: released with its armature
    Armature* _keeper = nullptr;    // kit-owned and taken out: the armature that releases it
    friend class Animation;
    // The animation state (its serial in the armature's player) that last
    // set the display index, by a key or by putting it back to the setup's.
    unsigned _displayPosedBy = 0;
};

// What an animation's data holds: its length, its defaults, its keys.
struct AnimationTimelines {
    float duration = 0.0f;  // seconds
    int playTimes = 1;      // what the data asks for (0 for ever)
    float fadeInTime = 0.0f;
    std::vector<FrameEvent> events;
    std::vector<ActionKey> actions;
    std::vector<BoneTimeline> bones;
    std::vector<SlotTimeline> slots;
    std::vector<ZOrderKey> zOrder;
    std::vector<DeformTimeline> deforms;
};

// An animation the player knows: its data (shared with the other armatures
// built from it), its play count and fade-in time where a script leaves them
// to the data, and the places in the armature's lists of the bone or slot
// each of its timelines moves (-1 for none), found once for each change of
// those lists.
struct AnimationClip {
    std::shared_ptr<const AnimationTimelines> data;
    unsigned frameRate = 24;
    int playTimes = 1;
    float fadeInTime = 0.0f;
    std::vector<int> boneIndexes, slotIndexes, deformIndexes;
    unsigned boundTo = 0;  // the armature's lists the places are of; 0 none
};

class AnimationState : public BaseObject {
public:
    ~AnimationState() override
    {
        forgetKitEventSource(this);
        forgetScriptObject(this);
    }
    static std::size_t getTypeIndex() { return typeIndexOf<AnimationState>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<AnimationState>(); }
    void init(Armature*, AnimationData*, AnimationConfig*) {}
    const std::string& getName() const { return name; }
    bool isPlaying() const { return _playing && !isCompleted(); }
    bool isCompleted() const { return playTimes > 0 && _currentPlayTimes >= static_cast<unsigned>(playTimes); }
    void play() { _playing = true; }
    void stop() { _playing = false; }
    void fadeOut(float fadeOutTime, bool pausePlayhead = true);
    bool isFadeIn() const { return _fadeState < 0; }
    bool isFadeOut() const { return _fadeState > 0; }
    bool isFadeComplete() const { return _fadeState == 0; }
    float getCurrentTime() const { return _time; }
    void setCurrentTime(float value);
    float getTotalTime() const { return totalTime; }
    unsigned getCurrentPlayTimes() const { return _currentPlayTimes; }
    void addBoneMask(const std::string& boneName, bool recursive = true);
    void removeBoneMask(const std::string& boneName, bool recursive = true);
    bool containsBoneMask(const std::string& boneName) const;
    void removeAllBoneMask() { _boneMask.clear(); }
    AnimationData* getAnimationData() const { return nullptr; }
    void advanceTime(float passedTime, float cacheFrameRate);
    float weight() const { return _fadeWeight; }

    std::string name;
    std::string group;
    int layer = 0;
    int playTimes = -1;
    float totalTime = 0.0f;
    float fadeTotalTime = 0.0f;
    bool pausePlayheadOnFade = true;

private:
    friend class Animation;
    void post(const char* type, const std::string& eventName = "");
    // The event keys in (from, to] of one pass; from 0 inclusive at the start.
    void postKeys(float from, float to, bool fromStart);
    // Whether the bone (or the slot's bone) at each place of the armature's
    // lists is in the mask (null for no mask), found again when the mask or
    // the lists changed.
    const std::vector<char>* maskedBones();
    const std::vector<char>* maskedSlots();
    bool bindMask();

    Armature* _armature = nullptr;
    AnimationClip* _clip = nullptr;
    unsigned _serial = 0;  // the order the player made its states in
    bool _started = false;
    bool _fadeOutPosted = true;
    bool _playing = true;
    float _time = 0.0f;
    unsigned _currentPlayTimes = 0;
    int _fadeState = 0;  // -1 fading in, 0 done, 1 fading out
    float _fadeTime = 0.0f;
    float _fadeWeight = 1.0f;
    std::vector<std::string> _boneMask;
    std::vector<char> _maskedBones, _maskedSlots;
    unsigned _maskBoundTo = 0;  // the armature's lists the places are of; 0 none
};

class Animation : public BaseObject {
public:
    ~Animation() override;
    static std::size_t getTypeIndex() { return typeIndexOf<Animation>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<Animation>(); }
    // Only an armature's own animation is bound to it: one made elsewhere
    // would outlive the armature with a pointer to it.
    void init(Armature* armature);
    void reset();
    void stop(const std::string& animationName);
    AnimationState* playConfig(AnimationConfig*) { return nullptr; }
    // A play count below 0 is the animation's own from its data (1 when it
    // has none; 0 plays for ever); a fade time below 0 likewise.
    AnimationState* play(const std::string& animationName = "", int playTimes = -1);
    AnimationState* fadeIn(const std::string& animationName, float fadeInTime = -1.0f, int playTimes = -1,
                           int layer = 0, const std::string& group = "", int fadeOutMode = 3);
    AnimationState* gotoAndPlayByTime(const std::string& animationName, float time = 0.0f, int playTimes = -1);
    AnimationState* gotoAndPlayByFrame(const std::string& animationName, unsigned frame = 0, int playTimes = -1);
    AnimationState* gotoAndPlayByProgress(const std::string& animationName, float progress = 0.0f,
                                          int playTimes = -1);
    AnimationState* gotoAndStopByTime(const std::string& animationName, float time = 0.0f);
    AnimationState* gotoAndStopByFrame(const std::string& animationName, unsigned frame = 0);
    AnimationState* gotoAndStopByProgress(const std::string& animationName, float progress = 0.0f);
    AnimationState* getState(const std::string& animationName) const;
    bool hasAnimation(const std::string& animationName) const { return _clips.count(animationName) != 0; }
    bool isPlaying() const;
    bool isCompleted() const;
    const std::string& getLastAnimationName() const { return _lastName; }
    AnimationState* getLastAnimationState() const { return _lastState; }
    const std::vector<std::string>& getAnimationNames() const { return _names; }
    AnimationConfig* getAnimationConfig() const { return nullptr; }
    void advanceTime(float passedTime);

    // An animation of the data, its keys in seconds; its play count and
    // fade-in time where a script leaves them to the data are the data's.
    void addAnimation(const std::string& name, std::shared_ptr<const AnimationTimelines> timelines,
                      unsigned frameRate);
    // Animations known to the player: name, duration in seconds, event keys
    // and timelines.
    void addAnimation(const std::string& name, float duration, unsigned frameRate = 24,
                      std::vector<FrameEvent> events = {}, std::vector<BoneTimeline> bones = {},
                      std::vector<SlotTimeline> slots = {});
    // What the data asks of an animation already added where a script leaves
    // it to the data: its play count (0 for ever) and fade-in time.
    void setDataDefaults(const std::string& name, int playTimes, float fadeInTime);
    // The further timelines of an animation already added.
    void addTimelines(const std::string& name, std::vector<ZOrderKey> zOrder, std::vector<DeformTimeline> deforms,
                      std::vector<ActionKey> actions);
    float timeScale = 1.0f;

private:
    // Highest layer first, in the order they were made within a layer.
    std::vector<std::unique_ptr<AnimationState>> _states;
    unsigned _madeStates = 0;
    std::map<std::string, AnimationClip> _clips;
    friend class Armature;
    // Finds the places of the clip's bones and slots in the armature's lists
    // when they changed since it last did.
    void bind(AnimationClip& clip);
    // Poses the armature's bones and slots from the states' timelines; a
    // fading colour moves only in a step that moved time.
    void applyTimelines(bool timePassed);
    // Puts back to the setup's the display indexes that no state keys this
    // step, once per state started since each was last posed.
    void resetDisplays();
    std::vector<std::string> _names;
    std::string _lastName;
    AnimationState* _lastState = nullptr;
    // What each step reuses: the states in blending order, the shares of
    // each bone taken, the slots' colours and offsets.
    struct Share {
        int layer = 0;
        float left = 1.0f;
        float taken = 0.0f;
        bool started = false;
    };
    std::vector<AnimationState*> _blended, _maskedStates;
    std::vector<Share> _boneShares;
    std::vector<ColorTransform> _colors;
    std::vector<std::vector<float>> _deforms;
    std::vector<char> _displaySet, _deformSet, _colorSet;
    Armature* _armature = nullptr;
};

class IEventDispatcher {
public:
    virtual ~IEventDispatcher() = default;
    virtual bool hasDBEventListener(const std::string& type) const = 0;
    virtual void dispatchDBEvent(const std::string& type, EventObject* value) = 0;
};

class IArmatureProxy : public IEventDispatcher {
public:
    virtual void dbInit(Armature* armature) = 0;
    virtual void dbClear() = 0;
    virtual void dbUpdate() = 0;
    virtual void dispose(bool disposeProxy = true) = 0;
    virtual Armature* getArmature() const = 0;
    virtual Animation* getAnimation() const = 0;
};

// The animatable interface comes first, so an armature and its animatable
// interface share one address.
class Armature : public IAnimatable, public BaseObject {
public:
    Armature();
    ~Armature() override;
    static std::size_t getTypeIndex() { return typeIndexOf<Armature>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<Armature>(); }
    void init(ArmatureData*, IArmatureProxy*, void*, void*) {}
    // Detaches the armature and hands it and its slots back to the kit,
    // which destroys them at its next time step.
    void dispose();
    void advanceTime(float passedTime) override;
    void setClock(WorldClock* clock) override;
    WorldClock* getClock() const override { return _clock; }
    IAnimatable* getAnimatable() { return this; }
    const std::string& getName() const { return name; }
    Animation* getAnimation() const { return _animation.get(); }
    IArmatureProxy* getProxy() const { return _proxy; }
    IEventDispatcher* getEventDispatcher() const { return _proxy; }
    CCArmatureDisplay* getDisplayProxy() const;
    void setProxy(IArmatureProxy* proxy) { _proxy = proxy; }
    void* getDisplay() const { return nullptr; }
    void* getReplacedTexture() const { return nullptr; }
    void setReplacedTexture(void*) {}
    ArmatureData* getArmatureData() const { return nullptr; }
    Slot* getParent() const { return _parent; }
    void setParent(Slot* parent) { _parent = parent; }
    bool getFlipX() const { return _flipX; }
    bool getFlipY() const { return _flipY; }
    // The whole pose mirrored about the armature's origin, across its
    // vertical (X) or horizontal (Y) axis: bones, displays, meshes, boxes.
    // Posed again at once.
    void setFlipX(bool value) { _flipX = value; invalidUpdate("", false); updateBones(); }
    void setFlipY(bool value) { _flipY = value; invalidUpdate("", false); updateBones(); }
    unsigned getCacheFrameRate() const { return _cacheFrameRate; }
    void setCacheFrameRate(unsigned value) { _cacheFrameRate = value; }
    void invalidUpdate(const std::string& boneName = "", bool updateSlot = false);
    unsigned invalidations() const { return _invalidations; }
    Slot* getSlot(const std::string& slotName) const;
    // Adds the slot on the named bone (none for an empty or unknown name).
    void addSlot(Slot* slot, const std::string& boneName);
    void removeSlot(Slot* slot);
    // Takes the slot out of any other armature's list first; it follows this
    // armature's bone of its bone's name (none when there is no such bone)
    // and its display nodes come into this armature's display.
    void _addSlotToSlotList(Slot* slot);
    // A slot the armature releases with itself (the factory's).
    void _addOwnedSlot(Slot* slot);
    // The slot leaves the list, its bone and the armature's display; one the
    // factory made stays this armature's to release until it joins another.
    void _removeSlotFromSlotList(Slot* slot);
    const std::vector<Slot*>& getSlots() const { return _slots; }
    Bone* getBone(const std::string& boneName) const;
    // Adds the bone under the named parent (none for an empty or unknown name).
    void addBone(Bone* bone, const std::string& parentName);
    void removeBone(Bone* bone);
    void _addBoneToBoneList(Bone* bone);
    void _removeBoneFromBoneList(Bone* bone);
    const std::vector<Bone*>& getBones() const { return _bones; }
    // Changes each time a bone or slot joins or leaves the lists (never 0).
    unsigned listVersion() const { return _listVersion; }
    // Each bone's pose in the armature from its parents' (parents first),
    // then the slots' displays placed on their bones.
    void updateBones();
    void addConstraint(Constraint*) {}
    // Constraints the armature applies after each step's animation.
    void addIK(const IKTemplate& constraint) { _constraints.push_back(constraint); }
    void _bufferAction(ActionData*, bool) {}
    // Queues an action; it runs after the current step's animation.
    void bufferAction(const ActionTemplate& action) { _actions.push_back(action); }
    // Runs an action now: play or stop an animation of this armature or of
    // a slot's child armature.
    void runAction(const ActionTemplate& action);
    void _sortZOrder(const short*, unsigned) {}
    // Puts the slots in the draw order the offsets give (pairs of a setup
    // index and a move; none: the setup order).
    void setDrawOrder(const std::vector<int>& offsets);
    Bone* getBoneByDisplay(void*) const { return nullptr; }
    Slot* getSlotByDisplay(void*) const { return nullptr; }
    Slot* containsPoint(float x, float y) const;
    // The slot whose bounding box the segment (as the slot's) meets first
    // from A, with that crossing and the last one of that slot.
    Slot* intersectsSegment(float xA, float yA, float xB, float yB, Point* intersectionPointA = nullptr,
                            Point* intersectionPointB = nullptr, Point* normalRadians = nullptr) const;

    std::string name;

private:
    std::unique_ptr<Animation> _animation;
    std::vector<Slot*> _slots;
    std::vector<Bone*> _bones;
    // The first bone of each name.
    std::unordered_map<std::string, Bone*> _boneNames;
    IArmatureProxy* _proxy = nullptr;
    WorldClock* _clock = nullptr;
    Slot* _parent = nullptr;
    bool _flipX = false;
    bool _flipY = false;
    unsigned _cacheFrameRate = 0;
    unsigned _invalidations = 0;
    unsigned _listVersion = 1;
    void listsChanged() { _listVersion = _listVersion + 1 != 0 ? _listVersion + 1 : 1; }
    bool _disposed = false;
    std::vector<IKTemplate> _constraints;
    std::vector<ActionTemplate> _actions;
    // What each step's draw order reuses.
    std::vector<Slot*> _setupOrder, _drawOrder;
    std::vector<char> _moved;
    // Factory-made slots taken out of the list and in no other, released
    // with the armature (one pointer a slot).
    std::vector<Slot*> _takenOut;
    friend class Slot;
    bool detachSlot(Slot* slot);
    void forgetTakenOut(Slot* slot);
    void applyConstraint(const IKTemplate& constraint);
    void release();
    void updateBonePoses();
};

}  // namespace dragonBones
