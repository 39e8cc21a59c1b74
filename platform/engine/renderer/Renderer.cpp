#include "renderer/Renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "base/MainLoop.h"
#include "base/Ref.h"
#include "renderer/GLContextKind.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderCommand.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

namespace {

// 16-bit indices reach this many vertices of one draw.
constexpr size_t kShortIndexVertices = size_t(std::numeric_limits<uint16_t>::max()) + 1;
// With 32-bit indices a draw's index count stays a GLsizei.
constexpr size_t kIntIndexVertices = size_t(INT_MAX) / 6 * 4;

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

// The main loop's projection, read once a render.
Mat4 loopProjection()
{
    const MainLoop* loop = MainLoop::get();
    return loop ? loop->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) : Mat4::IDENTITY;
}

// Corners tl, bl, tr, br: the triangles bl, br, tl and tl, br, tr.
template <typename Index>
void writeQuadIndices(Index* index, size_t firstVertex, size_t quads)
{
    for (size_t q = 0; q < quads; ++q, index += 6) {
        const auto tl = static_cast<Index>(firstVertex + q * 4);
        index[0] = tl + 1;
        index[1] = tl + 3;
        index[2] = tl;
        index[3] = tl;
        index[4] = tl + 3;
        index[5] = tl + 2;
    }
}

// Whether the context draws with 32-bit indices: desktop GL always, GLES 2
// with its extension for them.
bool hasIntIndices()
{
    if (GL::isDesktopGL())
        return true;
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* name = "GL_OES_element_index_uint";
    const size_t length = std::strlen(name);
    for (const char* at = list; at && (at = std::strstr(at, name)); at += length) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

// New storage for a kept buffer, at least `needed` bytes (draws issued
// before read the old storage, which GL keeps for them).
void growBuffer(unsigned int target, unsigned int buffer, size_t* capacity, size_t needed)
{
    size_t grown = std::max<size_t>(*capacity * 2, 64 * 1024);
    while (grown < needed)
        grown *= 2;
    GL::bindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(grown), nullptr, GL_DYNAMIC_DRAW);
    *capacity = grown;
}

// The vertices moved by an affine column-major transform.
void appendMoved(std::vector<V3F_C4B_T2F>& out, const V3F_C4B_T2F* in, size_t count, const float* m)
{
    // Each vertex is written once, as it is made (a resize would clear it first).
    if (out.capacity() - out.size() < count)
        out.reserve(std::max(out.size() + count, out.capacity() * 2));
    for (size_t i = 0; i < count; ++i) {
        const Vec3& p = in[i].vertices;
        out.push_back({Vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]),
                       in[i].colors, in[i].texCoords});
    }
}

} // namespace

Renderer::~Renderer()
{
    releaseOwners(_owners.size());
    if (_vertexBuffer && glDeleteBuffers) {
        GL::deleteBuffer(_vertexBuffer);
        GL::deleteBuffer(_indexBuffer);
        GL::deleteBuffer(_quadIndexBuffer);
    }
}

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
        _owners.push_back(owner);
    }
    _queue.push_back(command);
}

void Renderer::releaseOwners(size_t count)
{
    if (count == 0)
        return;
    // A released owner's destructor may queue or release others: the list
    // is cut before the owners go, and its storage comes back when nothing
    // was queued meanwhile.
    std::vector<Ref*> going;
    going.swap(_owners);
    if (count < going.size()) {
        _owners.assign(going.begin() + static_cast<std::ptrdiff_t>(count), going.end());
        going.resize(count);
    }
    for (Ref* owner : going)
        owner->release();
    if (_owners.empty()) {
        going.clear();
        _owners.swap(going);
    }
}

void Renderer::clean()
{
    _queue.clear();
    if (!_rendering)
        releaseOwners(_owners.size());
}

void Renderer::render() { render(loopProjection()); }

void Renderer::render(const Mat4& projection)
{
    const size_t owners = _owners.size();
    if (_rendering) {
        // From inside a command: its own queue, with the kept one untouched.
        std::vector<RenderCommand*> commands;
        commands.swap(_queue);
        run(std::move(commands), projection);
        return;
    }
    _running.swap(_queue);
    _queue.clear();
    _projection = projection;
    _rendering = true;
    _vertexOffset = _indexOffset = 0;
    {
        // GL calls of tests and tools made between frames are not seen by
        // the cache: each pass starts from what it sets itself.
        GL::CachedPass pass;
        runSorted(_running);
    }
    _rendering = false;
    _running.clear();
    releaseOwners(owners);
}

