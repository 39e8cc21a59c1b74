#include "platform/Device.h"

namespace cc {

namespace {

bool s_accelerometerEnabled = false;
float s_accelerometerInterval = 1.0f / 60;

} // namespace

void Device::setAccelerometerEnabled(bool isEnabled) { s_accelerometerEnabled = isEnabled; }

bool Device::isAccelerometerEnabled() { return s_accelerometerEnabled; }

void Device::setAccelerometerInterval(float interval) { s_accelerometerInterval = interval; }

float Device::getAccelerometerInterval() { return s_accelerometerInterval; }

} // namespace cc
