#include "renderer/Renderer.h"

#include <algorithm>

#include "base/Ref.h"
#include "renderer/RenderCommand.h"

namespace cc {

void Renderer::addCommand(RenderCommand* command)
{
    if (command)
        _queue.push_back(command);
}

void Renderer::addCommand(RenderCommand* command, Ref* owner)
{
    if (!command)
        return;
    if (owner) {
        owner->retain();
        owner->autorelease();
    }
    _queue.push_back(command);
}

void Renderer::render()
{
    std::vector<RenderCommand*> commands;
    commands.swap(_queue);
    run(std::move(commands));
}

std::vector<RenderCommand*> Renderer::takeCommandsAfter(size_t count)
{
    if (count >= _queue.size())
        return {};
    std::vector<RenderCommand*> taken(_queue.begin() + static_cast<std::ptrdiff_t>(count), _queue.end());
    _queue.resize(count);
    return taken;
}

void Renderer::run(std::vector<RenderCommand*> commands)
{
    // Bands: negative orders, opaque 3D, transparent 3D, order 0, positive orders.
    auto band = [](const RenderCommand* c) {
        if (c->is3D())
            return c->isTransparent() ? 2 : 1;
        return c->getGlobalOrder() < 0 ? 0 : c->getGlobalOrder() == 0 ? 3 : 4;
    };
    std::stable_sort(commands.begin(), commands.end(), [&band](const RenderCommand* a, const RenderCommand* b) {
        const int bandA = band(a), bandB = band(b);
        if (bandA != bandB)
            return bandA < bandB;
        if (bandA == 2)
            return a->getDepth() > b->getDepth();
        return a->getGlobalOrder() < b->getGlobalOrder();
    });
    const bool outer = !_rendering;
    _rendering = true;
    for (RenderCommand* command : commands) {
        if (command->getType() == RenderCommand::Type::TRIANGLES_COMMAND)
            ++_drawCalls;
        command->execute();
    }
    if (outer)
        _rendering = false;
}

} // namespace cc
