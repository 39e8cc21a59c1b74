/*
 * Loads a builder document into a node tree and attaches an animation manager to its root. A load
 * parses the file, builds the tree, fills a fresh manager with the sequences, then walks the JSON
 * and the built nodes side by side to file outlets and callbacks. The manager is handed to the
 * root and to the reader once both readings succeed; a refusal before that logs one line and
 * returns null. The owner is known to the reader only while the annotations are read. Owner
 * entries collect in the reader, document entries in the manager.
 */
#include "ccb/CCBReader.h"

#include "2d/Director.h"
#include "2d/Node.h"
#include "studio/SceneFile.h"
#include "studio/SceneNodes.h"

namespace ccb {

namespace scenefile = ccs::scenefile;

NodeLoaderLibrary* NodeLoaderLibrary::getInstance()
{
    // Created on first use and then kept: readers retain and release it in balance, so the
    // reference from new remains for the life of the program.
    static NodeLoaderLibrary* shared = new NodeLoaderLibrary();
    return shared;
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary()
{
    // The caller gets no reference of its own; a reader built on the library retains it.
    auto* library = new NodeLoaderLibrary();
    library->autorelease();
    return library;
}

float& CCBReader::resolutionScale()
{
    // One value shared by all readers; returning a reference lets the static setter and getter use
    // the same storage.
    static float scale = 1;
    return scale;
}

CCBReader::CCBReader(NodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner, CCBSelectorResolver* resolver,
                     NodeLoaderListener* listener)
    : _library(library), _assigner(assigner), _resolver(resolver), _listener(listener)
{
    // Only the library is reference counted. The assigner, resolver and listener are plain
    // pointers, so they must outlive the reader's use of them.
    if (_library)
        _library->retain();
}

// The delegated arguments are evaluated before the body runs, so each one checks for a null reader
// itself. Loaded managers, nodes and collected owner entries are not carried over.
CCBReader::CCBReader(CCBReader* reader)
    : CCBReader(reader ? reader->_library : nullptr, reader ? reader->_assigner : nullptr,
                reader ? reader->_resolver : nullptr, reader ? reader->_listener : nullptr)
{
    if (reader)
        _rootPath = reader->_rootPath;
}

CCBReader::CCBReader() : CCBReader(NodeLoaderLibrary::getInstance()) {}

CCBReader::~CCBReader()
{
    if (_library)
        _library->release();
    setAnimationManager(nullptr);
}

void CCBReader::setAnimationManager(CCBAnimationManager* manager)
{
    // Retains the new manager before releasing the old one, so that passing the current manager
    // again cannot destroy it in between.
    if (manager)
        manager->retain();
    if (_animationManager)
        _animationManager->release();
    _animationManager = manager;
}

void CCBReader::addOwnerOutletName(std::string name) { _ownerOutletNames.push_back(cc::Value(name)); }
void CCBReader::addOwnerOutletNode(cc::Node* node) { _ownerOutletNodes.pushBack(node); }
void CCBReader::addOwnerCallbackName(const std::string& name) { _ownerCallbackNames.push_back(cc::Value(name)); }
void CCBReader::addOwnerCallbackNode(cc::Node* node) { _ownerCallbackNodes.pushBack(node); }
void CCBReader::addOwnerCallbackControlEvents(cc::extension::Control::EventType eventType)
{
    _ownerCallbackControlEvents.push_back(cc::Value(static_cast<int>(eventType)));
}
// Goes to the manager of the last successful load or the one set by hand. While a document is
// being read its manager is not yet installed here, which is why Annotations writes to its own
// manager directly.
void CCBReader::addDocumentCallbackControlEvents(cc::extension::Control::EventType eventType)
{
    if (_animationManager)
        _animationManager->addDocumentCallbackControlEvents(eventType);
}

namespace {

// The additions of a builder document to one node object, read alongside
// the built tree: owner and document variables, where its callback goes
// and the control events it answers.
class Annotations {
public:
    Annotations(CCBReader* reader, CCBAnimationManager* manager, CCBMemberVariableAssigner* assigner,
                std::string* reason)
        : _reader(reader), _manager(manager), _assigner(assigner), _reason(reason)
    {
    }

    // Handles one node and then recurses into its children; false stops the whole walk with the
    // reason already set.
    bool read(const rapidjson::Value& object, cc::Node* node)
    {
        // These initial values stand for fields the document leaves out: without a callbackTarget,
        // a callback goes to the owner.
        std::string name, ownerVar, documentVar, callbackName, target = "owner";
        int events = 0;
        scenefile::Fields fields(object, "node", _reason);
        if (!fields.text("name", &name) || !fields.text("ownerVar", &ownerVar) ||
            !fields.text("documentVar", &documentVar) || !fields.text("callbackName", &callbackName) ||
            !fields.text("callbackTarget", &target) || !fields.integer("controlEvents", &events))
            return false;
        if (target != "owner" && target != "document") {
            *_reason = "'callbackTarget' of node '" + name + "' is neither owner nor document";
            return false;
        }
        // Without an owner the variable is skipped, not refused. The name and node are added
        // together so that both lists keep matching indexes, whether or not an assigner takes the
        // node.
        if (!ownerVar.empty() && _reader->getOwner()) {
            _reader->addOwnerOutletName(ownerVar);
            _reader->addOwnerOutletNode(node);
            if (_assigner)
                _assigner->onAssignCCBMemberVariable(_reader->getOwner(), ownerVar.c_str(), node);
        }
        if (!documentVar.empty()) {
            _manager->addDocumentOutletName(documentVar);
            _manager->addDocumentOutletNode(node);
        }
        // Name, node and control events are added as a triple, so index i means the same callback
        // in all three lists. An owner callback in a load without an owner is dropped.
        if (!callbackName.empty()) {
            const auto eventType = static_cast<cc::extension::Control::EventType>(events);
            if (target == "owner" && _reader->getOwner()) {
                _reader->addOwnerCallbackName(callbackName);
                _reader->addOwnerCallbackNode(node);
                _reader->addOwnerCallbackControlEvents(eventType);
            } else if (target == "document") {
                _manager->addDocumentCallbackName(callbackName);
                _manager->addDocumentCallbackNode(node);
                _manager->addDocumentCallbackControlEvents(eventType);
            }
        }
        const rapidjson::Value* children = nullptr;
        if (!fields.array("children", &children))
            return false;
        // The tree holds the children in file order right after building.
        if (children && children->Size() == node->getChildren().size())
            for (rapidjson::SizeType i = 0; i < children->Size(); ++i)
                if (!read((*children)[i], node->getChildren().at(static_cast<ssize_t>(i))))
                    return false;
        return true;
    }

private:
    CCBReader* _reader;
    CCBAnimationManager* _manager;
    CCBMemberVariableAssigner* _assigner;
    std::string* _reason;
};

// The "sequences" array: names, ids, durations, chained ids, callback and
// sound keyframes.
bool readSequences(const rapidjson::Value& document, CCBAnimationManager* manager, std::string* reason)
{
    scenefile::Fields top(document, "document", reason);
    const rapidjson::Value* sequences = nullptr;
    int autoPlay = -1;
    if (!top.array("sequences", &sequences) || !top.integer("autoPlaySequenceId", &autoPlay))
        return false;
    // Set before the check for sequences, so the id is recorded even for a document without any.
    manager->setAutoPlaySequenceId(autoPlay);
    if (!sequences)
        return true;
    // Collected locally and given to the manager only after the last entry is accepted, so a bad
    // entry never leaves it with part of the list.
    cc::Vector<CCBSequence*> read;
    for (const auto& entry : sequences->GetArray()) {
        if (!entry.IsObject()) {
            *reason = "a sequence is not an object";
            return false;
        }
        CCBSequence* sequence = CCBSequence::create();
        std::string name;
        // A sequence without an id takes its position: the first gets 0, the third gets 2. A
        // chained id of -1 means nothing follows.
        int id = static_cast<int>(read.size()), chained = -1;
        float duration = 0;
        scenefile::Fields fields(entry, "sequence", reason);
        const rapidjson::Value* channels[2] = {nullptr, nullptr};
        if (!fields.text("name", &name) || !fields.integer("id", &id) || !fields.number("duration", &duration) ||
            !fields.integer("chained", &chained) || !fields.array("callbacks", &channels[0]) ||
            !fields.array("sounds", &channels[1]))
            return false;
        if (duration < 0) {
            *reason = "sequence '" + name + "' has a negative duration";
            return false;
        }
        sequence->setName(name);
        sequence->setSequenceId(id);
        sequence->setDuration(duration);
        sequence->setChainedSequenceId(chained);
        // In the same order as the channels array above: index 0 is callbacks, index 1 is sounds.
        CCBSequenceProperty* targets[2] = {sequence->getCallbackChannel(), sequence->getSoundChannel()};
        for (int c = 0; c < 2; ++c) {
            if (!channels[c])
                continue;
            for (const auto& key : channels[c]->GetArray()) {
                if (!key.IsObject()) {
                    *reason = "a keyframe of sequence '" + name + "' is not an object";
                    return false;
                }
                CCBKeyframe keyframe;
                scenefile::Fields keyFields(key, "keyframe of sequence '" + name + "'", reason);
                if (!keyFields.number("time", &keyframe.time) || !keyFields.text("name", &keyframe.name))
                    return false;
                // Both ends are allowed: with a duration of 2, times 0 and 2 pass while 2.5 is
                // refused. A sequence without a duration has 0 and so accepts keyframes at time 0
                // only.
                if (keyframe.time < 0 || keyframe.time > duration) {
                    *reason = "a keyframe of sequence '" + name + "' lies outside its duration";
                    return false;
                }
                // The file may list keyframes in any order, since the channel sorts them on
                // insertion.
                targets[c]->addKeyframe(keyframe);
            }
        }
        read.pushBack(sequence);
    }
    manager->setSequences(read);
    return true;
}

} // namespace

cc::Node* CCBReader::readNodeGraphFromFile(const char* fileName)
{
    return readNodeGraphFromFile(fileName, nullptr);
}

cc::Node* CCBReader::readNodeGraphFromFile(const char* fileName, cc::Ref* owner)
{
    // Without a given parent size, the root container is as large as the visible area.
    return readNodeGraphFromFile(fileName, owner, cc::Director::getInstance()->getVisibleSize());
}

cc::Node* CCBReader::readNodeGraphFromFile(const char* fileName, cc::Ref* owner, const cc::Size& parentSize)
{
    // Plain concatenation: root path "ui/" and file "menu.json" give "ui/menu.json", so the root
    // path must bring its own separator. A null name is replaced here because the refusal below
    // logs this string.
    const std::string name = _rootPath + (fileName ? fileName : "");
    rapidjson::Document document;
    std::string reason;
    // Captures by reference, so it logs whatever reason holds at the time of the call.
    auto refuse = [&] {
        cc::log("builder file %s: %s", name.c_str(), reason.c_str());
        return nullptr;
    };
    if (!fileName || !*fileName) {
        reason = "no file name";
        return refuse();
    }
    if (!scenefile::readFile(name, document, &reason))
        return refuse();
    std::vector<scenefile::NodeCallback> callbacks;
    cc::Node* root = scenefile::buildNodeTree(document, &callbacks, &reason);
    if (!root)
        return refuse();

    cc::RefPtr<CCBAnimationManager> manager(new CCBAnimationManager());
    // Drops the reference from new and leaves the RefPtr as sole holder, so a refused document
    // frees its manager on return.
    manager->release();
    manager->setRootContainerSize(parentSize);
    // Must precede the annotations, since the manager has to recognise its root among the outlet
    // and callback nodes to avoid holding it.
    manager->setRootNode(root);
    _owner = owner;
    CCBMemberVariableAssigner* assigner = _assigner;
    // An assigner given to the reader wins; otherwise the owner serves as one if it implements the
    // interface.
    if (!assigner && owner)
        assigner = dynamic_cast<CCBMemberVariableAssigner*>(owner);
    Annotations annotations(this, manager, assigner, &reason);
    // Sequences are read first, and if they fail the annotations are not read, so the assigner is
    // not called.
    const bool read = readSequences(document, manager, &reason) && annotations.read(document["node"], root);
    _owner = nullptr;
    if (!read)
        return refuse();
    root->setUserObject(manager);
    setAnimationManager(manager);
    _animationManagers.pushBack(manager);
    _nodesWithAnimationManagers.pushBack(root);
    // Runs after the root and sequences are set, as playing needs both; -1 means no auto-play.
    if (manager->getAutoPlaySequenceId() != -1)
        manager->runAnimationsForSequenceIdTweenDuration(manager->getAutoPlaySequenceId(), 0);
    // Told last, when the root already carries its manager and auto-play has been requested.
    if (_listener)
        _listener->onNodeLoaded(root);
    return root;
}

} // namespace ccb
