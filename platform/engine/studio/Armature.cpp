// The armature nodes, their bones and their playback (the displays are in
// DisplayManager.cpp).
#include "studio/Armature.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "2d/NodeAncestry.h"
#include "base/Autoreleased.h"
#include "math/AffineTransform.h"
#include "studio/ArmatureDataManager.h"

namespace ccs {

namespace {

// Bone trees deeper than this are refused (a parent chain that loops).
constexpr int kMaxBoneDepth = 256;

float mix(float from, float to, float percent) { return from + (to - from) * percent; }

// The named armatures being built, outermost first; an armature shown as a
// display is built inside the one that shows it.
std::vector<std::string>& armaturesBeingBuilt()
{
    // One list per thread, pushed and popped by Armature::init, so it reads as a stack of nested
    // builds.
    static thread_local std::vector<std::string> names;
    return names;
}

// Removes each entry equal to the item and does nothing when there is none, so unlinking twice
// does no harm.
template <typename T>
void eraseLink(std::vector<T*>& links, T* item)
{
    links.erase(std::remove(links.begin(), links.end(), item), links.end());
}

} // namespace

// --- ProcessBase, Tween --------------------------------------------------

void ProcessBase::stop()
{
    _isPlaying = false;
    _isPause = false;
    _isComplete = false;
    _currentFrame = 0;
}

Tween* Tween::create(Bone* bone)
{
    auto* tween = new Tween;
    return cc::autoreleasedIf(tween, tween->init(bone));
}

// Takes the address of _bone out of the bone's list; otherwise a bone that outlives its tween
// would later write null into freed memory.
Tween::~Tween() { Bone::link(_bone, nullptr); }

bool Tween::init(Bone* bone)
{
    // Linked, not retained: the bone owns its tween, and the bone's destructor sets this field to
    // null.
    Bone::link(_bone, bone);
    // A bone that is not in an armature yet leaves _animation as it is; Bone::setArmature fills it
    // in later.
    if (bone && bone->getArmature())
        _animation = bone->getArmature()->getAnimation();
    return true;
}

// Starts the bone's track and shows its first pose at once. A null track leaves the tween not
// playing and the bone in its present pose, because setFrame returns early without data.
void Tween::play(MovementBoneData* movementBoneData, int, int, int, int)
{
    _movementBoneData = movementBoneData;
    _rawDuration = movementBoneData ? static_cast<int>(movementBoneData->duration) : 0;
    _isPlaying = movementBoneData != nullptr;
    _isPause = false;
    _isComplete = false;
    // -1 means that no key frame has been entered, so setFrame(0) enters key 0 with its display
    // and its event.
    _lastKeyIndex = -1;
    setFrame(0);
}

void Tween::gotoAndPlay(int frameIndex)
{
    _isPlaying = true;
    _isPause = false;
    // Forgets the keys already entered, so setFrame enters them again from key 0 up to the target.
    // A jump therefore also raises the events of the key frames before the target.
    _lastKeyIndex = -1;
    setFrame(static_cast<float>(frameIndex));
}

void Tween::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    _isPause = true;
}

void Tween::stop()
{
    // The bone keeps its last pose, since the tween data is not reset. With the track gone,
    // applyFrame passes this tween by until the next play.
    ProcessBase::stop();
    _movementBoneData = nullptr;
    _lastKeyIndex = -1;
}

// Finds the last key frame at or before the frame; the list must be in ascending frameID order and
// _movementBoneData must not be null. With keys at 0, 10 and 20, frame 12 gives index 1. The scan
// starts at 1, so a frame before the first key, even a negative one, gives 0.
int Tween::keyIndexAt(float frame) const
{
    const auto& frames = _movementBoneData->frameList;
    int index = 0;
    for (ssize_t i = 1; i < frames.size() && frames.at(i)->frameID <= frame; ++i)
        index = static_cast<int>(i);
    return index;
}

void Tween::enterKeyFrame(int index, float frame)
{
    FrameData* key = _movementBoneData->getFrameData(index);
    if (!key || !_bone)
        return;
    // Changes the display only when the key names another one, so a display that already shows is
    // not set up again at each key.
    if (key->displayIndex != _bone->getDisplayManager()->getCurrentDisplayIndex())
        _bone->changeDisplayWithIndex(key->displayIndex, false);
    // The event is only queued here; the callback runs later from dispatchEvents, once the bones
    // have been moved.
    if (!key->strEvent.empty() && _animation)
        _animation->frameEvent(_bone, key->strEvent, key->frameID, static_cast<int>(frame));
}

