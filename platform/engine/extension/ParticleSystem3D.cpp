/*
 * Runs a particle simulation on a node and draws it as quads that face the camera. While running,
 * each update ages and moves the living particles, asks the emitter how many are due, adds them up
 * to the quota and hands the pool to the affectors. Drawing reads the same pool: the quad render
 * builds vertices and indices in memory and queues a command whose closure uploads and draws them.
 * The keep-local flag has to agree at both ends, since emission places particles in the world and
 * the render then takes the node's placement out of the matrix.
 */
#include "extension/ParticleSystem3D.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "2d/Camera.h"
#include "base/Autoreleased.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/WhiteTexture.h"

namespace cc {

namespace {

const char* const kProgramKey = "particle_3d_quad";

const char* const kVertex =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 u_mvp;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  gl_Position = u_mvp * a_position;\n"
    "  v_texCoord = a_texCoord;\n"
    "  v_color = a_color;\n"
    "}\n";

const char* const kFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "uniform sampler2D u_texture;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n";

// Position takes 3 floats, texture coordinates 2 and colour 4. The corner array, the stride and
// the attribute offsets in render() all depend on this layout.
constexpr int kCornerFloats = 9;

GLuint streamBuffer(int which)
{
    // One vertex buffer and one index buffer serve every quad render, which works because each
    // draw uploads its data anew. They are created on first use, so a GL context must be current
    // by then.
    static GLuint buffers[2] = {0, 0};
    if (!buffers[which])
        glGenBuffers(1, &buffers[which]);
    return buffers[which];
}

} // namespace

// Emitters -------------------------------------------------------------------

unsigned int Particle3DEmitter::takeDue(float deltaTime)
{
    // The negated comparisons turn away NaN along with zero and negative values.
    if (!(_emissionRate > 0) || !(deltaTime > 0))
        return 0;
    // At 10 particles a second and steps of 0.25 s, the first call reaches 2.5, returns 2 and
    // keeps 0.5; the second reaches 3.0 and returns 3.
    _due += _emissionRate * deltaTime;
    // A rate beyond any quota emits at most this many at once.
    _due = std::min(_due, 1e6f);
    const auto whole = static_cast<unsigned int>(_due);
    _due -= static_cast<float>(whole);
    return whole;
}

void Particle3DEmitter::initParticle(ParticleSystem3D* system, Particle3D* particle)
{
    // Only the size is set here: position, velocity and colour keep the defaults of Particle3D,
    // and the pool has already set the lifetime.
    particle->width = system->getDefaultWidth();
    particle->height = system->getDefaultHeight();
    particle->depth = system->getDefaultDepth();
}

// The pool -------------------------------------------------------------------

Particle3D& ParticlePool::add(float lifetime)
{
    // The returned reference holds only until the pool next grows or shrinks, because the vector
    // may move its elements.
    _particles.emplace_back();
    Particle3D& particle = _particles.back();
    particle.timeToLive = particle.totalTimeToLive = lifetime;
    return particle;
}

void ParticlePool::advance(float deltaTime)
{
    for (Particle3D& particle : _particles)
        particle.timeToLive -= deltaTime;
    // The survivors keep their order, so older particles stay in front of newer ones.
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(),
                                    [](const Particle3D& p) { return !(p.timeToLive > 0); }),
                     _particles.end());
}

// The quad render ------------------------------------------------------------

Particle3DQuadRender* Particle3DQuadRender::create(Texture2D* texture)
{
    auto* render = new Particle3DQuadRender();
    render->_texture = texture;
    return autoreleasedIf(render, true);
}

void Particle3DQuadRender::setTexture(Texture2D* texture) { _texture = texture; }

void Particle3DQuadRender::setTextureGrid(int rows, int columns)
{
    // At least one row and one column keep the frame count above zero, which render() divides by.
    _rows = std::clamp(rows, 1, 256);
    _columns = std::clamp(columns, 1, 256);
}

