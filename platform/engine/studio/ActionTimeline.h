// A studio timeline action and its parts: the timelines by action tag, the
// data that ties a node to its action tag, the node that carries a timeline
// and the process-wide cache of loaded timelines. Declared here as types so
// that module ccs can register them; their behaviour follows.
#pragma once

#include "2d/Node.h"
#include "actions/Action.h"
#include "base/Ref.h"

namespace ccs {
namespace timeline {

class Timeline : public cc::Ref {};

class ActionTimelineData : public cc::Ref {};

class ActionTimeline : public cc::Action {
public:
    ActionTimeline* clone() const override { return nullptr; }
    ActionTimeline* reverse() const override { return nullptr; }
};

class ActionTimelineNode : public cc::Node {};

class ActionTimelineCache {
public:
    virtual ~ActionTimelineCache() = default;
};

} // namespace timeline
} // namespace ccs
