// The download manager's custom event and its listener.
#pragma once

#include <functional>
#include <string>

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"

class ManagerDownload;

class EventManagerDownloadTask : public cc::EventCustom {
public:
    EventManagerDownloadTask(const std::string& eventName, ManagerDownload* manager, int eventCode,
                             int totalBytesReceived, int totalBytesExpected);
    ~EventManagerDownloadTask() override = default;

    int getEventCode() const { return _eventCode; }
    float getTotalBytesReceived() const { return _totalBytesReceived; }
    float getTotalBytesExpected() const { return _totalBytesExpected; }
    // Received over expected; -1 when the expected count is 0.
    float getPercent() const;
    ManagerDownload* getManager() const { return _manager; }

private:
    int _eventCode;
    ManagerDownload* _manager;
    float _totalBytesReceived;
    float _totalBytesExpected;
};

class EventListenerDownloadTask : public cc::EventListenerCustom {
public:
    using Callback = std::function<void(EventManagerDownloadTask*)>;

    static EventListenerDownloadTask* create(ManagerDownload* manager, const Callback& callback);
    EventListenerDownloadTask() = default;
    ~EventListenerDownloadTask() override = default;

    // Listens to the manager's event name; events of another class reach
    // the callback as null.
    bool init(ManagerDownload* manager, const Callback& callback);
    EventListenerDownloadTask* clone() override;

private:
    ManagerDownload* _manager = nullptr;
    Callback _onDownloadEvent;
};
