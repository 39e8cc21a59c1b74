// The particle script reader: arbitrary text as a particle script, parsed
// into its blocks and built into a system whose emitters and affectors then
// run for a few updates.
#include "extension/PUParticleSystem3D.h"

#include <algorithm>

#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = writeFuzzFile(data, size, ".pu");
    if (cc::PUParticleSystem3D* system = cc::PUParticleSystem3D::create(path)) {
        system->retain();
        system->setParticleQuota(std::min(system->getParticleQuota(), 200u));
        for (cc::PUParticleSystem3D* technique : system->getTechniqueSystems())
            technique->setParticleQuota(std::min(technique->getParticleQuota(), 200u));
        system->startParticleSystem();
        for (float delta : {0.1f, 0.1f, -1e30f, 0.1f, 0.1f})
            system->update(delta);
        volatile int alive = system->getAliveParticleCount();
        (void)alive;
        system->stopParticleSystem();
        system->release();
    }
    return 0;
}
