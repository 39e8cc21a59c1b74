// The text interface shared by the label nodes: what a label item reads and
// writes without knowing which kind of label it holds.
#pragma once

#include <string>

namespace cc {

class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& text) = 0;
    virtual const std::string& getString() const = 0;
};

// The blend-function interface of the older label nodes.
struct BlendFunc;
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace cc
