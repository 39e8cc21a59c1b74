#include "studio/CSLoader.h"

namespace cc {

int CSLoader::s_projectNodeDepth = 0;

CSLoader* CSLoader::getInstance()
{
    static CSLoader* instance = new CSLoader();
    return instance;
}

bool CSLoader::isCreatingProjectNode() { return s_projectNodeDepth > 0; }

CSLoader::ProjectNodeBuild::ProjectNodeBuild() { ++s_projectNodeDepth; }

CSLoader::ProjectNodeBuild::~ProjectNodeBuild() { --s_projectNodeDepth; }

} // namespace cc