// Turns the animation's frame into the track's own, enters the key frames reached, then blends the
// pose between the current key and the next one and applies it to the bone.
void Tween::setFrame(float frame)
{
    if (!_movementBoneData || _movementBoneData->frameList.empty() || !_bone)
        return;
    // The delay is taken off before scaling: frame 30 with delay 10 and scale 0.5 gives local
    // frame 10. During the delay the value is negative, which selects key 0 and, through the clamp
    // below, a percent of 0.
    const float local = (frame - _movementBoneData->delay) * _movementBoneData->scale;
    _currentFrame = local;
    const int index = keyIndexAt(local);
    // A lower index means that the frame went back, so entering starts over from key 0.
    if (index < _lastKeyIndex)
        _lastKeyIndex = -1;
    // A long step can pass several keys at once: from key 0 to key 3 it enters 1, 2 and 3 in
    // order, so the events of the ones between are not lost.
    for (int k = _lastKeyIndex + 1; k <= index; ++k)
        enterKeyFrame(k, local);
    _lastKeyIndex = index;

    FrameData* from = _movementBoneData->getFrameData(index);
    FrameData* to = _movementBoneData->getFrameData(index + 1);
    FrameData* target = _bone->getTweenData();
    // Starts from the key's own values. They stand as they are when there is no next key, when the
    // key has tweenFrame off, or when the next key does not come later, which would divide by
    // zero.
    target->copy(from);
    if (to && from->tweenFrame && to->frameID > from->frameID) {
        // Keys at 10 and 20 with local frame 13 give 0.3, so an x going from 100 to 200 becomes
        // 130.
        const float percent = std::clamp((local - from->frameID) / float(to->frameID - from->frameID), 0.0f, 1.0f);
        target->x = mix(from->x, to->x, percent);
        target->y = mix(from->y, to->y, percent);
        target->skewX = mix(from->skewX, to->skewX, percent);
        target->skewY = mix(from->skewY, to->skewY, percent);
        target->scaleX = mix(from->scaleX, to->scaleX, percent);
        target->scaleY = mix(from->scaleY, to->scaleY, percent);
        // Colour parts are whole numbers, so they are rounded and not cut off: a quarter of the
        // way from 0 to 255 is 63.75, stored as 64.
        target->a = static_cast<int>(std::lround(mix(float(from->a), float(to->a), percent)));
        target->r = static_cast<int>(std::lround(mix(float(from->r), float(to->r), percent)));
        target->g = static_cast<int>(std::lround(mix(float(from->g), float(to->g), percent)));
        target->b = static_cast<int>(std::lround(mix(float(from->b), float(to->b), percent)));
    }
    _bone->applyTweenData();
}

// --- ArmatureAnimation ---------------------------------------------------

ArmatureAnimation* ArmatureAnimation::create(Armature* armature)
{
    auto* animation = new ArmatureAnimation;
    return cc::autoreleasedIf(animation, animation->init(armature));
}

ArmatureAnimation::~ArmatureAnimation() { linkArmature(nullptr); }

bool ArmatureAnimation::init(Armature* armature)
{
    linkArmature(armature);
    return true;
}

// Keeps both ends of the link in step: this side holds a plain pointer, and the armature lists the
// animations that point at it so that its destructor can cut them off.
void ArmatureAnimation::linkArmature(Armature* armature)
{
    if (armature == _armature)
        return;
    if (_armature)
        eraseLink(_armature->_linkedAnimations, this);
    _armature = armature;
    if (armature)
        armature->_linkedAnimations.push_back(this);
}

// Starts a movement on all bones of the armature. An unknown name is logged and whatever was
// playing goes on. The frame events of the first pose and the start event are delivered before the
// call returns.
void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop)
{
    MovementData* movement = _animationData ? _animationData->getMovement(animationName) : nullptr;
    if (!movement) {
        cc::log("ArmatureAnimation: no movement named '%s'", animationName.c_str());
        return;
    }
    // A callback run by dispatchEvents may drop the last reference to this animation while the
    // call is still using it.
    cc::RefPtr<ArmatureAnimation> keep(this);
    _movementData = movement;
    _movementID = animationName;
    _rawDuration = movement->duration;
    // A negative loop takes the movement's own setting, 0 plays once and a positive value loops.
    _loop = loop < 0 ? movement->loop : loop > 0;
    _currentFrame = 0;
    _isPlaying = true;
    _isPause = false;
    _isComplete = false;
    if (_armature)
        for (const auto& entry : _armature->getBoneDic()) {
            Bone* bone = entry.second;
            MovementBoneData* track = movement->getMovementBoneData(entry.first);
            // A bone without a track in this movement, or one told to ignore tracks, has its tween
            // stopped; otherwise it would go on following the previous movement.
            if (track && !bone->isIgnoreMovementBoneData()) {
                // Set before play, because play enters key 0 straight away and reports its event
                // through this link.
                bone->getTween()->setAnimation(this);
                bone->getTween()->play(track, durationTo, 0, _loop, 0);
            } else {
                bone->getTween()->stop();
            }
        }
    movementEvent(kMovementStart);
    dispatchEvents();
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop)
{
    if (!_animationData || animationIndex < 0 ||
        static_cast<size_t>(animationIndex) >= _animationData->movementNames.size()) {
        cc::log("ArmatureAnimation: no movement at index %d", animationIndex);
        return;
    }
    // Leaves list mode, so the end of this movement does not start the next list entry. play does
    // not touch the flag itself, since playNextInList goes through it.
    _onMovementList = false;
    play(_animationData->movementNames[static_cast<size_t>(animationIndex)], durationTo, loop);
}

