// The engine's renderer, for the bindings that name it.
#pragma once

#include "renderer/Renderer.h"
