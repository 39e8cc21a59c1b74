// The device: screen density, accelerometer, keep-screen-on and vibration.
// A desktop: the accelerometer is a switch and an interval (readings come from
// the GL view, GLView::handleAcceleration, and reach the dispatcher only while
// it is switched on); the other settings are stored and readable from C++,
// nothing vibrates.
#pragma once

namespace cc {

class Device {
public:
    // Dots per inch of the screen (the desktop's 96).
    static int getDPI();
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);
    static void setKeepScreenOn(bool keepScreenOn);
    // Seconds; negative durations are treated as zero.
    static void vibrate(float duration);

    static bool isAccelerometerEnabled();
    static float getAccelerometerInterval();
    static bool isKeepScreenOn();
    static float getLastVibration();

    Device() = delete;
};

} // namespace cc
