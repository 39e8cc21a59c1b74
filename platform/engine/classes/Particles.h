// Stand-in types of the engine: Particle systems, their presets, particle data and the batch node.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class ParticleSystem : public Node {};
class ParticleSystemQuad : public ParticleSystem {};
class ParticleSpiral : public ParticleSystemQuad {};
class ParticleFireworks : public ParticleSystemQuad {};
class ParticleSmoke : public ParticleSystemQuad {};
class ParticleSnow : public ParticleSystemQuad {};
class ParticleSun : public ParticleSystemQuad {};
class ParticleFire : public ParticleSystemQuad {};
class ParticleFlower : public ParticleSystemQuad {};
class ParticleExplosion : public ParticleSystemQuad {};
class ParticleGalaxy : public ParticleSystemQuad {};
class ParticleMeteor : public ParticleSystemQuad {};
class ParticleData {};
class ParticleBatchNode : public Node {};
class ParticleRain : public ParticleSystemQuad {};

} // namespace cc
