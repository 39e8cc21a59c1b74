// Render state: the base of materials, techniques and passes; a texture, a
// parent state and a block of GL states. Real: the texture, the parent chain
// and its topmost lookup, the name. Simplified: the state block holds its
// flags and its named states (blend, depthTest and the like, as written in
// material files) but binding it sets no GL state.
#pragma once

#include <map>
#include <string>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "renderer/Texture2D.h"

namespace cc {

class Pass;

class RenderState : public Ref {
public:
    class StateBlock : public Ref {
    public:
        static StateBlock* create();
        bool isDirty() const { return _dirty; }
        void setDirty(bool dirty) { _dirty = dirty; }
        void setState(const std::string& key, const std::string& value)
        {
            _states[key] = value;
            _dirty = true;
        }
        // The empty text for a state never set.
        std::string getState(const std::string& key) const
        {
            auto it = _states.find(key);
            return it == _states.end() ? std::string() : it->second;
        }
        const std::map<std::string, std::string>& getStates() const { return _states; }

    private:
        bool _dirty = false;
        std::map<std::string, std::string> _states;
    };

    // Creates the shared default state block once.
    static void initialize();
    static StateBlock* getDefaultStateBlock();

    RenderState();
    ~RenderState() override;

    virtual void setTexture(Texture2D* texture) { _texture = texture; }
    Texture2D* getTexture() const { return _texture; }
    // A parent that lists this state (a material its techniques, a technique
    // its passes) holds it and clears the link when it goes; any other parent
    // is retained until the link changes or this state goes. A parent whose
    // chain of parents comes back to this state is refused (logged).
    void setParent(RenderState* parent);
    RenderState* getParent() const { return _parent; }
    // Walking up from this state: the first whose parent is `below` or none;
    // null when this state is `below`.
    RenderState* getTopmost(RenderState* below);
    void bind(Pass* pass);
    int getBindCount() const { return _bindCount; }
    StateBlock* getStateBlock() const { return _state; }
    std::string getName() const { return _name; }

protected:
    // Takes the other state's texture, name and named states (for clones).
    void copyStateFrom(const RenderState& other);
    // True when this state lists the child (as a technique or a pass).
    virtual bool listsChild(const RenderState* /*child*/) const { return false; }
    // Called by a parent that goes: clears the links of the children it listed.
    template <class T>
    void forgetChildren(const Vector<T*>& children)
    {
        for (T* child : children)
            if (child->_parent == this)
                child->_parent = nullptr;
    }

    RefPtr<Texture2D> _texture;
    RenderState* _parent = nullptr;
    bool _parentHeld = false; // _parent does not list this state: retained
    RefPtr<StateBlock> _state;
    std::string _name;
    int _bindCount = 0;
};

} // namespace cc