void Particle3DQuadRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system)
{
    const std::vector<Particle3D>& particles = system->getParticlePool().getParticles();
    if (!renderer || particles.empty())
        return;
    // Particles not kept local are in the world: they draw with the view
    // alone (the transform without the node's own placement).
    Mat4 modelView = transform;
    if (!system->isKeepLocal())
        modelView = transform * system->getNodeToWorldTransform().getInversed();
    // The camera's right and up in the particles' space.
    const Mat4 inverse = modelView.getInversed();
    Vec3 right, up;
    inverse.transformVector(Vec3(1, 0, 0), &right);
    inverse.transformVector(Vec3(0, 1, 0), &up);
    // Normalising takes out the scale of the inverse, which would otherwise cancel the scale that
    // the matrix applies when the quad is drawn.
    right.normalize();
    up.normalize();

    // Indices are 16 bits wide, so one draw reaches 65536 corners, or 16384 quads. Particles past
    // that number are not drawn.
    const size_t count = std::min<size_t>(particles.size(), 65536 / 4);
    _vertices.resize(count * 4 * kCornerFloats);
    _indices.resize(count * 6);
    const int frames = _rows * _columns;
    for (size_t i = 0; i < count; ++i) {
        const Particle3D& p = particles[i];
        // Wraps in both directions: with 4 frames, 5 becomes 1 and -1 becomes 3. The added term is
        // needed because % keeps the sign of a negative frame.
        const int frame = ((p.textureFrame % frames) + frames) % frames;
        // In a grid of 2 rows and 4 columns, frame 5 is column 1 of row 1, so u runs from 0.25 to
        // 0.5 and v from 0.5 to 1.
        const float u0 = static_cast<float>(frame % _columns) / _columns;
        const float u1 = u0 + 1.0f / _columns;
        // Row 0 is the top of the sheet.
        const float v0 = static_cast<float>(frame / _columns) / _rows;
        const float v1 = v0 + 1.0f / _rows;
        const Vec3 halfRight = right * (p.width / 2);
        const Vec3 halfUp = up * (p.height / 2);
        // The corners go lower left, lower right, upper right, upper left. The texture coordinates
        // and the two triangles (0, 1, 2 and 0, 2, 3) rely on this order.
        const Vec3 corners[4] = {p.position - halfRight - halfUp, p.position + halfRight - halfUp,
                                 p.position + halfRight + halfUp, p.position - halfRight + halfUp};
        const float uvs[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
        float* out = &_vertices[i * 4 * kCornerFloats];
        for (int c = 0; c < 4; ++c) {
            const float corner[kCornerFloats] = {corners[c].x, corners[c].y, corners[c].z, uvs[c][0], uvs[c][1],
                                                 p.color.x,    p.color.y,    p.color.z,    p.color.w};
            std::copy(corner, corner + kCornerFloats, out + c * kCornerFloats);
        }
        const auto base = static_cast<unsigned short>(i * 4);
        const unsigned short quad[6] = {base, static_cast<unsigned short>(base + 1), static_cast<unsigned short>(base + 2),
                                        base, static_cast<unsigned short>(base + 2), static_cast<unsigned short>(base + 3)};
        std::copy(quad, quad + 6, &_indices[i * 6]);
    }
    ++_drawCount;
    _blend = system->getBlendFunc();
    _command.init(system->getGlobalZOrder(), modelView, 0);
    _command.set3D(true);
    _command.setTransparent(true);
    const Camera* camera = Camera::getVisitingCamera();
    // One depth stands for the whole system, so its particles are not sorted among themselves.
    _command.setDepth(camera ? camera->getDepthInView(transform) : 0.0f);
    // The matrix is copied because it is a local, while the vertices, indices, blend function and
    // texture are read from the members when the command runs. Another render() before then would
    // replace them, so a render object should serve one system per frame.
    _command.func = [this, modelView] {
        // GLEW leaves this function pointer null until it has loaded the GL functions.
        if (!glGenBuffers || _indices.empty())
            return;
        GLProgram* program = GLProgramCache::getInstance()->getOrAddGLProgram(kProgramKey, kVertex, kFragment);
        if (!program || !program->getProgram())
            return;
        program->setUniformsForBuiltins(modelView);
        program->setUniformLocationWith1i(program->getUniformLocation("u_texture"), 0);
        // Without a texture, the white one leaves the particle's colour unchanged by the shader's
        // multiplication.
        Texture2D* texture = _texture ? _texture.get() : whiteTexture();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture ? texture->getName() : 0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Nearer geometry already in the depth buffer still hides the quads, but overlapping quads
        // do not cut each other out.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        if (_blend == BlendFunc::DISABLE) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(_blend.src, _blend.dst);
        }
        GLint previousBuffer = 0;
        // Remembered so that the array buffer bound before this draw can be bound again after it.
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, streamBuffer(0));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(float)), _vertices.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamBuffer(1));
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * sizeof(unsigned short)),
                     _indices.data(), GL_STREAM_DRAW);
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        const GLsizei stride = kCornerFloats * sizeof(float);
        // With a buffer bound, the last argument is a byte offset into it: 0, 12 and 20 within a
        // stride of 36 bytes.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(5 * sizeof(float)));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
        // The 2D commands draw without depth test.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    };
    renderer->addCommand(&_command, this);
}

