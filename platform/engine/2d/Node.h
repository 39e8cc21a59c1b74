// The scene-graph node. Real: children ordered by local z order and order of
// arrival, tags and names, running state with enter/exit callbacks and script
// events, scheduling through the scheduler, components, event-listener
// pausing, colour and opacity cascading, and the 2D transform (position,
// anchor, rotation clockwise in degrees and about x and y, scale, skew) as
// Mat4 math. Drawing visits the tree in z order; the node itself draws
// nothing (the classes that show something queue their GL draws on the
// renderer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Field.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/Math.h"

namespace cc {

class Action;
class ActionManager;
class Component;
class GLProgram;
class GLProgramState;
class PhysicsBody;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;
class Touch;

class Node : public Ref {
public:
    static const int INVALID_TAG = -1;
    enum { FLAGS_TRANSFORM_DIRTY = 1 << 0, FLAGS_CONTENT_SIZE_DIRTY = 1 << 1, FLAGS_RENDER_AS_3D = 1 << 3 };

    static Node* create();
    // Number of nodes that are running (entered and not exited).
    static int getAttachedNodeCount();

    Node();
    ~Node() override;
    virtual bool init();
    virtual std::string getDescription() const;

    // Tree ------------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls back each child whose name matches (a regular expression; a
    // leading "//" searches the whole subtree) until the callback returns true.
    virtual void enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    // A parent that lists the node among its children holds it. One that does
    // not (a link a script makes) is retained by the node until the link
    // changes or the node goes; a parent is never retained twice.
    virtual void setParent(Node* parent);
    virtual Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    // Stable order: local z order, then order of arrival.
    virtual void sortAllChildren();
    Scene* getScene() const;
    // True when the node lists child among its children (its own lists: a
    // protected node's protected children count too).
    virtual bool listsChild(const Node* child) const;
    // True when the node lists a child in any list of its own.
    virtual bool listsAnyChild() const { return !_children.empty(); }
    // True when other nodes hang on this one: it lists a child, holds a
    // node or is held (a node whose parent does not list it holds that
    // parent). False for a node made fresh: no walk up from another node
    // reaches it, so the loop checks end at once for it, however deep its
    // new parent lies.
    bool hasNodesHanging() const;
    // Holdings outside the child lists: a node that draws, visits or keeps
    // another through a slot or list of its own (a toggle's sub-items, a
    // grid's target, cells queued for reuse) notes each such node here while
    // it keeps it, and the held node knows its holders. The loop checks walk
    // up from the new holder through parents and holders (holdsNode in
    // NodeAncestry.h): an add costs the holders above the new parent, never
    // the size of what is added. Holdings are counted (a node kept in two
    // slots is let go twice); either side going drops its links. Costs a hash
    // entry on each side per node held.
    // Refused (false, nothing noted) for null, this node, or a node that
    // holds this one: the two would keep each other.
    bool holdNode(Node* node);
    // One holding of node ends (none noted: nothing happens).
    void letGoNode(Node* node);
    // Replaces every holding of this node with one of each listed node,
    // without the loop check (for a holder that recounts what it keeps).
    void holdOnly(const std::vector<Node*>& nodes);
    // The nodes this one holds outside its child lists, each once.
    std::vector<Node*> getHeldNodes() const;
    // Adds to out the nodes that hold this one: the parent that lists it and
    // every holder.
    void appendHolders(std::vector<const Node*>& out) const;
    // Points a field of another object at the node without holding it: the
    // node clears the field when it goes. The field's object links it to null
    // before it goes itself.
    static void linkWeak(Node*& field, Node* node);

    CC_VIRTUAL_FIELD(int, _tag, Tag, INVALID_TAG)
    CC_VIRTUAL_FIELD_REF(std::string, _name, Name, {})
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual void* getUserData() { return _userData; }
    // Retained.
    virtual void setUserObject(Ref* userObject) { _userObject = userObject; }
    virtual Ref* getUserObject() { return _userObject; }

    // Order -----------------------------------------------------------------
    virtual void setLocalZOrder(int localZOrder);
    void _setLocalZOrder(int z);
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual float getGlobalZOrder() const { return _globalZOrder; }
    virtual void setGlobalZOrder(float globalZOrder);
    void updateOrderOfArrival();
    unsigned int getOrderOfArrival() const { return _orderOfArrival; }

