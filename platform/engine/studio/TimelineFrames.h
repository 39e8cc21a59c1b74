// The key frames of a studio timeline: a frame sits at a frame index of its
// timeline and applies one property of the timeline's node. Declared here
// as types so that module ccs can register them; their behaviour follows.
#pragma once

#include "base/Ref.h"

namespace ccs {
namespace timeline {

class Frame : public cc::Ref {
public:
    ~Frame() override = default;
};

class PlayableFrame : public Frame {};
class BlendFuncFrame : public Frame {};
class ScaleFrame : public Frame {};
class InnerActionFrame : public Frame {};
class ColorFrame : public Frame {};
class SkewFrame : public Frame {};
class RotationSkewFrame : public SkewFrame {};
class VisibleFrame : public Frame {};
class PositionFrame : public Frame {};
class RotationFrame : public Frame {};
class EventFrame : public Frame {};
class ZOrderFrame : public Frame {};
class AlphaFrame : public Frame {};
class AnchorPointFrame : public Frame {};
class TextureFrame : public Frame {};

} // namespace timeline
} // namespace ccs