// Plays the movements one after another. Names without a movement are dropped; if none is left,
// nothing new starts and the current movement goes on. loop repeats the whole list.
void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop)
{
    _movementList.clear();
    for (const auto& name : movementNames)
        if (_animationData && _animationData->getMovement(name))
            _movementList.push_back(name);
    _movementListLoop = loop;
    _movementIndex = 0;
    _onMovementList = !_movementList.empty();
    // Each entry is played with loop 0 whatever its own setting, because a looping movement would
    // never complete and the list would stick on it.
    if (_onMovementList)
        play(_movementList.front(), durationTo, 0);
}

// Indexes out of range are skipped, and the rest are turned into names for playWithNames.
void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop)
{
    std::vector<std::string> names;
    for (int index : movementIndexes)
        if (_animationData && index >= 0 && static_cast<size_t>(index) < _animationData->movementNames.size())
            names.push_back(_animationData->movementNames[static_cast<size_t>(index)]);
    playWithNames(names, durationTo, loop);
}

// Needs a movement chosen by an earlier play. The frame is clamped to 0 .. the duration: with a
// duration of 30, frame 45 becomes 30.
void ArmatureAnimation::gotoAndPlay(int frameIndex)
{
    if (!_movementData)
        return;
    _currentFrame = static_cast<float>(std::clamp(frameIndex, 0, std::max(_rawDuration, 0)));
    _isPlaying = true;
    _isPause = false;
    _isComplete = false;
    if (_armature)
        for (const auto& entry : _armature->getBoneDic())
            entry.second->getTween()->gotoAndPlay(static_cast<int>(_currentFrame));
    dispatchEvents();
}

void ArmatureAnimation::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    pause();
}

void ArmatureAnimation::pause()
{
    ProcessBase::pause();
    if (_armature)
        for (const auto& entry : _armature->getBoneDic())
            entry.second->getTween()->pause();
}

void ArmatureAnimation::resume()
{
    ProcessBase::resume();
    if (_armature)
        for (const auto& entry : _armature->getBoneDic())
            entry.second->getTween()->resume();
}

// Ends playback without a complete event. The tweens let go of their tracks, so resume alone does
// not move the bones again; that takes a new play.
void ArmatureAnimation::stop()
{
    ProcessBase::stop();
    _onMovementList = false;
    if (_armature)
        for (const auto& entry : _armature->getBoneDic())
            entry.second->getTween()->stop();
}

ssize_t ArmatureAnimation::getMovementCount() const
{
    return _animationData ? _animationData->getMovementCount() : 0;
}

// Hands the same animation frame to each tween that has a track; delay and scale are worked out
// per bone in Tween::setFrame.
void ArmatureAnimation::applyFrame()
{
    if (!_armature)
        return;
    for (const auto& entry : _armature->getBoneDic()) {
        Tween* tween = entry.second->getTween();
        if (tween->getMovementBoneData())
            tween->setFrame(_currentFrame);
    }
}

// Advances the movement by the elapsed time, scaled by the speed factor and the movement's own
// scale, then wraps it, finishes it or just applies the frame. The events gathered on the way go
// out last.
void ArmatureAnimation::update(float dt)
{
    if (!_isPlaying || _isPause || !_movementData)
        return;
    cc::RefPtr<ArmatureAnimation> keep(this);
    // playNextInList and dispatchEvents run callbacks that may drop the armature, so it is held
    // until the update ends.
    cc::RefPtr<Armature> keepArmature(_armature);
    _currentFrame += dt * kFrameRate * _speedScale * _movementData->scale;
    if (_currentFrame >= static_cast<float>(_rawDuration)) {
        // A looping movement without a duration goes to the other branch and completes, since fmod
        // by zero would give no valid frame.
        if (_loop && _rawDuration > 0) {
            // Carries the overshoot into the next round: frame 31.5 of a movement of 30 goes on at
            // 1.5, so the loop does not lose time.
            _currentFrame = std::fmod(_currentFrame, static_cast<float>(_rawDuration));
            if (_armature)
                for (const auto& entry : _armature->getBoneDic())
                    entry.second->getTween()->rewind();
            applyFrame();
            movementEvent(kMovementLoopComplete);
        } else {
            // Set exactly to the end, so that the final pose does not depend on how far the last
            // step overshot.
            _currentFrame = static_cast<float>(std::max(_rawDuration, 0));
            applyFrame();
            _isPlaying = false;
            _isComplete = true;
            // Queued before the next list entry starts: the event copies _movementID, which play
            // then overwrites, and so the complete event also comes before the next start event.
            movementEvent(kMovementComplete);
            if (_onMovementList)
                playNextInList();
        }
    } else {
        applyFrame();
    }
    dispatchEvents();
}

