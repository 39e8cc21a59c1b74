// The conversions between Lua values and engine types that every binding
// includes: scalars, records, arrays, values, the deprecated containers and
// the object templates.
#pragma once

#include "LuaArrayConversions.h"
#include "LuaDeprecatedConversions.h"
#include "LuaFontConversions.h"
#include "LuaNumberRules.h"
#include "LuaObjectConversions.h"
#include "LuaPhysicsConversions.h"
#include "LuaRecordConversions.h"
#include "LuaScalarConversions.h"
#include "LuaStructConversions.h"
#include "LuaValueConversions.h"
