#include "renderer/Renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <limits>

#include "base/Ref.h"
#include "renderer/RenderCommand.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

namespace {

// 16-bit indices reach this many vertices of one draw.
constexpr size_t kMaxBatchVertices = size_t(std::numeric_limits<uint16_t>::max()) + 1;

// Bands: negative orders, opaque 3D, transparent 3D, order 0, positive orders.
int band(const RenderCommand* c)
{
    if (c->is3D())
        return c->isTransparent() ? 2 : 1;
    return c->getGlobalOrder() < 0 ? 0 : c->getGlobalOrder() == 0 ? 3 : 4;
}

bool drawsBefore(const RenderCommand* a, const RenderCommand* b)
{
    const int bandA = band(a), bandB = band(b);
    if (bandA != bandB)
        return bandA < bandB;
    if (bandA == 2)
        return a->getDepth() > b->getDepth();
    return a->getGlobalOrder() < b->getGlobalOrder();
}

// The vertices moved by an affine column-major transform.
void appendMoved(std::vector<V3F_C4B_T2F>& out, const V3F_C4B_T2F* in, size_t count, const float* m)
{
    const size_t start = out.size();
    out.resize(start + count);
    V3F_C4B_T2F* to = out.data() + start;
    for (size_t i = 0; i < count; ++i) {
        const Vec3& p = in[i].vertices;
        to[i].vertices.x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        to[i].vertices.y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        to[i].vertices.z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        to[i].colors = in[i].colors;
        to[i].texCoords = in[i].texCoords;
    }
}

} // namespace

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
    _queue.reserve(commands.size());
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
    // Most frames come in order already (every global z order 0).
    if (!std::is_sorted(commands.begin(), commands.end(), drawsBefore))
        std::stable_sort(commands.begin(), commands.end(), drawsBefore);
    const bool outer = !_rendering;
    _rendering = true;
    // A run inside a command (a render texture's) starts after that
    // command's batch was drawn, and draws its own before returning.
    for (RenderCommand* command : commands) {
        auto* triangles = command->getType() == RenderCommand::Type::TRIANGLES_COMMAND
                              ? static_cast<TrianglesCommand*>(command)
                              : nullptr;
        if (triangles && triangles->isBatchable()) {
            batch(triangles);
            continue;
        }
        flush();
        if (triangles && triangles->canDraw())
            ++_drawCalls;
        command->execute();
    }
    flush();
    if (outer)
        _rendering = false;
}

void Renderer::batch(TrianglesCommand* command)
{
    if (!command->canDraw())
        return;
    if (_batchFirst && _batchFirst->getMaterialKey() != command->getMaterialKey())
        flush();
    if (!_batchFirst)
        _batchFirst = command;
    const std::vector<V3F_C4B_T2F>& vertices = command->getVertices();
    const float* m = command->getModelView().m;
    // Whole quads or triangles at a time, as many as the indices reach.
    const size_t step = command->isQuads() ? 4 : 3;
    const size_t usable = vertices.size() / step * step;
    for (size_t done = 0; done < usable;) {
        size_t room = (kMaxBatchVertices - _batchVertices.size()) / step * step;
        if (room == 0) {
            TrianglesCommand* first = _batchFirst;
            flush();
            _batchFirst = first;
            room = kMaxBatchVertices / step * step;
        }
        const size_t count = std::min(room, usable - done);
        const auto base = static_cast<uint16_t>(_batchVertices.size());
        appendMoved(_batchVertices, vertices.data() + done, count, m);
        const size_t indexStart = _batchIndices.size();
        if (command->isQuads()) {
            // Corners tl, bl, tr, br: the triangles bl, br, tl and tl, br, tr.
            _batchIndices.resize(indexStart + count / 4 * 6);
            uint16_t* index = _batchIndices.data() + indexStart;
            for (size_t q = 0; q < count; q += 4, index += 6) {
                const auto tl = static_cast<uint16_t>(base + q);
                index[0] = tl + 1;
                index[1] = tl + 3;
                index[2] = tl;
                index[3] = tl;
                index[4] = tl + 3;
                index[5] = tl + 2;
            }
        } else {
            _batchIndices.resize(indexStart + count);
            for (size_t i = 0; i < count; ++i)
                _batchIndices[indexStart + i] = static_cast<uint16_t>(base + i);
        }
        done += count;
    }
}

void Renderer::flush()
{
    if (!_batchFirst || _batchIndices.empty()) {
        _batchFirst = nullptr;
        _batchVertices.clear();
        _batchIndices.clear();
        return;
    }
    if (!_vertexBuffer) {
        glGenBuffers(1, &_vertexBuffer);
        glGenBuffers(1, &_indexBuffer);
    }
    // The vertices are in the space the transforms led to.
    _batchFirst->applyMaterial(Mat4::IDENTITY);
    GLint previousArray = 0, previousElements = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousArray);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &previousElements);
    // New storage each upload: the driver may still read the last.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batchVertices.size() * sizeof(V3F_C4B_T2F)),
                 _batchVertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batchIndices.size() * sizeof(uint16_t)),
                 _batchIndices.data(), GL_STREAM_DRAW);
    TrianglesCommand::pointAttributes();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_batchIndices.size()), GL_UNSIGNED_SHORT, nullptr);
    ++_drawCalls;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(previousElements));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousArray));
    _batchFirst = nullptr;
    _batchVertices.clear();
    _batchIndices.clear();
}

} // namespace cc