// Moves on to the next entry and wraps to the first when the list loops. At the end of a list that
// does not loop it only leaves list mode, and the finished movement stays complete.
void ArmatureAnimation::playNextInList()
{
    ++_movementIndex;
    if (_movementIndex >= _movementList.size()) {
        if (!_movementListLoop) {
            _onMovementList = false;
            return;
        }
        _movementIndex = 0;
    }
    play(_movementList[_movementIndex], -1, 0);
}

// Called by the tweens while the bones are being looped over. Queuing keeps a callback from
// changing the bone dictionary in the middle of that loop.
void ArmatureAnimation::frameEvent(Bone* bone, const std::string& eventName, int originFrameIndex,
                                   int currentFrameIndex)
{
    _frameEvents.push_back({bone, eventName, originFrameIndex, currentFrameIndex});
}

void ArmatureAnimation::movementEvent(MovementEventType type) { _movementEvents.push_back({type, _movementID}); }

// Frame events first, then movement events, each in the order raised; a
// callback may play, stop or drop the armature meanwhile.
void ArmatureAnimation::dispatchEvents()
{
    cc::RefPtr<ArmatureAnimation> keep(this);
    // The queues are emptied into locals first. A callback that plays a movement raises new events
    // and dispatches them in a nested call, which must neither repeat these nor change the vectors
    // being walked.
    auto frames = std::move(_frameEvents);
    _frameEvents.clear();
    auto movements = std::move(_movementEvents);
    _movementEvents.clear();
    if (_frameCallback)
        for (const auto& event : frames) {
            // Called through a copy, because the callback may replace _frameCallback while it
            // runs.
            auto callback = _frameCallback;
            callback(event.bone, event.name, event.originFrameIndex, event.currentFrameIndex);
        }
    // Read only after the frame callbacks, which may have cut the link, and held while the
    // movement callbacks run.
    cc::RefPtr<Armature> armature(_armature);
    if (_movementCallback && armature)
        for (const auto& event : movements) {
            auto callback = _movementCallback;
            callback(armature, event.type, event.movementID);
        }
}

// --- Bone ----------------------------------------------------------------

Bone* Bone::create()
{
    auto* bone = new Bone;
    return cc::autoreleasedIf(bone, bone->init());
}

Bone* Bone::create(const std::string& name)
{
    auto* bone = new Bone;
    return cc::autoreleasedIf(bone, bone->init(name));
}

// Cuts the plain pointers that lead here: the armature's list entry, the fields set through link
// and the parent link of the child bones. The release gives back the reference taken in
// addChildBone.
Bone::~Bone()
{
    if (_armature)
        eraseLink(_armature->_linkedBones, this);
    for (Bone** field : _linkedFields)
        *field = nullptr;
    _linkedFields.clear();
    for (Bone* child : _childBones) {
        child->_parentBone = nullptr;
        child->release();
    }
}

// Points the field at the bone and records the field's address there, so that the bone's
// destructor can set it to null. A linked field must therefore stay where it is in memory, and its
// owner must link it to null before it goes, as the Tween and Armature destructors do.
void Bone::link(Bone*& field, Bone* bone)
{
    if (field == bone)
        return;
    if (field)
        eraseLink(field->_linkedFields, &field);
    field = bone;
    if (bone)
        bone->_linkedFields.push_back(&field);
}

bool Bone::init() { return init(""); }

bool Bone::init(const std::string& name)
{
    if (!cc::Node::init())
        return false;
    setName(name);
    if (_initialised)
        makeParts();
    _initialised = true;
    return true;
}

void Bone::makeParts()
{
    _tweenData = FrameData::create();
    _worldInfo = BaseData::create();
    _displayManager = DisplayManager::create(this);
    _tween = Tween::create(this);
}

void Bone::addDisplay(DisplayData* displayData, int index) { _displayManager->addDisplay(displayData, index); }
void Bone::addDisplay(cc::Node* display, int index) { _displayManager->addDisplay(display, index); }
void Bone::removeDisplay(int index) { _displayManager->removeDisplay(index); }
void Bone::changeDisplayWithIndex(int index, bool force) { _displayManager->changeDisplayWithIndex(index, force); }