std::vector<RenderCommand*> Renderer::takeCommandsAfter(size_t count)
{
    if (count >= _queue.size())
        return {};
    std::vector<RenderCommand*> taken(_queue.begin() + static_cast<std::ptrdiff_t>(count), _queue.end());
    _queue.resize(count);
    return taken;
}

void Renderer::run(std::vector<RenderCommand*> commands) { run(std::move(commands), loopProjection()); }

void Renderer::run(std::vector<RenderCommand*> commands, const Mat4& projection)
{
    // A run inside a command (a render texture's) starts after that
    // command's batch was drawn, and draws its own before returning.
    const Mat4 outerProjection = _projection;
    const bool outer = !_rendering;
    _projection = projection;
    _rendering = true;
    if (outer)
        _vertexOffset = _indexOffset = 0;
    {
        GL::CachedPass pass;
        runSorted(commands);
    }
    _projection = outerProjection;
    if (outer)
        _rendering = false;
}

void Renderer::runSorted(std::vector<RenderCommand*>& commands)
{
    // Most frames come in order already (every global z order 0).
    if (!std::is_sorted(commands.begin(), commands.end(), drawsBefore))
        std::stable_sort(commands.begin(), commands.end(), drawsBefore);
    for (RenderCommand* command : commands) {
        auto* triangles = command->getType() == RenderCommand::Type::TRIANGLES_COMMAND
                              ? static_cast<TrianglesCommand*>(command)
                              : nullptr;
        if (triangles && triangles->isBatchable()) {
            batch(triangles);
            continue;
        }
        flush();
        if (triangles) {
            drawAlone(triangles);
            continue;
        }
        command->execute(*this);
        // A custom command's function may call GL behind the cache.
        if (command->getType() == RenderCommand::Type::CUSTOM_COMMAND)
            GL::invalidateStateCache();
    }
    flush();
}

void Renderer::batch(TrianglesCommand* command)
{
    if (!command->canDraw())
        return;
    // The batch's size limit comes with the buffers.
    if (!_vertexBuffer)
        makeBuffers();
    if (_batchFirst && _batchFirst->getMaterialKey() != command->getMaterialKey())
        flush();
    if (!_batchFirst)
        _batchFirst = command;
    const V3F_C4B_T2F* vertices = command->vertexData();
    const size_t vertexCount = command->vertexCount();
    const float* m = command->getModelView().m;
    const bool quads = command->isQuads();
    if (!quads && _batchQuadsOnly) {
        // From here the batch carries its own indices, the quads' first.
        _batchQuadsOnly = false;
        _batchIndices.resize(_batchVertices.size() / 4 * 6);
        writeQuadIndices(_batchIndices.data(), size_t(0), _batchVertices.size() / 4);
    }
    // Whole quads or triangles at a time, as many as the indices reach.
    const size_t step = quads ? 4 : 3;
    const size_t usable = vertexCount / step * step;
    for (size_t done = 0; done < usable;) {
        size_t room = (_maxBatchVertices - _batchVertices.size()) / step * step;
        if (room == 0) {
            TrianglesCommand* first = _batchFirst;
            flush();
            _batchFirst = first;
            _batchQuadsOnly = quads;
            room = _maxBatchVertices / step * step;
        }
        const size_t count = std::min(room, usable - done);
        const size_t base = _batchVertices.size();
        appendMoved(_batchVertices, vertices + done, count, m);
        if (!_batchQuadsOnly) {
            const size_t indexStart = _batchIndices.size();
            if (quads) {
                _batchIndices.resize(indexStart + count / 4 * 6);
                writeQuadIndices(_batchIndices.data() + indexStart, base, count / 4);
            } else {
                _batchIndices.resize(indexStart + count);
                for (size_t i = 0; i < count; ++i)
                    _batchIndices[indexStart + i] = static_cast<uint32_t>(base + i);
            }
        }
        done += count;
    }
}

void Renderer::drawAlone(TrianglesCommand* command)
{
    if (!command->canDraw())
        return;
    // Quads drawn alone are spread into their triangles; the vertices keep
    // their own space, the transform goes to the program.
    const V3F_C4B_T2F* vertices = command->vertexData();
    const size_t count = command->vertexCount();
    if (command->isQuads()) {
        for (size_t i = 0; i + 3 < count; i += 4)
            _batchVertices.insert(_batchVertices.end(), {vertices[i + 1], vertices[i + 3], vertices[i], vertices[i],
                                                         vertices[i + 3], vertices[i + 2]});
    } else {
        _batchVertices.assign(vertices, vertices + count);
    }
    reserveBuffers();
    GL::bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    command->applyMaterial(_projection, command->getModelView());
    const size_t bytes = _batchVertices.size() * sizeof(V3F_C4B_T2F);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(_vertexOffset), static_cast<GLsizeiptr>(bytes),
                    _batchVertices.data());
    TrianglesCommand::pointAttributes(_vertexOffset);
    _vertexOffset += bytes;
    glDrawArrays(static_cast<GLenum>(command->getMode()), 0, static_cast<GLsizei>(_batchVertices.size()));
    ++_drawCalls;
    _batchVertices.clear();
}

