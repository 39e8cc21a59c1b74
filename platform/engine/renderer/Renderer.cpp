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
        drawFrame();
        if (triangles) {
            drawAlone(triangles);
            continue;
        }
        command->execute(*this);
        // A custom command's function may call GL behind the cache.
        if (command->getType() == RenderCommand::Type::CUSTOM_COMMAND)
            GL::invalidateStateCache();
    }
    drawFrame();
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
        // From here the batch lists its own indices, the quads' first.
        _batchQuadsOnly = false;
        const size_t batchQuads = (_vertices.size() - _batchVertex) / 4;
        _indices.resize(_batchIndex + batchQuads * 6);
        writeQuadIndices(_indices.data() + _batchIndex, size_t(0), batchQuads);
    }
    // Whole quads or triangles at a time, as many as the indices reach.
    const size_t step = quads ? 4 : 3;
    const size_t usable = vertexCount / step * step;
    for (size_t done = 0; done < usable;) {
        size_t room = (_maxBatchVertices - (_vertices.size() - _batchVertex)) / step * step;
        if (room == 0) {
            TrianglesCommand* first = _batchFirst;
            flush();
            _batchFirst = first;
            _batchQuadsOnly = quads;
            room = _maxBatchVertices / step * step;
        }
        const size_t count = std::min(room, usable - done);
        const size_t base = _vertices.size() - _batchVertex;
        appendMoved(_vertices, vertices + done, count, m);
        if (!_batchQuadsOnly) {
            const size_t indexStart = _indices.size();
            if (quads) {
                _indices.resize(indexStart + count / 4 * 6);
                writeQuadIndices(_indices.data() + indexStart, base, count / 4);
            } else {
                _indices.resize(indexStart + count);
                for (size_t i = 0; i < count; ++i)
                    _indices[indexStart + i] = static_cast<uint32_t>(base + i);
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
    _alone.clear();
    if (command->isQuads()) {
        for (size_t i = 0; i + 3 < count; i += 4)
            _alone.insert(_alone.end(), {vertices[i + 1], vertices[i + 3], vertices[i], vertices[i], vertices[i + 3],
                                         vertices[i + 2]});
    } else {
        _alone.assign(vertices, vertices + count);
    }
    command->applyMaterial(_projection, command->getModelView());
    TrianglesCommand::pointAttributes(streamVertices(_alone.data(), _alone.size() * sizeof(V3F_C4B_T2F)));
    glDrawArrays(static_cast<GLenum>(command->getMode()), 0, static_cast<GLsizei>(_alone.size()));
    countDrawCall(_alone.size());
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

void Renderer::upload(unsigned int target, unsigned int buffer, const void* data, size_t bytes)
{
    GL::bindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
    _uploadedBytes += bytes;
}

size_t Renderer::streamVertices(const void* data, size_t bytes)
{
    // The renderer drew the waiting batches before running the command.
    if (!_vertexBuffer)
        makeBuffers();
    upload(GL_ARRAY_BUFFER, _vertexBuffer, data, bytes);
    return 0;
}

void Renderer::flush()
{
    if (_batchFirst && _vertices.size() > _batchVertex)
        _waiting.push_back({_batchFirst, _batchVertex, _vertices.size() - _batchVertex, _batchIndex,
                            _indices.size() - _batchIndex, _batchQuadsOnly});
    _batchFirst = nullptr;
    _batchQuadsOnly = true;
    _batchVertex = _vertices.size();
    _batchIndex = _indices.size();
}

void Renderer::drawFrame()
{
    flush();
    if (!_waiting.empty()) {
        upload(GL_ARRAY_BUFFER, _vertexBuffer, _vertices.data(), _vertices.size() * sizeof(V3F_C4B_T2F));
        const size_t indexSize = _intIndices ? sizeof(uint32_t) : sizeof(uint16_t);
        if (_intIndices && !_indices.empty()) {
            upload(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer, _indices.data(), _indices.size() * indexSize);
        } else if (!_indices.empty()) {
            _shortIndices.assign(_indices.begin(), _indices.end());
            upload(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer, _shortIndices.data(), _shortIndices.size() * indexSize);
        }
        const GLenum indexType = _intIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        for (const Batch& batch : _waiting) {
            GL::bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
            // The vertices are in the space the transforms led to.
            batch.first->applyMaterial(_projection, Mat4::IDENTITY);
            TrianglesCommand::pointAttributes(batch.firstVertex * sizeof(V3F_C4B_T2F));
            if (batch.quadsOnly) {
                if (batch.vertexCount > _quadIndexVertices)
                    growQuadIndices(batch.vertexCount);
                GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.vertexCount / 4 * 6), indexType, nullptr);
            } else {
                GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), indexType,
                               reinterpret_cast<const void*>(batch.firstIndex * indexSize));
            }
            countDrawCall(batch.vertexCount);
        }
        _waiting.clear();
    }
    _vertices.clear();
    _indices.clear();
    _batchVertex = _batchIndex = 0;
}

} // namespace cc
