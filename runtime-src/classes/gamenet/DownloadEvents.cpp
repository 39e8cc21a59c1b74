/*
 * Carries download state from the manager to its listeners. An event holds a snapshot of the code
 * and byte counts, while a listener registers under the manager's event name and passes what
 * arrives to its callback. Both keep a plain pointer to the manager and do not own it.
 */
#include "DownloadEvents.h"

#include "ManagerDownload.h"

EventManagerDownloadTask::EventManagerDownloadTask(const std::string& eventName, ManagerDownload* manager,
                                                   int eventCode, int totalBytesReceived, int totalBytesExpected)
    : cc::EventCustom(eventName), _eventCode(eventCode), _manager(manager),
      _totalBytesReceived(float(totalBytesReceived)), _totalBytesExpected(float(totalBytesExpected))
{
}

float EventManagerDownloadTask::getPercent() const
{
    // The count came from an int, so it truncates to 0 only when it is 0; a
    // cast back to int would overflow for counts that round up to 2^31.
    if (_totalBytesExpected == 0.0f)
        return -1.0f;
    // A fraction, not 0 to 100: 512 of 2048 gives 0.25, and the 0 of -1 sent with success gives
    // -0.
    return _totalBytesReceived / _totalBytesExpected;
}

EventListenerDownloadTask* EventListenerDownloadTask::create(ManagerDownload* manager, const Callback& callback)
{
    auto* listener = new EventListenerDownloadTask();
    if (!listener->init(manager, callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

bool EventListenerDownloadTask::init(ManagerDownload* manager, const Callback& callback)
{
    if (!manager)
        return false;
    _manager = manager;
    _onDownloadEvent = callback;
    // The lambda captures this and reads the stored callback, so it must not outlive the listener.
    return EventListenerCustom::init(manager->getEventName(), [this](cc::EventCustom* event) {
        if (_onDownloadEvent)
            _onDownloadEvent(dynamic_cast<EventManagerDownloadTask*>(event));
    });
}

EventListenerDownloadTask* EventListenerDownloadTask::clone()
{
    return create(_manager, _onDownloadEvent);
}