void Bone::changeDisplayWithName(const std::string& name, bool force)
{
    _displayManager->changeDisplayWithName(name, force);
}

// Refuses null and a child that already has a parent bone, which must be removed from it first.
void Bone::addChildBone(Bone* child)
{
    if (!child || child->_parentBone)
        return;
    // Refuses this bone itself and any bone above it; either would close a ring, and walks up the
    // parents such as getNodeToArmatureTransform would not end.
    for (Bone* up = this; up; up = up->_parentBone)
        if (up == child)
            return;
    if (!holdNode(child))
        return;
    child->retain();
    _childBones.push_back(child);
    child->_parentBone = this;
}

// Cuts the child from the bone tree. Without recursion it stays in its armature and keeps its own
// children; with recursion its children are removed from the armature as well.
void Bone::removeChildBone(Bone* bone, bool recursion)
{
    auto it = std::find(_childBones.begin(), _childBones.end(), bone);
    if (!bone || it == _childBones.end())
        return;
    cc::RefPtr<Bone> keep(bone);
    letGoNode(bone);
    _childBones.erase(it);
    bone->_parentBone = nullptr;
    if (recursion && bone->_armature) {
        // A copy, because removeBone takes the children out of the original list during the loop.
        auto children = bone->_childBones;
        for (Bone* child : children)
            bone->_armature->removeBone(child, true);
    }
    bone->release();
}

void Bone::removeFromParent(bool recursion)
{
    if (_parentBone)
        _parentBone->removeChildBone(this, recursion);
}

void Bone::setParentBone(Bone* parent)
{
    if (parent == _parentBone)
        return;
    // The old parent's reference may be the last one, so the bone is held until the new parent has
    // taken it.
    cc::RefPtr<Bone> keep(this);
    // Has to come first, since addChildBone refuses a bone with a parent. If the new parent then
    // refuses, the bone is left without one.
    removeFromParent(false);
    if (parent)
        parent->addChildBone(this);
}

void Bone::setBoneData(BoneData* boneData)
{
    if (!boneData)
        return;
    _boneData = boneData;
    setName(boneData->name);
    setLocalZOrder(boneData->zOrder);
    _displayManager->initDisplayList(boneData);
    // Shows the rest pose straight away, before any movement plays.
    applyTweenData();
}

// Lists the bone with its armature, so that the armature's destructor can clear the pointer, and
// points the tween at the armature's animation so that key events reach it.
void Bone::setArmature(Armature* armature)
{
    if (armature != _armature) {
        if (_armature)
            eraseLink(_armature->_linkedBones, this);
        if (armature)
            armature->_linkedBones.push_back(this);
    }
    _armature = armature;
    _tween->setAnimation(armature ? armature->getAnimation() : nullptr);
}

// Links a script set may loop: each object is visited once. Walks up.
bool holdsThroughBones(const cc::Node* holder, const cc::Node* node)
{
    std::set<const cc::Node*> seen;
    std::vector<const cc::Node*> pending{node};
    while (!pending.empty()) {
        const cc::Node* up = pending.back();
        pending.pop_back();
        // Links that are not set were pushed as null and are dropped here, together with objects
        // already visited.
        if (!up || !seen.insert(up).second)
            continue;
        if (up == holder)
            return true;
        up->appendHolders(pending);
        // The armature and parent-bone links are added by hand, so the walk climbs through nested
        // armatures as well as through the node's own holders.
        if (const auto* bone = dynamic_cast<const Bone*>(up)) {
            pending.push_back(bone->getArmature());
            pending.push_back(bone->getParentBone());
        } else if (const auto* armature = dynamic_cast<const Armature*>(up)) {
            pending.push_back(armature->getParentBone());
        }
    }
    return false;
}

void Bone::setChildArmature(Armature* childArmature)
{
    if (_childArmature == childArmature)
        return;
    // An armature that holds the bone (its own, one above it, or a node
    // holding either) would keep it, and be kept by it, for ever.
    if (childArmature && holdsThroughBones(childArmature, this)) {
        cc::log("Bone::setChildArmature - the armature holds the bone: refused");
        return;
    }
    // letGoNode and the assignment below may drop the last references to the old armature, which
    // is still needed to clear its parent link.
    cc::RefPtr<Armature> old = _childArmature.get();
    letGoNode(old);
    if (childArmature)
        holdNode(childArmature);
    // Set before the setParentBone calls: Armature::setParentBone calls back here while the bone
    // still shows that armature, and the changed field ends that exchange.
    _childArmature = childArmature;
    if (old && old->getParentBone() == this)
        old->setParentBone(nullptr);
    if (childArmature)
        childArmature->setParentBone(this);
}

