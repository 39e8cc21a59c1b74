/*
 * Obtains the loader instance first, then returns its static query's answer.
 */
#include "CheckCSLoaderState.h"

#include "studio/CSLoader.h"

bool CheckCSLoaderState::isCreatingProjectNode()
{
    cc::CSLoader::getInstance();
    return cc::CSLoader::isCreatingProjectNode();
}
