// The armature classes of the studio and their data, as module ccs
// registers them.
#pragma once

#include "studio/Armature.h"
#include "studio/ArmatureData.h"
#include "studio/ArmatureDataManager.h"
