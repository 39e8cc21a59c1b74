#include "renderer/Material.h"

namespace cc {

Technique* Technique::create(Material* parent)
{
    auto* technique = new Technique();
    technique->setParent(parent);
    technique->autorelease();
    return technique;
}

Technique* Technique::createWithGLProgramState(Material* parent, GLProgramState* state)
{
    Technique* technique = create(parent);
    technique->addPass(Pass::createWithGLProgramState(technique, state));
    return technique;
}

Pass* Technique::getPassByIndex(ssize_t index) const
{
    return index >= 0 && index < _passes.size() ? _passes.at(index) : nullptr;
}

void Technique::addPass(Pass* pass)
{
    if (!pass)
        return;
    pass->setParent(this);
    _passes.pushBack(pass);
}

Technique* Technique::clone() const
{
    auto* copy = new Technique();
    copy->copyStateFrom(*this);
    for (Pass* pass : _passes)
        copy->addPass(pass->clone());
    copy->autorelease();
    return copy;
}

} // namespace cc
