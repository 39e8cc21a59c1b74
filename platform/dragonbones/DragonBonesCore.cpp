/*
 * Passes elapsed time from a clock down to the animatables added to it, and tells the script
 * engine when a kit object is gone. Time enters through advanceTime, is scaled, and goes to each
 * listed member that is still there when its turn comes. Membership is held twice, in the clock's
 * list and in the member's own clock pointer: setClock changes both together, while add and remove
 * touch the list alone.
 */
#include "DragonBonesCore.h"

#include <algorithm>
#include <cmath>

#include "base/Ref.h"
#include "base/ScriptSupport.h"

namespace dragonBones {

void forgetScriptObject(void* object)
{
    if (cc::ScriptEngineProtocol* engine = cc::ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removePlainObject(object);
}

WorldClock::WorldClock(float startTime) : time(startTime < 0.0f ? 0.0f : startTime) {}

WorldClock::~WorldClock()
{
    if (_clock != nullptr)
        _clock->remove(this);
    clear();
    forgetScriptObject(this);
}

WorldClock* WorldClock::getStaticClock()
{
    static WorldClock clock;
    return &clock;
}

void WorldClock::advanceTime(float passedTime)
{
    // A step back plays forward by its size.
    passedTime = std::isnan(passedTime) ? 0.0f : std::fabs(passedTime) * timeScale;
    time += passedTime;
    // A copy: an animatable may leave the clock while it advances.
    const std::vector<IAnimatable*> current = _animatables;
    for (IAnimatable* value : current)
        if (contains(value))
            value->advanceTime(passedTime);
}

void WorldClock::setClock(WorldClock* clock)
{
    if (clock == _clock)
        return;
    // A clock advanced by a clock it advances would advance for ever.
    for (const WorldClock* above = clock; above != nullptr; above = above->_clock)
        if (above == this) {
            cc::log("WorldClock::setClock - the clock is advanced by this one: refused");
            return;
        }
    if (_clock != nullptr)
        _clock->remove(this);
    _clock = clock;
    if (_clock != nullptr)
        _clock->add(this);
}

bool WorldClock::contains(const IAnimatable* value) const
{
    return std::find(_animatables.begin(), _animatables.end(), value) != _animatables.end();
}

void WorldClock::add(IAnimatable* value)
{
    if (value != nullptr && value != this && !contains(value))
        _animatables.push_back(value);
}

void WorldClock::remove(IAnimatable* value)
{
    _animatables.erase(std::remove(_animatables.begin(), _animatables.end(), value), _animatables.end());
}

void WorldClock::clear()
{
    // The list is emptied before the members are told: for a nested clock, setClock(nullptr) calls
    // back into remove, which then finds nothing to erase while the loop runs on the copy. A
    // member that follows another clock keeps it.
    const std::vector<IAnimatable*> current = _animatables;
    _animatables.clear();
    for (IAnimatable* value : current)
        if (value->getClock() == this)
            value->setClock(nullptr);
}

}  // namespace dragonBones
