// Stand-in types of the engine: Particle system presets.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/ParticleSystem.h"

namespace cc {

class ParticleFire : public ParticleSystemQuad {};
class ParticleFireworks : public ParticleSystemQuad {};
class ParticleSun : public ParticleSystemQuad {};
class ParticleGalaxy : public ParticleSystemQuad {};
class ParticleFlower : public ParticleSystemQuad {};
class ParticleMeteor : public ParticleSystemQuad {};
class ParticleSpiral : public ParticleSystemQuad {};
class ParticleExplosion : public ParticleSystemQuad {};
class ParticleSmoke : public ParticleSystemQuad {};
class ParticleSnow : public ParticleSystemQuad {};
class ParticleRain : public ParticleSystemQuad {};

} // namespace cc
