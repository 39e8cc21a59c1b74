// Stored properties in one line: the member with its initial value, its
// getter and its setter.
//
//     CC_FIELD(float, _duration, Duration, 0.0f)
//
// declares the protected member `float _duration = 0.0f;` and the public
// `float getDuration() const` and `void setDuration(float)`. Variants:
// _REF passes and returns a const reference, CC_FLAG names the getter
// isName (bool), CC_VIRTUAL_ makes both accessors virtual. A macro leaves
// the class in a public section, so it goes among the public members.
#pragma once

#define CC_FIELD_WITH(virtualness, Type, Passed, member, getter, setter, init)                                   \
protected:                                                                                                       \
    Type member = init;                                                                                          \
                                                                                                                 \
public:                                                                                                          \
    virtualness Passed getter() const { return member; }                                                         \
    virtualness void setter(Passed value) { member = value; }

#define CC_FIELD(Type, member, Name, init) CC_FIELD_WITH(, Type, Type, member, get##Name, set##Name, init)
#define CC_FIELD_REF(Type, member, Name, init)                                                                   \
    CC_FIELD_WITH(, Type, const Type&, member, get##Name, set##Name, init)
#define CC_FLAG(member, Name, init) CC_FIELD_WITH(, bool, bool, member, is##Name, set##Name, init)

#define CC_VIRTUAL_FIELD(Type, member, Name, init)                                                               \
    CC_FIELD_WITH(virtual, Type, Type, member, get##Name, set##Name, init)
#define CC_VIRTUAL_FIELD_REF(Type, member, Name, init)                                                           \
    CC_FIELD_WITH(virtual, Type, const Type&, member, get##Name, set##Name, init)
#define CC_VIRTUAL_FLAG(member, Name, init) CC_FIELD_WITH(virtual, bool, bool, member, is##Name, set##Name, init)
