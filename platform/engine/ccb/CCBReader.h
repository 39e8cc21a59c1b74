// Reading a builder document (docs/builder-files.md): the scene format of
// the studio loader with owner variables, sequences and an auto-play
// sequence. The reader builds the node tree, gives the tree's root an
// animation manager (its user object) holding the sequences, files owner
// and document outlets and callbacks by name, and starts the auto-play
// sequence.
#pragma once

#include <string>

#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "extension/Control.h"
#include "math/Geometry.h"
#include "ccb/CCBAnimationManager.h"

namespace cc {
class Node;
}

namespace ccb {

// The engine's shared library of node loaders; the stand-in builds the
// node types of the scene format and keeps no loaders of its own.
class NodeLoaderLibrary : public cc::Ref {
public:
    static NodeLoaderLibrary* getInstance();
    static NodeLoaderLibrary* newDefaultNodeLoaderLibrary();
};

// Told of every owner variable the document names on the owner.
class CCBMemberVariableAssigner {
public:
    virtual ~CCBMemberVariableAssigner() = default;
    // True when the owner took the node.
    virtual bool onAssignCCBMemberVariable(cc::Ref* target, const char* memberVariableName, cc::Node* node) = 0;
};

// Asked for the owner's callbacks by name; the stand-in files names only.
class CCBSelectorResolver {
public:
    virtual ~CCBSelectorResolver() = default;
};

// Told when the whole graph is loaded.
class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void onNodeLoaded(cc::Node* node) = 0;
};

class CCBReader : public cc::Ref {
public:
    CCBReader(NodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner = nullptr,
              CCBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    // Shares the other reader's library, assigner, resolver, listener and
    // root path; a null reader gives a reader on no library.
    explicit CCBReader(CCBReader* reader);
    CCBReader();
    ~CCBReader() override;

    static void setResolutionScale(float scale) { resolutionScale() = scale; }
    static float getResolutionScale() { return resolutionScale(); }

    void setCCBRootPath(const char* path) { _rootPath = path ? path : ""; }
    const std::string& getCCBRootPath() const { return _rootPath; }

    // The root of the document's tree, autoreleased, or null with one logged
    // line "builder file <name>: <reason>". The file name is taken relative
    // to the root path. The parent size sizes the root container (the
    // visible size without one).
    cc::Node* readNodeGraphFromFile(const char* fileName);
    cc::Node* readNodeGraphFromFile(const char* fileName, cc::Ref* owner);
    cc::Node* readNodeGraphFromFile(const char* fileName, cc::Ref* owner, const cc::Size& parentSize);

    CCBAnimationManager* getAnimationManager() const { return _animationManager; }
    void setAnimationManager(CCBAnimationManager* manager);
    // The managers of every document loaded by this reader, with their roots.
    cc::Vector<CCBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagers; }
    cc::Vector<cc::Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }

    void addOwnerOutletName(std::string name);
    void addOwnerOutletNode(cc::Node* node);
    void addOwnerCallbackName(const std::string& name);
    void addOwnerCallbackNode(cc::Node* node);
    void addOwnerCallbackControlEvents(cc::extension::Control::EventType eventType);
    void addDocumentCallbackControlEvents(cc::extension::Control::EventType eventType);
    cc::ValueVector getOwnerOutletNames() const { return _ownerOutletNames; }
    cc::Vector<cc::Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
    cc::ValueVector getOwnerCallbackNames() const { return _ownerCallbackNames; }
    cc::Vector<cc::Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    cc::ValueVector& getOwnerCallbackControlEvents() { return _ownerCallbackControlEvents; }

    // Keyframes come with the document; these report whether the sequence
    // is there to take them.
    bool readCallbackKeyframesForSeq(CCBSequence* sequence) { return sequence != nullptr; }
    bool readSoundKeyframesForSeq(CCBSequence* sequence) { return sequence != nullptr; }
    // A string of a binary stream; documents are JSON text, so there is no
    // stream to read and the result is empty.
    std::string readUTF8() { return {}; }

    cc::Ref* getOwner() const { return _owner; }

private:
    static float& resolutionScale();

    NodeLoaderLibrary* _library = nullptr;
    CCBMemberVariableAssigner* _assigner = nullptr;
    CCBSelectorResolver* _resolver = nullptr;
    NodeLoaderListener* _listener = nullptr;
    std::string _rootPath;
    cc::Ref* _owner = nullptr;
    CCBAnimationManager* _animationManager = nullptr;
    cc::Vector<CCBAnimationManager*> _animationManagers;
    cc::Vector<cc::Node*> _nodesWithAnimationManagers;
    cc::ValueVector _ownerOutletNames;
    cc::Vector<cc::Node*> _ownerOutletNodes;
    cc::ValueVector _ownerCallbackNames;
    cc::Vector<cc::Node*> _ownerCallbackNodes;
    cc::ValueVector _ownerCallbackControlEvents;
};

} // namespace ccb