    // Geometry --------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    virtual void setPosition(float x, float y);
    virtual const Vec2& getPosition() const { return _position; }
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPositionZ(float z);
    virtual float getPositionZ() const { return _positionZ; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    // Position as a fraction of the parent's content size.
    virtual void setPositionNormalized(const Vec2& position);
    virtual const Vec2& getPositionNormalized() const { return _normalizedPosition; }
    void setNormalizedPosition(const Vec2& position) { setPositionNormalized(position); }
    const Vec2& getNormalizedPosition() const { return _normalizedPosition; }

    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual float getScale() const { return _scaleX; }
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }

    // Degrees, clockwise.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotationSkewX(float rotationX);
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual void setRotationSkewY(float rotationY);
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }

    // Degrees.
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    // Normalised: (0, 0) bottom left, (1, 1) top right of the content.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual Rect getBoundingBox() const;

    CC_VIRTUAL_FLAG(_visible, Visible, true)

    // Transforms ------------------------------------------------------------
    virtual const Mat4& getNodeToParentTransform() const;
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;
    // A point of this node's space in its parent's space.
    Vec2 transformPoint(Vec2 point) const;

    // Drawing ---------------------------------------------------------------
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void updateTransform();
    // The transform of the last visit.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // Running state ---------------------------------------------------------
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void cleanup();
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    const std::function<void()>& getOnEnterCallback() const { return _onEnterCallback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    const std::function<void()>& getOnExitCallback() const { return _onExitCallback; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback)
    {
        _onEnterTransitionDidFinishCallback = callback;
    }
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const
    {
        return _onEnterTransitionDidFinishCallback;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback)
    {
        _onExitTransitionDidStartCallback = callback;
    }
    const std::function<void()>& getonExitTransitionDidStartCallback() const
    {
        return _onExitTransitionDidStartCallback;
    }

    // Scheduling ------------------------------------------------------------
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    bool isScheduled(const std::string& key) const;
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    // Each frame sends a schedule script event with the handler.
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    // Pauses or resumes the node's schedules and event listeners.
    virtual void resume();
    virtual void pause();
    virtual void update(float delta);

    // Components ------------------------------------------------------------
    // Actions, run by the action manager.
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopActionsByFlags(unsigned int flags);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;
    ssize_t getNumberOfRunningActionsByTag(int tag) const;

    // Shader program and its state (sprites, layers, labels and draw nodes
    // draw with them when set) and the physics body.
    virtual GLProgram* getGLProgram() const { return _glProgram; }
    virtual void setGLProgram(GLProgram* program);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    virtual void setGLProgramState(GLProgramState* state);
    PhysicsBody* getPhysicsBody() const { return _physicsBody; }
    // Defined with the physics: the scene graph runs the body as a component.
    void setPhysicsBody(PhysicsBody* body);

    Component* getComponent(const std::string& name);
    // Refused for null, for a component that has an owner, and for a name in use.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // Colour and opacity ----------------------------------------------------
    virtual GLubyte getOpacity() const { return _realOpacity; }
    virtual GLubyte getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    CC_VIRTUAL_FLAG(_opacityModifyRGB, OpacityModifyRGB, false)

    virtual unsigned short getCameraMask() const { return _cameraMask; }
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);

protected:
    // Tells the event dispatcher that the node's place in the draw order
    // changed (with the places of the nodes below it, or its global z alone).
    void drawOrderChanged(bool withDescendants);
    void insertChild(Node* child, int z);
    void detachChild(Node* child, bool doCleanup);
    // The child's index in _children, or -1: its own note when that still
    // holds, else a search.
    ssize_t childIndex(const Node* child) const;
    // The index the child's note gives when it names the child, else -1.
    ssize_t notedIndex(const Node* child) const;
    // Notes each child's place as its index, forgetting removed places.
    void numberChildren();
    // Takes the child at index out of _children, its note read from place
    // (-1: not known): the later children keep their notes, which the
    // removed places correct, so a removal costs the same at any index.
    void eraseChildAt(ssize_t index, ssize_t place);
    void markTransformDirty()
    {
        _transformDirty = true;
        _inverseDirty = true;
        _transformUpdated = true;
    }
    void updateNormalizedPosition();
    // Clears the node binding of the program state when it names this node.
    void unbindProgramState();
    GLubyte parentDisplayedOpacity() const;
    Color3B parentDisplayedColor() const;

