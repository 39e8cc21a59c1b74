#include "base/Ref.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>

#include "base/ScriptReferences.h"
#include "base/ScriptSupport.h"

namespace cc {

static uint32_t s_nextObjectId = 0;
static uint32_t s_frame = 1;
static bool s_frameEnding = false;
// The pool whose drains end frames: the first one made.
static const AutoreleasePool* s_framePool = nullptr;

uint32_t currentFrame() { return s_frame; }

bool isFrameEnding() { return s_frameEnding; }

namespace {

// Kept for the life of the process: objects may go after static destructors.
std::unordered_map<const Ref*, unsigned int>& scriptReferences()
{
    static auto* references = new std::unordered_map<const Ref*, unsigned int>();
    return *references;
}

} // namespace

void scriptRetain(Ref* object)
{
    if (!object)
        return;
    object->retain();
    ++scriptReferences()[object];
}

bool scriptRelease(Ref* object)
{
    if (!object)
        return false;
    auto& references = scriptReferences();
    const auto found = references.find(object);
    if (found == references.end()) {
        log("Ref::release - object %u holds no reference that a script retained, release refused", object->_ID);
        return false;
    }
    if (--found->second == 0)
        references.erase(found);
    object->release();
    return true;
}

unsigned int scriptReferenceCount(const Ref* object)
{
    const auto& references = scriptReferences();
    const auto found = references.find(object);
    return found == references.end() ? 0 : found->second;
}

Ref::Ref() : _ID(++s_nextObjectId), _madeFrame(s_frame) {}

Ref::~Ref()
{
    if (auto& references = scriptReferences(); !references.empty())
        references.erase(this);
    if (_luaID) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptObject(this);
    }
}

void Ref::retain() { ++_referenceCount; }

// The references that autorelease pools hold are theirs to release: a
// release that would take one of them (an extra release from a script) is
// refused, and the object lives until the pool lets it go.
void Ref::release()
{
    if (_referenceCount <= _autoreleaseCount) {
        log("Ref::release - object %u is held by an autorelease pool, release refused", _ID);
        return;
    }
    if (--_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

AutoreleasePool::AutoreleasePool()
{
    if (!s_framePool)
        s_framePool = this;
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    clear();
    if (s_framePool == this)
        s_framePool = nullptr;
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::clear()
{
    // Releasing may autorelease new objects into this pool: take the list first.
    std::vector<Ref*> objects;
    objects.swap(_managedObjects);
    const bool endsFrame = this == s_framePool;
    const bool wasEnding = s_frameEnding;
    s_frameEnding = wasEnding || endsFrame;
    for (Ref* object : objects) {
        --object->_autoreleaseCount;
        object->release();
    }
    s_frameEnding = wasEnding;
    if (endsFrame)
        ++s_frame;
    // The storage serves the next frame's objects, unless releasing added some.
    if (_managedObjects.empty()) {
        objects.clear();
        _managedObjects.swap(objects);
    }
}

bool AutoreleasePool::contains(Ref* object) const
{
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

static PoolManager* s_poolManager = nullptr;

PoolManager* PoolManager::getInstance()
{
    if (!s_poolManager) {
        s_poolManager = new PoolManager();
        new AutoreleasePool(); // pushes itself
    }
    return s_poolManager;
}

void PoolManager::destroyInstance()
{
    delete s_poolManager;
    s_poolManager = nullptr;
}

PoolManager::PoolManager() = default;

PoolManager::~PoolManager()
{
    while (!_pools.empty())
        delete _pools.back(); // pops itself
}

bool PoolManager::isObjectInPools(Ref* object) const
{
    return std::any_of(_pools.begin(), _pools.end(),
                       [object](const AutoreleasePool* pool) { return pool->contains(object); });
}

void log(const char* format, ...)
{
    char buffer[16 * 1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    fprintf(stdout, "%s\n", buffer);
    fflush(stdout);
}

} // namespace cc