// Combines the bone's rest pose with the tween and sets it on the node. Positions and skews add,
// scales multiply: a rest x of 100 with a tween x of -20 gives 80, and scales of 2 and 0.5 give 1.
// Colour comes from the tween alone. Despite its name, _worldInfo is relative to the bone's
// parent.
void Bone::applyTweenData()
{
    BaseData base;
    if (_boneData)
        base.copy(_boneData);
    const FrameData* tween = _tweenData;
    _worldInfo->x = base.x + tween->x;
    _worldInfo->y = base.y + tween->y;
    _worldInfo->skewX = base.skewX + tween->skewX;
    _worldInfo->skewY = base.skewY + tween->skewY;
    _worldInfo->scaleX = base.scaleX * tween->scaleX;
    _worldInfo->scaleY = base.scaleY * tween->scaleY;
    _worldInfo->setColor(tween->getColor());
    setPosition(_worldInfo->x, _worldInfo->y);
    setRotationSkewX(_worldInfo->skewX);
    setRotationSkewY(_worldInfo->skewY);
    setScaleX(_worldInfo->scaleX);
    setScaleY(_worldInfo->scaleY);
    _transformDirty = true;
    updateColor();
}

// The tween's order is an offset to that of the bone data: 5 and 2 give 7.
void Bone::updateZOrder()
{
    const int base = _boneData ? _boneData->zOrder : 0;
    setLocalZOrder(base + _tweenData->zOrder);
}

void Bone::updateColor()
{
    // Clamped before the cast to a byte, where 300 would otherwise wrap round to 44.
    setOpacity(static_cast<cc::GLubyte>(std::clamp(_worldInfo->a, 0, 255)));
    setColor(cc::Color3B(static_cast<cc::GLubyte>(std::clamp(_worldInfo->r, 0, 255)),
                         static_cast<cc::GLubyte>(std::clamp(_worldInfo->g, 0, 255)),
                         static_cast<cc::GLubyte>(std::clamp(_worldInfo->b, 0, 255))));
}

// Walks up the parent bones, with the parent's transform on the left so that the bone's own
// applies first. Without rotation or scale, a parent at x 100 and a bone at x 20 give 120.
cc::Mat4 Bone::getNodeToArmatureTransform() const
{
    const cc::Mat4& own = getNodeToParentTransform();
    return _parentBone ? _parentBone->getNodeToArmatureTransform() * own : own;
}

