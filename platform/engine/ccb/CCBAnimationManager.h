// Plays the sequences of a loaded builder document on its root node: a
// sequence runs as an action of the root, so it advances with the frames of
// the main loop; its callback keyframes fire at their times (the call-func
// action set for that callback name, if any), and when it completes it is
// the last completed sequence and its chained sequence starts. Also keeps
// the document's outlets and callbacks by name for the reader.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "extension/Control.h"
#include "math/Geometry.h"
#include "ccb/CCBSequence.h"

namespace cc {
class Node;
class Sequence;
class CallFunc;
} // namespace cc

namespace ccb {

// The document's outlet or callback nodes, in file order. Each is held,
// except the root: the root holds its manager as its user object, and
// holding it back would keep both alive for ever. The root is read from the
// manager's weak link, so a root that went is left out.
class DocumentNodes {
public:
    DocumentNodes() = default;
    DocumentNodes(const DocumentNodes&) = delete;
    DocumentNodes& operator=(const DocumentNodes&) = delete;
    ~DocumentNodes();
    void add(cc::Node* node, const cc::Node* root);
    cc::Vector<cc::Node*> all(cc::Node* root) const;

private:
    struct Entry {
        cc::Node* node; // null: the root
        bool held;
    };
    std::vector<Entry> _entries;
};

class CCBAnimationManager : public cc::Ref {
public:
    // The tag of the action that plays a sequence on the root node.
    static constexpr int kSequenceActionTag = 0x43cb;

    CCBAnimationManager();
    ~CCBAnimationManager() override;
    bool init();

    cc::Vector<CCBSequence*>& getSequences() { return _sequences; }
    void setSequences(const cc::Vector<CCBSequence*>& sequences) { _sequences = sequences; }
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int sequenceId) { _autoPlaySequenceId = sequenceId; }
    cc::Node* getRootNode() const { return _rootNode; }
    // Not retained (the root holds the manager as its user object): the node
    // clears the link when it goes.
    void setRootNode(cc::Node* node);

    void addDocumentCallbackNode(cc::Node* node);
    void addDocumentCallbackName(std::string name);
    void addDocumentCallbackControlEvents(cc::extension::Control::EventType eventType);
    void addDocumentOutletNode(cc::Node* node);
    void addDocumentOutletName(std::string name);
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    std::string getDocumentControllerName() const { return _documentControllerName; }
    cc::ValueVector& getDocumentCallbackNames() { return _documentCallbackNames; }
    cc::Vector<cc::Node*> getDocumentCallbackNodes() const { return _documentCallbackNodes.all(_rootNode); }
    cc::ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
    cc::ValueVector& getDocumentOutletNames() { return _documentOutletNames; }
    cc::Vector<cc::Node*> getDocumentOutletNodes() const { return _documentOutletNodes.all(_rootNode); }
    // The names of every callback keyframe of every sequence, in sequence
    // order and time order.
    cc::ValueVector getKeyframeCallbacks();

    const cc::Size& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const cc::Size& size) { _rootContainerSize = size; }
    // The node's container size: the root container size for the root (or a
    // null node), else the node's parent content size.
    const cc::Size& getContainerSize(cc::Node* node);

    // Base values and objects the reader records per node and property.
    void setBaseValue(const cc::Value& value, cc::Node* node, const std::string& propertyName);
    void setObject(cc::Ref* object, cc::Node* node, const std::string& propertyName);
    // Moves the base values and objects recorded for one node to another.
    void moveAnimationsFromNode(cc::Node* fromNode, cc::Node* toNode);

    // -1 when no sequence has that name; the sequence's duration, else 0.
    int getSequenceId(const char* sequenceName);
    float getSequenceDuration(const char* sequenceName);

    // Stops what the root plays and runs the sequence; an unknown sequence
    // or a missing root does nothing. The tween duration is accepted for
    // compatibility: the stand-in has no property keyframes to tween into.
    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration);
    void runAnimationsForSequenceNamed(const char* name);
    // The playing sequence's name; null when none plays.
    const char* getRunningSequenceName() const;
    const std::string& getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }

    // The action that plays a channel: delays and one call per keyframe;
    // null for a null channel.
    cc::Sequence* actionForCallbackChannel(CCBSequenceProperty* channel);
    cc::Sequence* actionForSoundChannel(CCBSequenceProperty* channel);
    // The call-func action run at the keyframes of that callback name.
    void setCallFunc(cc::CallFunc* callFunc, const std::string& callbackName);

    // Logs the manager's sequences.
    void debug();

private:
    CCBSequence* sequenceById(int sequenceId) const;
    void fireCallback(const std::string& name);
    void sequenceCompleted(int sequenceId);

    cc::Vector<CCBSequence*> _sequences;
    int _autoPlaySequenceId = -1;
    cc::Node* _rootNode = nullptr; // weak: the root holds the manager as its user object
    cc::Size _rootContainerSize;
    cc::Size _containerSize;
    CCBSequence* _runningSequence = nullptr;
    std::string _lastCompletedSequenceName;
    // Sequences started by chaining in frame _chainFrame (at most once each).
    unsigned int _chainFrame = 0;
    std::set<int> _chainedThisFrame;
    std::string _documentControllerName;
    cc::ValueVector _documentCallbackNames;
    DocumentNodes _documentCallbackNodes;
    cc::ValueVector _documentCallbackControlEvents;
    cc::ValueVector _documentOutletNames;
    DocumentNodes _documentOutletNodes;
    std::map<std::string, cc::RefPtr<cc::CallFunc>> _callFuncs;
    std::map<cc::Node*, std::map<std::string, cc::Value>> _baseValues;
    std::map<cc::Node*, std::map<std::string, cc::RefPtr<cc::Ref>>> _objects;
};

} // namespace ccb