    // A walk over a list of children for drawing, without a copy: the first
    // change to the list while it is walked (a child added, removed or
    // sorted by a draw) keeps the list as it was, with its references, and
    // the walk goes on over that until it ends.
    class ChildrenWalk {
    public:
        explicit ChildrenWalk(const Vector<Node*>& children);
        ~ChildrenWalk();
        ChildrenWalk(const ChildrenWalk&) = delete;
        ChildrenWalk& operator=(const ChildrenWalk&) = delete;
        // The child at the index of the list as the walk found it; null past
        // its end.
        Node* at(size_t index) const { return _data->at(static_cast<ssize_t>(index)); }
        // Called before a list of children changes.
        static void willChange(const Vector<Node*>& children);

    private:
        // The walks under way, innermost last.
        static std::vector<ChildrenWalk*>& walks();

        const Vector<Node*>* _list;
        std::unique_ptr<Vector<Node*>> _kept;
        const Vector<Node*>* _data;
    };
    // Asks for the cache lines that the node's visit reads, ahead of it.
    static void prefetchVisit(const Node* node)
    {
        constexpr ptrdiff_t kLine = 64;
        const char* line = reinterpret_cast<const char*>(node);
        const char* end = reinterpret_cast<const char*>(&node->_modelViewTransform + 1);
        for (; line < end; line += kLine)
            __builtin_prefetch(line);
    }

    // What a visit reads and writes, side by side (after the tag, name and
    // visible flag), so that a walk touches few cache lines of each node and
    // asks for them ahead (prefetchVisit).
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _transformUpdated = true;
    bool _contentSizeDirty = true;
    bool _usingNormalizedPosition = false;
    bool _reorderChildDirty = false;
    GLubyte _displayedOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    unsigned short _cameraMask = 1;
    int _localZOrder = 0;
    float _globalZOrder = 0;
    Vec2 _position; // what setPosition writes, beside the flags it sets
    float _positionZ = 0;
    Vector<Node*> _children;
    RefPtr<GLProgram> _glProgram;
    RefPtr<GLProgramState> _glProgramState;
    mutable Mat4 _transform;
    Mat4 _modelViewTransform;

    Node* _parent = nullptr;
    bool _parentHeld = false; // _parent does not list the node: retained
    // Points the parent link, retaining a parent that does not list the node
    // (held: noted as a holding of the node).
    void linkParent(Node* parent, bool held);
    // Holdings outside the child lists, both ways; made on first use.
    struct Holdings;
    std::unique_ptr<Holdings> _holdings;
    Holdings& holdings();
    void addHolding(Node* node);
    void dropHolding(Node* node);
    friend bool holdsNode(const Node* holder, const Node* node);
    // The node's place in its parent's list as the list last numbered it:
    // its index is that less the places gone from the front and the places
    // removed before it since (RemovedPlaces); a hint, checked before use,
    // since getChildren() hands the list out.
    ssize_t _indexInParent = -1;
    // Places handed out since the children were last numbered, and the
    // first of them taken out one by one from the front.
    ssize_t _placesNumbered = 0;
    ssize_t _placesGone = 0;
    struct RemovedPlaces;
    std::unique_ptr<RemovedPlaces> _removedPlaces;
    std::vector<Node**> _weakFields; // set through linkWeak
    void* _userData = nullptr;
    RefPtr<Ref> _userObject;
    RefPtr<ActionManager> _actionManager;
    PhysicsBody* _physicsBody = nullptr; // held as _physicsComponent
    RefPtr<Component> _physicsComponent;

    unsigned int _orderOfArrival = 0;

    Vec2 _normalizedPosition;
    float _scaleX = 1;
    float _scaleY = 1;
    float _scaleZ = 1;
    float _rotationX = 0;
    float _rotationY = 0;
    float _rotationZ_X = 0;
    float _rotationZ_Y = 0;
    Quaternion _rotationQuat;
    float _skewX = 0;
    float _skewY = 0;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    bool _ignoreAnchorPointForPosition = false;
    Size _contentSize;

    mutable Mat4 _inverse;
    Mat4 _additionalTransform;
    bool _useAdditionalTransform = false;

    bool _running = false;
    bool _isTransitionFinished = false;
    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

    RefPtr<Scheduler> _scheduler;
    RefPtr<EventDispatcher> _eventDispatcher;
    int _updateScriptHandler = 0;

    Vector<Component*> _components;

    GLubyte _realOpacity = 255;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
};

} // namespace cc