// The system -----------------------------------------------------------------

ParticleSystem3D::~ParticleSystem3D() = default;

void ParticleSystem3D::startParticleSystem()
{
    // A paused system passes this check and runs again, but unlike a resume it loses the emitter's
    // carried fraction.
    if (_state == State::RUNNING)
        return;
    _state = State::RUNNING;
    if (_emitter)
        _emitter->resetDue();
    scheduleUpdate();
}

void ParticleSystem3D::stopParticleSystem()
{
    if (_state == State::STOP)
        return;
    _state = State::STOP;
    unscheduleUpdate();
    _particlePool.clear();
}

void ParticleSystem3D::pauseParticleSystem()
{
    // The update stays scheduled and returns early while paused, and draw() goes on showing the
    // frozen particles.
    if (_state == State::RUNNING)
        _state = State::PAUSE;
}

void ParticleSystem3D::resumeParticleSystem()
{
    if (_state == State::PAUSE)
        _state = State::RUNNING;
}

void ParticleSystem3D::addAffector(Particle3DAffector* affector)
{
    // Refusing duplicates means an affector runs once per update, in the order of adding.
    if (affector && !_affectors.contains(affector))
        _affectors.pushBack(affector);
}

void ParticleSystem3D::removeAffector(int index)
{
    if (Particle3DAffector* affector = _affectors.at(index))
        _affectors.eraseObject(affector);
}

void ParticleSystem3D::setParticleQuota(unsigned int quota)
{
    _particleQuota = quota;
    // The pool is cut from its end, so the newest particles go first.
    _particlePool.trim(quota);
}

void ParticleSystem3D::emit(unsigned int count, Particle3DEmitter* emitter)
{
    const auto alive = static_cast<unsigned int>(_particlePool.getActiveCount());
    // Comparing before subtracting avoids unsigned wrap-around. With a quota of 100, 97 alive and
    // 5 due, there is room for 3, and the other 2 are dropped rather than owed. The initial quota
    // of 0 emits nothing.
    const unsigned int room = _particleQuota > alive ? _particleQuota - alive : 0;
    // Not kept local, particles leave the node's space at emission.
    const Mat4 toWorld = _keepLocal ? Mat4::IDENTITY : getNodeToWorldTransform();
    for (unsigned int i = 0; i < std::min(count, room); ++i) {
        Particle3D& particle = _particlePool.add(emitter ? emitter->getLifetime() : 1.0f);
        if (emitter) {
            emitter->initParticle(this, &particle);
        } else {
            particle.width = _defaultWidth;
            particle.height = _defaultHeight;
            particle.depth = _defaultDepth;
        }
        // Taken after the emitter has chosen the colour, so affectors can work from the starting
        // colour.
        particle.originalColor = particle.color;
        if (!_keepLocal) {
            toWorld.transformPoint(&particle.position);
            // A velocity is a direction, so it is turned and scaled by the node but not shifted by
            // its position.
            toWorld.transformVector(&particle.velocity);
        }
    }
}

void ParticleSystem3D::emitParticles(float delta)
{
    if (_emitter)
        emit(_emitter->takeDue(delta), _emitter);
}

void ParticleSystem3D::updateParticles(float delta)
{
    for (Particle3DAffector* affector : _affectors)
        affector->updateAffector(this, delta);
}

void ParticleSystem3D::update(float delta)
{
    // A disabled system keeps its RUNNING state but freezes: nothing ages, moves or is emitted.
    if (_state != State::RUNNING || !_isEnabled)
        return;
    // The particles alive before this update age and move; the new ones
    // start where they are emitted; then the affectors see them all.
    _particlePool.advance(delta);
    for (Particle3D& particle : _particlePool.getParticles())
        particle.position += particle.velocity * delta;
    emitParticles(delta);
    updateParticles(delta);
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (_render && _state != State::STOP)
        _render->render(renderer, transform, this);
}

} // namespace cc
