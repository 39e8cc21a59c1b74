// The Bullet classes that bindings hand out as they are (the shape, body
// and constraint behind an engine object), named inside namespace cc too.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace cc {

using btCollisionShape = ::btCollisionShape;
using btRigidBody = ::btRigidBody;
using btTypedConstraint = ::btTypedConstraint;

} // namespace cc
