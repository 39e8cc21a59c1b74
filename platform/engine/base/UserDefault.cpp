#include "base/UserDefault.h"

namespace cc {

namespace {

UserDefault* s_userDefault = nullptr;

} // namespace

UserDefault* UserDefault::getInstance()
{
    if (!s_userDefault)
        s_userDefault = new UserDefault();
    return s_userDefault;
}

void UserDefault::destroyInstance()
{
    delete s_userDefault;
    s_userDefault = nullptr;
}

} // namespace cc
