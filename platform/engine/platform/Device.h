// The device: screen, vibration and sensors. The accelerometer is a switch
// and an interval; readings come from the GL view (GLView::handleAcceleration)
// and reach the dispatcher only while it is switched on.
#pragma once

namespace cc {

class Device {
public:
    static void setAccelerometerEnabled(bool isEnabled);
    static bool isAccelerometerEnabled();
    // Seconds between readings.
    static void setAccelerometerInterval(float interval);
    static float getAccelerometerInterval();
};

} // namespace cc