void Renderer::makeBuffers()
{
    glGenBuffers(1, &_vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
    glGenBuffers(1, &_quadIndexBuffer);
    _intIndices = hasIntIndices();
    _maxBatchVertices = _intIndices ? kIntIndexVertices : kShortIndexVertices;
    growQuadIndices(kShortIndexVertices);
}

void Renderer::growQuadIndices(size_t vertices)
{
    // Made once for the most vertices 16-bit indices reach; with 32-bit
    // ones grown (doubling) when a batch holds more quads than it covers.
    size_t covered = std::max(_quadIndexVertices, kShortIndexVertices);
    while (covered < vertices)
        covered *= 2;
    covered = std::min(covered, _maxBatchVertices);
    GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
    if (_intIndices) {
        std::vector<uint32_t> indices(covered / 4 * 6);
        writeQuadIndices(indices.data(), size_t(0), covered / 4);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    } else {
        std::vector<uint16_t> indices(covered / 4 * 6);
        writeQuadIndices(indices.data(), size_t(0), covered / 4);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    _quadIndexVertices = covered;
}

void Renderer::reserveBuffers()
{
    if (!_vertexBuffer)
        makeBuffers();
    reserveVertexBytes(_batchVertices.size() * sizeof(V3F_C4B_T2F));
    const size_t indexBytes = _batchIndices.size() * (_intIndices ? sizeof(uint32_t) : sizeof(uint16_t));
    if (_indexOffset + indexBytes > _indexCapacity) {
        growBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer, &_indexCapacity, _indexOffset + indexBytes);
        _indexOffset = 0;
    }
}

void Renderer::reserveVertexBytes(size_t bytes)
{
    // Offsets stay on 4-byte steps whatever the layouts written before.
    _vertexOffset = (_vertexOffset + 3) & ~size_t(3);
    if (_vertexOffset + bytes > _vertexCapacity) {
        growBuffer(GL_ARRAY_BUFFER, _vertexBuffer, &_vertexCapacity, _vertexOffset + bytes);
        _vertexOffset = 0;
    }
}

size_t Renderer::streamVertices(const void* data, size_t bytes)
{
    // The renderer drew its batch before running the command: only the
    // buffers are made here if none were yet.
    reserveBuffers();
    reserveVertexBytes(bytes);
    GL::bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const size_t offset = _vertexOffset;
    if (bytes)
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    _vertexOffset += bytes;
    return offset;
}

void Renderer::flush()
{
    const bool any = _batchFirst && !_batchVertices.empty();
    if (any) {
        reserveBuffers();
        GL::bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        // The vertices are in the space the transforms led to.
        _batchFirst->applyMaterial(_projection, Mat4::IDENTITY);
        const size_t vertexBytes = _batchVertices.size() * sizeof(V3F_C4B_T2F);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(_vertexOffset), static_cast<GLsizeiptr>(vertexBytes),
                        _batchVertices.data());
        TrianglesCommand::pointAttributes(_vertexOffset);
        _vertexOffset += vertexBytes;
        const GLenum indexType = _intIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        if (_batchQuadsOnly) {
            if (_batchVertices.size() > _quadIndexVertices)
                growQuadIndices(_batchVertices.size());
            GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_batchVertices.size() / 4 * 6), indexType, nullptr);
        } else {
            const void* indices = _batchIndices.data();
            size_t indexBytes = _batchIndices.size() * sizeof(uint32_t);
            if (!_intIndices) {
                _shortIndices.assign(_batchIndices.begin(), _batchIndices.end());
                indices = _shortIndices.data();
                indexBytes = _shortIndices.size() * sizeof(uint16_t);
            }
            GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(_indexOffset),
                            static_cast<GLsizeiptr>(indexBytes), indices);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_batchIndices.size()), indexType,
                           reinterpret_cast<const void*>(_indexOffset));
            _indexOffset += indexBytes;
        }
        ++_drawCalls;
    }
    _batchFirst = nullptr;
    _batchQuadsOnly = true;
    _batchVertices.clear();
    _batchIndices.clear();
}

} // namespace cc
