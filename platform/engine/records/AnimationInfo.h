// A named frame range of a studio timeline, with the callable its end runs.
#pragma once

#include <functional>
#include <string>

namespace ccs {
namespace timeline {

struct AnimationInfo {
    std::string name;
    int startIndex = 0;
    int endIndex = 0;
    // Called when a play of the clip reaches its end index.
    std::function<void()> clipEndCallBack;

    AnimationInfo() = default;
    AnimationInfo(const std::string& aName, int start, int end) : name(aName), startIndex(start), endIndex(end) {}
};

} // namespace timeline
} // namespace ccs
