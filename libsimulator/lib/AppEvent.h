// The engine custom event the player's window posts for menu commands (kind 1)
// and dropped files (kind 2), with a data text.
#pragma once

#include "base/EventCustom.h"

#include <string>

#define APP_EVENT_MENU 1
#define APP_EVENT_DROP 2

class AppEvent : public cc::EventCustom {
public:
    AppEvent(const std::string& eventName, int type);
    ~AppEvent() override;

    std::string getDataString() const;
    void setDataString(const std::string& data);
    int getEventType() const;
    void setEventType(int type);

private:
    std::string _eventName;
    std::string _dataString;
    int _type;
};
