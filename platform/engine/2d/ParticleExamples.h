// The preset emitters: quad systems with fixed parameters (total, duration,
// mode, angles, speeds, life, sizes, colours), made by create() with their
// default total or by createWithTotalParticles.
#pragma once

#include "2d/ParticleSystem.h"

namespace cc {

#define CC_PARTICLE_PRESET(Name)                                                                                 \
    class Name : public ParticleSystemQuad {                                                                     \
    public:                                                                                                      \
        static Name* create();                                                                                   \
        static Name* createWithTotalParticles(int numberOfParticles);                                            \
        bool init() override;                                                                                    \
        bool initWithTotalParticles(int numberOfParticles) override;                                             \
    };

CC_PARTICLE_PRESET(ParticleFire)
CC_PARTICLE_PRESET(ParticleFireworks)
CC_PARTICLE_PRESET(ParticleSun)
CC_PARTICLE_PRESET(ParticleGalaxy)
CC_PARTICLE_PRESET(ParticleFlower)
CC_PARTICLE_PRESET(ParticleMeteor)
CC_PARTICLE_PRESET(ParticleSpiral)
CC_PARTICLE_PRESET(ParticleExplosion)
CC_PARTICLE_PRESET(ParticleSmoke)
CC_PARTICLE_PRESET(ParticleSnow)
CC_PARTICLE_PRESET(ParticleRain)

#undef CC_PARTICLE_PRESET

} // namespace cc
