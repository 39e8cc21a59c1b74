// Stand-in types of the engine: The device: screen, vibration and sensors.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

namespace cc {

class Device {};

} // namespace cc
