// The armature classes of the studio and their data. Declared here as types
// so that module ccs can register them in its order; their behaviour comes
// with the armature work.
#pragma once

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/Ref.h"

namespace ccs {

// Never registered itself: module ccs names it as a base only.
class ProcessBase : public cc::Ref {};
class Tween : public ProcessBase {};
class ArmatureAnimation : public ProcessBase {};

class BaseData : public cc::Ref {};
class FrameData : public BaseData {};
class BoneData : public BaseData {};
class ContourData : public cc::Ref {};
class MovementData : public cc::Ref {};
class MovementBoneData : public cc::Ref {};
class ArmatureData : public cc::Ref {};
class AnimationData : public cc::Ref {};
class TextureData : public cc::Ref {};

class DisplayData : public cc::Ref {};
class ArmatureDisplayData : public DisplayData {};
class ParticleDisplayData : public DisplayData {};
class SpriteDisplayData : public DisplayData {};

class ArmatureDataManager : public cc::Ref {};
class DisplayManager : public cc::Ref {};
class BatchNode : public cc::Node {};
class Skin : public cc::Sprite {};
class Bone : public cc::Node {};
class Armature : public cc::Node {};

} // namespace ccs