// The flag marks a blend function of the bone's own, which applyBlendFuncs prefers to the
// armature's. Setting the value already held does not raise it.
void Bone::setBlendFunc(const cc::BlendFunc& blendFunc)
{
    if (blendFunc != _blendFunc) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

// --- BatchNode, Armature -------------------------------------------------

BatchNode* BatchNode::create()
{
    auto* node = new BatchNode;
    return cc::autoreleasedIf(node, node->init());
}

// The armatures hold plain pointers to their batch node, so these are cleared before it goes.
BatchNode::~BatchNode()
{
    for (Armature* armature : _linkedArmatures)
        armature->_batchNode = nullptr;
}

Armature* Armature::create()
{
    auto* armature = new Armature;
    return cc::autoreleasedIf(armature, armature->init());
}

Armature* Armature::create(const std::string& name)
{
    auto* armature = new Armature;
    return cc::autoreleasedIf(armature, armature->init(name));
}

Armature* Armature::create(const std::string& name, Bone* parentBone)
{
    auto* armature = new Armature;
    return cc::autoreleasedIf(armature, armature->init(name, parentBone));
}

// The other half of Bone::setChildArmature. When an armature shown by one bone is given to
// another, the first bone drops it, which links it to null, and only then is the new link made.
void Armature::setParentBone(Bone* parentBone)
{
    if (parentBone == _parentBone)
        return;
    // The bone showing this armature may hold its last reference: it goes
    // after the call, once the new link is made.
    cc::RefPtr<Armature> keep(this);
    if (_parentBone && _parentBone->getChildArmature() == this)
        _parentBone->setChildArmature(nullptr); // links this one to null
    Bone::link(_parentBone, parentBone);
}

// Works through the link lists and not through _boneDic and _animation, because bones or
// animations held elsewhere may outlive the armature and must lose their pointers to it.
Armature::~Armature()
{
    // No bone shows an armature that goes: only the link is left.
    Bone::link(_parentBone, nullptr);
    // Each forget erases its own entry.
    while (!_linkedAnimations.empty())
        _linkedAnimations.back()->forgetArmature();
    while (!_linkedBones.empty())
        _linkedBones.back()->setArmature(nullptr);
    setBatchNode(nullptr);
}

bool Armature::init() { return init(""); }

bool Armature::init(const std::string& name, Bone* parentBone)
{
    setParentBone(parentBone);
    return init(name);
}

bool Armature::init(const std::string& name)
{
    std::vector<std::string>& building = armaturesBeingBuilt();
    // Refuses an armature whose displays lead back to itself, which would build without end, and
    // nesting that is too deep. An unnamed armature is not checked, as it builds no bones.
    if (!name.empty() && (std::find(building.begin(), building.end(), name) != building.end() ||
                          building.size() >= static_cast<size_t>(kMaxNesting))) {
        cc::log("Armature: '%s' cannot be shown inside itself or nested deeper", name.c_str());
        return false;
    }
    if (!cc::Node::init())
        return false;
    // A second init starts from nothing: the bones of the earlier one are taken out first.
    for (auto& entry : _boneDic) {
        letGoNode(entry.second);
        removeChild(entry.second, true);
    }
    _boneDic.clear();
    _topBoneList.clear();
    // Made before the bones, because Bone::setArmature hands getAnimation() to each tween as the
    // bone is added.
    _animation = ArmatureAnimation::create(this);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (name.empty()) {
        setName("new_armature");
        _armatureData = ArmatureData::create();
        _armatureData->name = getName();
        auto* animationData = AnimationData::create();
        animationData->name = getName();
        _animation->setAnimationData(animationData);
        return true;
    }
    ArmatureData* data = manager->getArmatureData(name);
    if (!data) {
        cc::log("Armature: no armature data named '%s'", name.c_str());
        return false;
    }
    setName(name);
    _armatureData = data;
    building.push_back(name);
    struct Built {
        std::vector<std::string>& building;
        // Takes the name off the stack on each way out, including a bone that cannot be built; a
        // name left behind would block later builds on this thread.
        ~Built() { building.pop_back(); }
    } built{building};
    AnimationData* animationData = manager->getAnimationData(name);
    // Data without animations gets an empty set, so a later play logs an unknown movement.
    _animation->setAnimationData(animationData ? animationData : AnimationData::create());
    for (const auto& boneName : data->boneOrder)
        if (!createBone(boneName, 0))
            return false;
    // Runs while this armature's name is still on the build stack, so a display that leads back to
    // it is caught.
    for (auto& entry : _boneDic)
        entry.second->changeDisplayWithIndex(0, true);
    return true;
}

// Builds the parent chain first, so that addBone finds the parent by name. A bone already built as
// someone's parent is returned as it is, whatever the order of the data.
Bone* Armature::createBone(const std::string& boneName, int depth)
{
    if (Bone* existing = getBone(boneName))
        return existing;
    BoneData* boneData = _armatureData->getBoneData(boneName);
    // getBone finds only bones already added, so two bones that name each other as parent would
    // recurse for ever. The depth limit ends this with null, which passes back up and makes init
    // fail.
    if (!boneData || depth > kMaxBoneDepth) {
        cc::log("Armature: bone '%s' cannot be built", boneName.c_str());
        return nullptr;
    }
    std::string parentName;
    if (!boneData->parentName.empty()) {
        if (!createBone(boneData->parentName, depth + 1))
            return nullptr;
        parentName = boneData->parentName;
    }
    Bone* bone = Bone::create(boneName);
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    return bone;
}

// Does nothing for an unnamed bone, a name already taken or a bone that belongs to an armature. A
// parent name that is not found makes it a top bone.
void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (!bone || bone->getName().empty() || _boneDic.at(bone->getName()) || bone->getArmature())
        return;
    if (!holdNode(bone)) {
        cc::log("Armature::addBone - the bone holds the armature: refused");
        return;
    }
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    if (parent)
        parent->addChildBone(bone);
    else
        _topBoneList.push_back(bone);
    bone->setArmature(this);
    // Keyed by the name the bone has now. removeBone and changeBoneParent look it up by its
    // current name, so the name must not change while the bone is in the armature.
    _boneDic.insert(bone->getName(), bone);
    // Bones are direct node children of the armature even when they have a parent bone; the bone
    // tree is kept apart from the node tree.
    addChild(bone);
    _armatureTransformDirty = true;
}

void Armature::removeBone(Bone* bone, bool recursion)
{
    if (!bone || _boneDic.at(bone->getName()) != bone)
        return;
    // The references held by the parent bone, the dictionary and the node tree go one by one
    // below, and the bone is used until the last of them.
    cc::RefPtr<Bone> keep(bone);
    bone->setArmature(nullptr);
    bone->getTween()->stop();
    if (recursion) {
        // A copy, since each removal takes the child out of the bone's own list.
        auto children = bone->getChildBones();
        for (Bone* child : children)
            removeBone(child, true);
    }
    bone->removeFromParent(false);
    _topBoneList.erase(std::remove(_topBoneList.begin(), _topBoneList.end(), bone), _topBoneList.end());
    _boneDic.erase(bone->getName());
    letGoNode(bone);
    removeChild(bone, true);
    _armatureTransformDirty = true;
}

