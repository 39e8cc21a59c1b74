// A scene-graph node drawn by a Lua function: every drawn frame it queues
// one custom render command, which calls the node's draw handler (kind
// GLNodeDrawHandler in ScriptHandlerMgr) with the transform and the flags.
#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "renderer/CustomCommand.h"

class GLNode : public cc::Node {
public:
    GLNode() = default;
    ~GLNode() override = default;

    void draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags) override;
    // Calls the Lua draw handler, when there is one, with a table of the 16
    // matrix elements and the flags.
    void onDraw(const cc::Mat4& transform, uint32_t flags);

protected:
    cc::CustomCommand renderCommand;
};
