// User defaults: settings kept in a file. So far the process-wide instance
// only; the settings are added with their bindings.
#pragma once

namespace cc {

class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

private:
    UserDefault() = default;
    ~UserDefault() = default;
};

} // namespace cc