// Moves a bone within the armature together with its children. An empty or unknown parent name
// makes it a top bone.
void Armature::changeBoneParent(Bone* bone, const std::string& parentName)
{
    if (!bone || _boneDic.at(bone->getName()) != bone)
        return;
    bone->removeFromParent(false);
    _topBoneList.erase(std::remove(_topBoneList.begin(), _topBoneList.end(), bone), _topBoneList.end());
    Bone* parent = getBone(parentName);
    if (parent && parent != bone)
        parent->addChildBone(bone);
    // Tests the outcome and not the name, so a bone whose new parent refused it, such as one of
    // its own descendants, also ends up as a top bone.
    if (!bone->getParentBone())
        _topBoneList.push_back(bone);
}

Bone* Armature::getBoneAtPoint(float x, float y) const
{
    std::vector<Bone*> bones;
    for (const auto& entry : _boneDic)
        bones.push_back(entry.second);
    // Highest order first, so the bone in front wins where displays overlap. The stable sort
    // leaves bones of equal order in dictionary order.
    std::stable_sort(bones.begin(), bones.end(),
                     [](Bone* a, Bone* b) { return a->getLocalZOrder() > b->getLocalZOrder(); });
    for (Bone* bone : bones)
        if (bone->getDisplayManager()->containPoint(x, y))
            return bone;
    return nullptr;
}

void Armature::setBatchNode(BatchNode* batchNode)
{
    if (batchNode == _batchNode)
        return;
    if (_batchNode)
        eraseLink(_batchNode->_linkedArmatures, this);
    _batchNode = batchNode;
    if (batchNode)
        batchNode->_linkedArmatures.push_back(this);
}

// Replaces the animation and sends the tweens' key events to the new one. With null the tweens
// have no animation and enterKeyFrame drops the events.
void Armature::setAnimation(ArmatureAnimation* animation)
{
    if (_animation && _animation != animation && _animation->getArmature() == this)
        _animation->forgetArmature();
    _animation = animation;
    if (animation)
        animation->init(this);
    for (auto& entry : _boneDic)
        entry.second->getTween()->setAnimation(animation);
}

void Armature::updateOffsetPoint()
{
    cc::Rect box;
    bool first = true;
    for (const auto& entry : _boneDic) {
        cc::Node* node = entry.second->getDisplayRenderNode();
        if (!node)
            continue;
        const cc::Size size = node->getContentSize();
        const cc::Rect rect = cc::RectApplyTransform(cc::Rect(0, 0, size.width, size.height),
                                                     entry.second->getNodeToParentTransform() *
                                                         node->getNodeToParentTransform());
        // The first box is taken as it is; a union with the empty starting box would stretch the
        // result to include the point (0, 0).
        box = first ? rect : box.unionWithRect(rect);
        first = false;
    }
    // The shift that brings the box's lower left corner to the origin: a corner at (-30, -10)
    // gives (30, 10). Without displays it is zero.
    _offsetPoint = cc::Vec2(-box.origin.x, -box.origin.y);
    _armatureTransformDirty = false;
}

void Armature::update(float dt)
{
    if (_animation)
        _animation->update(dt);
}

// Picks a blend function per display: the bone's own if it was set, else the armature's if that
// was set, else the display keeps what it has. A nested armature is given the value and passes it
// on to its own displays when it is visited.
void Armature::applyBlendFuncs()
{
    for (const auto& entry : _boneDic) {
        Bone* bone = entry.second;
        cc::Node* display = bone->getDisplayRenderNode();
        if (!display)
            continue;
        const bool own = bone->isBlendDirty();
        if (!own && !_blendFuncSet)
            continue;
        const cc::BlendFunc& blendFunc = own ? bone->getBlendFunc() : _blendFunc;
        if (auto* sprite = dynamic_cast<cc::Sprite*>(display))
            sprite->setBlendFunc(blendFunc);
        else if (auto* armature = dynamic_cast<Armature*>(display))
            armature->setBlendFunc(blendFunc);
    }
}

void Armature::visit(cc::Renderer* renderer, const cc::Mat4& parentTransform, uint32_t parentFlags)
{
    // Done before the children are visited, so a change takes effect in the same frame; a hidden
    // armature skips the work.
    if (_visible)
        applyBlendFuncs();
    cc::Node::visit(renderer, parentTransform, parentFlags);
}

void Armature::onEnter()
{
    cc::Node::onEnter();
    // Playback moves on only while the armature is in a running scene. A play before that sets the
    // first pose and waits here.
    scheduleUpdate();
}

void Armature::onExit()
{
    cc::Node::onExit();
    // Stops the updates but leaves the animation's frame and state alone, so it goes on from the
    // same place when the node enters again.
    unscheduleUpdate();
}

} // namespace ccs
