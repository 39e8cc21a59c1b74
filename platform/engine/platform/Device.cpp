/*
 * Keeps device settings in process-wide atomics, so threads may set and read them without a lock.
 * Each value stands alone, and no call has to come before another.
 */
#include "platform/Device.h"

#include <atomic>

namespace cc {

namespace {

std::atomic<bool> s_accelerometerEnabled{false};
std::atomic<float> s_accelerometerInterval{1.0f / 60.0f};
std::atomic<bool> s_keepScreenOn{false};
std::atomic<float> s_lastVibration{0.0f};

} // namespace

int Device::getDPI() { return 96; }

void Device::setAccelerometerEnabled(bool isEnabled) { s_accelerometerEnabled = isEnabled; }

void Device::setAccelerometerInterval(float interval)
{
    // Zero, negative and NaN intervals fail this test and leave the previous one in force.
    if (interval > 0.0f)
        s_accelerometerInterval = interval;
}

void Device::setKeepScreenOn(bool keepScreenOn) { s_keepScreenOn = keepScreenOn; }

// NaN fails the comparison too and is stored as 0.
void Device::vibrate(float duration) { s_lastVibration = duration > 0.0f ? duration : 0.0f; }

bool Device::isAccelerometerEnabled() { return s_accelerometerEnabled; }

float Device::getAccelerometerInterval() { return s_accelerometerInterval; }

bool Device::isKeepScreenOn() { return s_keepScreenOn; }

float Device::getLastVibration() { return s_lastVibration; }

} // namespace cc
