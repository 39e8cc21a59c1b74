// The bone tree of a studio skeleton: a bone node holds skins and child
// bones; the skeleton node is the root bone of the tree. Declared here as
// types so that module ccs can register them; their behaviour follows.
#pragma once

#include "2d/Node.h"

namespace ccs {
namespace timeline {

class BoneNode : public cc::Node {};

class SkeletonNode : public BoneNode {};

} // namespace timeline
} // namespace ccs
