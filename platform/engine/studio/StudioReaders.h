// The studio's two readers: the GUI file reader and the scene reader.
// Declared here as types so that module ccs can register them; their
// behaviour follows.
#pragma once

#include "base/Ref.h"

namespace ccs {

class GUIReader : public cc::Ref {};

class SceneReader {
public:
    virtual ~SceneReader() = default;
};

} // namespace ccs
