/*
 * Creates techniques for a material and keeps their passes. The creators and clone return
 * autoreleased objects, and addPass both lists a pass and makes this technique its parent, so
 * clone sends its copied passes through it.
 */
#include "renderer/Material.h"

#include <algorithm>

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

Technique::~Technique() { forgetChildren(_passes); }

bool Technique::listsChild(const RenderState* child) const
{
    // From the back: a pass being added was appended last.
    return std::find(_passes.rbegin(), _passes.rend(), child) != _passes.rend();
}

Pass* Technique::getPassByIndex(ssize_t index) const
{
    return index >= 0 && index < _passes.size() ? _passes.at(index) : nullptr;
}

void Technique::addPass(Pass* pass)
{
    // A null pass is ignored, so the list holds no null entries from here.
    if (!pass)
        return;
    // Listing comes first so that listsChild already answers true for the pass when setParent
    // runs.
    _passes.pushBack(pass);
    pass->setParent(this); // listed: no longer retained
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
