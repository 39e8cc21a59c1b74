// A named frame range of a studio timeline.
#pragma once

#include <string>

namespace ccs {
namespace timeline {

struct AnimationInfo {
    std::string name;
    int startIndex = 0;
    int endIndex = 0;

    AnimationInfo() = default;
    AnimationInfo(const std::string& aName, int start, int end) : name(aName), startIndex(start), endIndex(end) {}
};

} // namespace timeline
} // namespace ccs
