// Stand-in types of the engine: Particle systems: the particle data, the
// system and its quad-drawing kind. Each class exists with its engine base so
// that registrations, type maps and bindings can name it; members are added as
// their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class ParticleData {};
class ParticleSystem : public Node {};
class ParticleSystemQuad : public ParticleSystem {};

} // namespace cc
