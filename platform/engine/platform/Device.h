// The device: screen density, accelerometer, keep-screen-on and vibration.
// A desktop without sensors: the settings are stored (and readable from C++),
// the accelerometer never reports, nothing vibrates.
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
