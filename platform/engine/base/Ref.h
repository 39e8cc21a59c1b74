// Reference counting base of every engine object, the autorelease pool and
// the engine log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cc {

class Ref {
public:
    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

protected:
    Ref();

public:
    unsigned int _referenceCount = 1;
    // Unique object id, assigned from a process-wide counter at construction.
    uint32_t _ID;
    // Reference id of the object's Lua userdata; 0 until it is first pushed.
    int _luaID = 0;
    // References that autorelease pools hold and release at their next drain.
    unsigned int _autoreleaseCount = 0;
    // The frame the object was made in (see currentFrame).
    uint32_t _madeFrame;
};

// Frames as the first autorelease pool counts them: frame 1 runs until its
// first drain, and a drain belongs to the frame it ends.
uint32_t currentFrame();
// True while the first pool drains, ending the current frame.
bool isFrameEnding();

class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    void addObject(Ref* object)
    {
        _managedObjects.push_back(object);
        ++object->_autoreleaseCount;
    }
    // Releases every object once, in the order they were added.
    void clear();
    bool contains(Ref* object) const;
    size_t size() const { return _managedObjects.size(); }

private:
    std::vector<Ref*> _managedObjects;
};

class PoolManager {
public:
    static PoolManager* getInstance();
    static void destroyInstance();
    AutoreleasePool* getCurrentPool() const { return _pools.back(); }
    bool isObjectInPools(Ref* object) const;

    void push(AutoreleasePool* pool) { _pools.push_back(pool); }
    void pop() { _pools.pop_back(); }

private:
    PoolManager();
    ~PoolManager();
    std::vector<AutoreleasePool*> _pools;
};

// The engine log: one line to standard output, flushed.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace cc
