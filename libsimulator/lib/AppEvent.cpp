// Application event of the player window.
#include "AppEvent.h"

// The data text starts empty, until setDataString gives one.
AppEvent::AppEvent(const std::string& eventName, int type)
    : cc::EventCustom(eventName), _eventName(eventName), _type(type)
{
}

AppEvent::~AppEvent() = default;

// Returns a copy, so the text outlives the event and later changes to it.
std::string AppEvent::getDataString() const
{
    return _dataString;
}

void AppEvent::setDataString(const std::string& data)
{
    _dataString = data;
}

int AppEvent::getEventType() const
{
    return _type;
}

void AppEvent::setEventType(int type)
{
    _type = type;
}
