// The kit's engine nodes: loading, poses, the animation state's frame update
// and the listeners that receive its events.
#include "SkeletonRenderer.h"

#include <new>

#include "renderer/Renderer.h"

namespace spine {

namespace {

// new, a step that may fail, autorelease: null when the step fails.
template <class T, class Init>
T* made(Init init)
{
    // The nothrow form gives null instead of an exception when memory runs out, so callers have
    // one kind of failure to check.
    T* node = new (std::nothrow) T();
    if (!node)
        return nullptr;
    if (!init(node)) {
        // The node is not in the autorelease pool yet, so it is deleted directly.
        delete node;
        return nullptr;
    }
    // The pool now holds the first reference: a caller that wants to keep the node must retain it
    // or add it to a parent before the pool is drained.
    node->autorelease();
    return node;
}

// The create functions that both nodes share.
template <class T>
T* createEmpty()
{
    return made<T>([](T* node) {
        if (!node->init())
            return false;
        // Called on T, so a SkeletonAnimation gets its own setup, including the frame update, even
        // though there is no data yet.
        node->initialize();
        return true;
    });
}

template <class T>
T* createFromData(SkeletonData* data, bool ownsSkeletonData)
{
    return made<T>([&](T* node) {
        // Null data still passes through initWithData, which copes with it; the result below then
        // makes the step fail and the node is deleted.
        node->initWithData(data, ownsSkeletonData);
        return data != nullptr;
    });
}

// atlas: an Atlas* or the atlas file's name.
template <class T, class AtlasSource>
T* createFromFile(const std::string& skeletonDataFile, const AtlasSource& atlas, float scale)
{
    // The type of atlas picks the initWithJsonFile overload at compile time: a pointer stays with
    // the caller, a file name loads an atlas that the node owns.
    return made<T>([&](T* node) { return node->initWithJsonFile(skeletonDataFile, atlas, scale); });
}

}  // namespace

// SkeletonRenderer --------------------------------------------------------------------

SkeletonRenderer* SkeletonRenderer::create() { return createEmpty<SkeletonRenderer>(); }

// With ownsSkeletonData the node deletes the data when it is cleared or destroyed; without it, the
// caller must keep the data alive as long as the node uses it.
SkeletonRenderer* SkeletonRenderer::createWithData(SkeletonData* data, bool ownsSkeletonData)
{
    return createFromData<SkeletonRenderer>(data, ownsSkeletonData);
}

// The atlas stays the caller's and must outlive the node, because the attachments read from the
// file point to its regions.
SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, Atlas* atlas, float scale)
{
    return createFromFile<SkeletonRenderer>(skeletonDataFile, atlas, scale);
}

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile,
                                                   const std::string& atlasFile, float scale)
{
    return createFromFile<SkeletonRenderer>(skeletonDataFile, atlasFile, scale);
}

SkeletonRenderer::SkeletonRenderer() = default;

// During construction a virtual call reaches only this class, so the initialize that runs here is
// SkeletonRenderer's and not that of a derived class.
SkeletonRenderer::SkeletonRenderer(SkeletonData* data, bool ownsSkeletonData)
{
    initWithData(data, ownsSkeletonData);
}

SkeletonRenderer::SkeletonRenderer(const std::string& skeletonDataFile, Atlas* atlas, float scale)
{
    // The result is dropped: after a failed load the node exists without a skeleton, where
    // createWithFile would return null.
    initWithJsonFile(skeletonDataFile, atlas, scale);
}

SkeletonRenderer::SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale)
{
    initWithJsonFile(skeletonDataFile, atlasFile, scale);
}

SkeletonRenderer::~SkeletonRenderer() { clearSkeleton(); }

// Frees in order of dependence: the skeleton refers to the data, and the data's attachments refer
// to regions of the atlas. The members are left null and the flag false, so a second call does
// nothing.
void SkeletonRenderer::clearSkeleton()
{
    _skeleton.reset();
    if (_ownsData)
        delete _data;
    _data = nullptr;
    _ownsData = false;
    _atlas.reset();
}

namespace {

// Whether a slot has a dark colour or an animation keys one.
bool usesTwoColors(const SkeletonData& data)
{
    // Both places are searched because a slot without a dark colour in its setup may still get one
    // from an animation. The answer is kept in _twoColorTint at load time, so that draw does not
    // have to search each frame.
    for (const SlotData& slot : data.slots)
        if (slot.hasDark)
            return true;
    for (const auto& animation : data.animations)
        for (const Timeline& timeline : animation->getTimelines())
            if (timeline.kind == Timeline::Kind::TwoColor)
                return true;
    return false;
}

}  // namespace

// Replaces whatever the node held. The old data is deleted first if the node owned it, so the data
// passed in must not be that same object. Null data leaves an empty node.
void SkeletonRenderer::initWithData(SkeletonData* data, bool ownsSkeletonData)
{
    clearSkeleton();
    _data = data;
    _ownsData = data && ownsSkeletonData;
    _twoColorTint = data && usesTwoColors(*data);
    if (data)
        _skeleton = std::make_unique<Skeleton>(*data);
    // Comes last, as initialize works on the new skeleton, and SkeletonAnimation's version builds
    // its state from _data.
    initialize();
}

// The atlas pointer is the one to read with; ownedAtlas is the same object when the node is to
// keep it, or null when the caller does. Returns false, with the node emptied, when the atlas is
// null or the file does not read.
bool SkeletonRenderer::loadFile(const std::string& skeletonDataFile, std::unique_ptr<Atlas> ownedAtlas, Atlas* atlas,
                                float scale)
{
    SkeletonJson json(atlas);
    json.scale = scale;
    std::unique_ptr<SkeletonData> data = atlas ? json.readSkeletonDataFile(skeletonDataFile) : nullptr;
    if (!data) {
        // A null atlas has already been logged by the initWithJsonFile that called, so only errors
        // of the reader are reported here.
        if (atlas)
            cc::log("Spine: %s: %s", skeletonDataFile.c_str(), json.getError().c_str());
        // A failed load also drops the skeleton shown before, and initialize then sets the node up
        // as an empty one.
        clearSkeleton();
        initialize();
        return false;
    }
    if (!json.getSkippedKeys().empty()) {
        // Once per file read: the keys the kit does not act on.
        std::string keys;
        // Joins the keys with a comma between them and none in front: "a", then "a, b".
        for (const std::string& key : json.getSkippedKeys())
            keys += (keys.empty() ? "" : ", ") + key;
        cc::log("Spine: %s: keys not read: %s", skeletonDataFile.c_str(), keys.c_str());
    }
    // The node becomes the owner: release gives up the unique_ptr's hold, and true makes
    // clearSkeleton delete the data later.
    initWithData(data.release(), true);
    // Must follow initWithData, whose clearSkeleton resets _atlas and would free the new atlas at
    // once. The raw atlas pointer stays valid, since the move changes the owner and not the
    // object.
    _atlas = std::move(ownedAtlas);
    // One flag serves the whole node, so a single page without premultiplied alpha turns it off
    // for all pages.
    bool premultiplied = true;
    for (const AtlasPage& page : atlas->getPages())
        premultiplied = premultiplied && page.premultipliedAlpha;
    // This overwrites an earlier setting, so a caller with a choice of its own has to make it
    // after loading.
    setPremultipliedAlpha(premultiplied);
    return true;
}

bool SkeletonRenderer::initWithJsonFile(const std::string& skeletonDataFile, Atlas* atlas, float scale)
{
    if (!atlas)
        cc::log("Spine: %s: no atlas", skeletonDataFile.c_str());
    // A null atlas goes on to loadFile all the same, which clears the node and returns false.
    return loadFile(skeletonDataFile, nullptr, atlas, scale);
}

bool SkeletonRenderer::initWithJsonFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                        float scale)
{
    std::string error;
    std::unique_ptr<Atlas> atlas = Atlas::createFromFile(atlasFile, &error);
    if (!atlas)
        cc::log("Spine: %s: %s", atlasFile.c_str(), error.c_str());
    // Taken before the call because the arguments have no fixed order of evaluation: get() beside
    // std::move could find the pointer already empty.
    Atlas* shared = atlas.get();
    return loadFile(skeletonDataFile, std::move(atlas), shared, scale);
}

// Goes the same way as initWithJsonFile, so the contents are read as JSON.
bool SkeletonRenderer::initWithBinaryFile(const std::string& skeletonDataFile, Atlas* atlas, float scale)
{
    return initWithJsonFile(skeletonDataFile, atlas, scale);
}

bool SkeletonRenderer::initWithBinaryFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                          float scale)
{
    return initWithJsonFile(skeletonDataFile, atlasFile, scale);
}

// Places the bones once, so that their world values are set before the first draw.
void SkeletonRenderer::initialize() { updateWorldTransform(); }

void SkeletonRenderer::updateWorldTransform()
{
    if (_skeleton)
        _skeleton->updateWorldTransform();
}

void SkeletonRenderer::setToSetupPose()
{
    if (_skeleton)
        _skeleton->setToSetupPose();
}

void SkeletonRenderer::setBonesToSetupPose()
{
    if (_skeleton)
        _skeleton->setBonesToSetupPose();
}

void SkeletonRenderer::setSlotsToSetupPose()
{
    if (_skeleton)
        _skeleton->setSlotsToSetupPose();
}

// False when there is no skeleton, just as when the skeleton reports a failure.
bool SkeletonRenderer::setSkin(const std::string& skinName) { return _skeleton && _skeleton->setSkin(skinName); }

// The null test comes first because a std::string must not be built from null. The explicit string
// selects the other overload; passing skinName on would call this one again.
bool SkeletonRenderer::setSkin(const char* skinName) { return skinName && setSkin(std::string(skinName)); }

bool SkeletonRenderer::setAttachment(const std::string& slotName, const std::string& attachmentName)
{
    return _skeleton && _skeleton->setAttachment(slotName, attachmentName);
}

// The flag and the normal blend function change together: draw multiplies the colours by alpha
// according to the flag, and the blend function has to match that.
void SkeletonRenderer::setPremultipliedAlpha(bool premultiplied)
{
    _premultipliedAlpha = premultiplied;
    _blendFunc = premultiplied ? cc::BlendFunc::ALPHA_PREMULTIPLIED : cc::BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

// Drawing ---------------------------------------------------------------------------

namespace {

// The OpenGL values of these blend factors.
constexpr unsigned int kOne = 1, kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303, kDstColor = 0x0306,
                       kOneMinusSrcColor = 0x0301;

// Slots in normal mode use the node's own blend function, handed in as normal; the other modes
// replace it. Only additive depends on premultiplied: there the source already contains its alpha,
// so its factor is one.
cc::BlendFunc blendFor(BlendMode mode, bool premultiplied, const cc::BlendFunc& normal)
{
    switch (mode) {
    case BlendMode::Additive:
        return {premultiplied ? kOne : kSrcAlpha, kOne};
    case BlendMode::Multiply:
        // The result is source * target + target * (1 - source alpha), so a fully transparent
        // source leaves the target as it was.
        return {kDstColor, kOneMinusSrcAlpha};
    case BlendMode::Screen:
        // The result is source + target * (1 - source): black changes nothing and white gives
        // white.
        return {kOne, kOneMinusSrcColor};
    case BlendMode::Normal:
        break;
    }
    return normal;
}

bool sameBlend(const cc::BlendFunc& a, const cc::BlendFunc& b) { return a.src == b.src && a.dst == b.dst; }

// Each line is two vertices of its own, as the LINES mode of the command expects; nothing is
// shared between neighbours.
void addLine(std::vector<cc::V3F_C4B_T2F>& lines, float x1, float y1, float x2, float y2, const cc::Color4B& color)
{
    cc::V3F_C4B_T2F vertex;
    vertex.colors = color;
    vertex.vertices = cc::Vec3(x1, y1, 0);
    lines.push_back(vertex);
    vertex.vertices = cc::Vec3(x2, y2, 0);
    lines.push_back(vertex);
}

}  // namespace

// Hands out the commands in order and creates one only when the earlier draws needed fewer. They
// belong to the node because the renderer keeps the pointer after draw returns, and unique_ptr
// keeps each address fixed while the vector grows.
cc::TrianglesCommand* SkeletonRenderer::nextCommand(std::size_t& used)
{
    if (used == _commands.size())
        _commands.push_back(std::make_unique<cc::TrianglesCommand>());
    return _commands[used++].get();
}

// Collects the triangles of neighbouring slots in a run and sends it as one command as long as
// texture and blend stay the same. Debug lines are gathered along the way and sent last, over the
// picture.
void SkeletonRenderer::draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t /*flags*/)
{
    if (!renderer || !_skeleton || !_atlas)
        return;
    Skeleton& skeleton = *_skeleton;
    const cc::Color3B& nodeColor = getDisplayedColor();
    const float nodeAlpha = getDisplayedOpacity() / 255.0f;
    // Both counts start at zero each time, so the commands and batches of the last draw are used
    // again.
    std::size_t used = 0, usedTwoColor = 0;
    // A skeleton with dark colours draws every slot with two colours (black
    // for slots without one, which tints as one colour does).
    const bool twoColor = _twoColorTint;
    std::vector<cc::V3F_C4B_T2F> run;
    std::vector<TwoColorVertex> twoColorRun;
    cc::Texture2D* runTexture = nullptr;
    cc::BlendFunc runBlend = _blendFunc;
    // Sends the pending run, if there is one. Only one of the two lists is ever filled in a draw,
    // since twoColor does not change within it.
    auto flush = [&]() {
        if (!run.empty()) {
            cc::TrianglesCommand* command = nextCommand(used);
            command->init(_globalZOrder, runTexture, runBlend, std::move(run), transform);
            renderer->addCommand(command, this);
            // A moved-from vector is valid but its contents are not specified, so it is cleared
            // before it is filled again.
            run.clear();
        }
        if (!twoColorRun.empty()) {
            if (usedTwoColor == _twoColorBatches.size())
                _twoColorBatches.push_back(std::make_unique<TwoColorBatch>());
            TwoColorBatch* batch = _twoColorBatches[usedTwoColor++].get();
            batch->init(_globalZOrder, runTexture, runBlend, std::move(twoColorRun), transform);
            renderer->addCommand(batch->getCommand(), this);
            twoColorRun.clear();
        }
    };
    std::vector<cc::V3F_C4B_T2F> slotLines;
    const cc::Color4B slotLineColor(0, 0, 255, 255);
    // Called with a list of points and uvs, two floats each, in which every three points form a
    // triangle. The node's transform is not applied here but goes along with the command.
    _triangles.walk(skeleton, [&](int index, const Attachment& attachment, const float* points, const float* uvs,
                                  std::size_t count) {
        // Attachments without a region have no texture to draw with.
        if (!attachment.region)
            return;
        cc::Texture2D* texture = _atlas->getTexture(*attachment.region);
        if (!texture)
            return;
        const Slot& slot = skeleton.getSlots()[index];
        const Color& sc = skeleton.color;
        const Color& lc = slot.color;
        const Color& ac = attachment.color;
        // All four alphas multiply: a slot at 0.5 in a node with opacity 204 (0.8), the rest at 1,
        // gives 0.4.
        const float alpha = sc.a * lc.a * ac.a * nodeAlpha;
        // With premultiplied alpha the colour channels carry the alpha as well: at 0.4 a full red
        // goes out as about 102 instead of 255.
        const float tint = _premultipliedAlpha ? alpha : 1.0f;
        const cc::Color4B color(cc::colorChannelToByte(sc.r * lc.r * ac.r * nodeColor.r / 255.0f * tint),
                                cc::colorChannelToByte(sc.g * lc.g * ac.g * nodeColor.g / 255.0f * tint),
                                cc::colorChannelToByte(sc.b * lc.b * ac.b * nodeColor.b / 255.0f * tint),
                                cc::colorChannelToByte(alpha));
        const cc::BlendFunc blend = blendFor(slot.data->blend, _premultipliedAlpha, _blendFunc);
        // The comparison must come before runTexture and runBlend are overwritten, because flush
        // sends the old run with the old values. Slots are not regrouped, as that would change
        // what covers what: textures A, A, B, A make three commands.
        if ((!run.empty() || !twoColorRun.empty()) && (texture != runTexture || !sameBlend(blend, runBlend)))
            flush();
        runTexture = texture;
        runBlend = blend;
        // The dark colour comes from the slot alone; skeleton, attachment and node colours affect
        // only the light one, apart from the alpha contained in tint.
        if (twoColor) {
            // The dark colour takes the alpha too when the light one does.
            const cc::Color4B dark(cc::colorChannelToByte(slot.dark.r * tint), cc::colorChannelToByte(slot.dark.g * tint),
                                   cc::colorChannelToByte(slot.dark.b * tint), _premultipliedAlpha ? 255 : 0);
            for (std::size_t i = 0; i < count; ++i)
                twoColorRun.push_back({cc::Vec3(points[i * 2], points[i * 2 + 1], 0), color, dark,
                                       cc::Tex2F(uvs[i * 2], uvs[i * 2 + 1])});
        }
        // Does not run at all with two colours, where the vertices have gone to twoColorRun.
        for (std::size_t i = 0; i < count && !twoColor; ++i) {
            cc::V3F_C4B_T2F vertex;
            vertex.vertices = cc::Vec3(points[i * 2], points[i * 2 + 1], 0);
            vertex.colors = color;
            vertex.texCoords = cc::Tex2F(uvs[i * 2], uvs[i * 2 + 1]);
            run.push_back(vertex);
        }
        if (_debugSlots)
            for (std::size_t i = 0; i + 2 < count; i += 3)
                for (std::size_t e = 0; e < 3; ++e) {
                    // The modulo closes the triangle: the edges are 0 to 1, 1 to 2 and 2 to 0.
                    const std::size_t from = i + e, to = i + (e + 1) % 3;
                    addLine(slotLines, points[from * 2], points[from * 2 + 1], points[to * 2], points[to * 2 + 1],
                            slotLineColor);
                }
    });
    // The last run has no following change of texture or blend to send it. It has to go before the
    // debug lines so that they are drawn on top.
    flush();
    std::vector<cc::V3F_C4B_T2F> lines = std::move(slotLines);
    if (_debugBones) {
        const cc::Color4B boneColor(255, 0, 0, 255);
        for (const Bone& bone : skeleton.getBones()) {
            // Inactive bones are left out, as they take no part in the current pose.
            if (!bone.active)
                continue;
            const float length = bone.data->length;
            // The bone's x axis in the world is (a, c), so its tip lies length along it: with a =
            // 0, c = 1 and length 50 the line goes 50 straight up.
            addLine(lines, bone.worldX, bone.worldY, bone.worldX + bone.a * length, bone.worldY + bone.c * length,
                    boneColor);
        }
    }
    // Slot outlines and bones share one command without a texture. It takes the next free one of
    // the pool, after those used by flush.
    if (!lines.empty()) {
        cc::TrianglesCommand* command = nextCommand(used);
        command->init(_globalZOrder, nullptr, cc::BlendFunc::ALPHA_NON_PREMULTIPLIED, std::move(lines), transform,
                      cc::TrianglesCommand::Mode::LINES);
        renderer->addCommand(command, this);
    }
}

// SkeletonAnimation ------------------------------------------------------------------

SkeletonAnimation* SkeletonAnimation::create() { return createEmpty<SkeletonAnimation>(); }

// Ownership of the data follows the same rule as in SkeletonRenderer::createWithData; the
// animation state is added by initialize.
SkeletonAnimation* SkeletonAnimation::createWithData(SkeletonData* data, bool ownsSkeletonData)
{
    return createFromData<SkeletonAnimation>(data, ownsSkeletonData);
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& skeletonJsonFile, Atlas* atlas,
                                                         float scale)
{
    return createFromFile<SkeletonAnimation>(skeletonJsonFile, atlas, scale);
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& skeletonJsonFile,
                                                         const std::string& atlasFile, float scale)
{
    return createFromFile<SkeletonAnimation>(skeletonJsonFile, atlasFile, scale);
}

// Forwards to createWithJsonFile, as the initWithBinaryFile methods do to theirs.
SkeletonAnimation* SkeletonAnimation::createWithBinaryFile(const std::string& skeletonBinaryFile, Atlas* atlas,
                                                           float scale)
{
    return createWithJsonFile(skeletonBinaryFile, atlas, scale);
}

SkeletonAnimation* SkeletonAnimation::createWithBinaryFile(const std::string& skeletonBinaryFile,
                                                           const std::string& atlasFile, float scale)
{
    return createWithJsonFile(skeletonBinaryFile, atlasFile, scale);
}

SkeletonAnimation::SkeletonAnimation() = default;

// The state goes first: its entries refer to the skeleton data.
SkeletonAnimation::~SkeletonAnimation() { _state.reset(); }

// Starts over with a new state for the current data, so tracks, mix times and entries from before
// are gone and must be set again. It runs after each load, also after a failed one, when no data
// means no state.
void SkeletonAnimation::initialize()
{
    SkeletonRenderer::initialize();
    _state.reset();
    if (_data) {
        _state = std::make_unique<AnimationState>(std::make_shared<AnimationStateData>(*_data));
        // The listener keeps a plain pointer to the node, which works because the node owns the
        // state and destroys it in its destructor.
        _state->setListener([this](TrackEntry* entry, EventType type, Event* event) { onEvent(entry, type, event); });
    }
    scheduleUpdate();
}

// The order matters: the state advances its time, apply writes the pose to the skeleton, and the
// world transform is then computed from that pose for draw to read.
void SkeletonAnimation::update(float delta)
{
    SkeletonRenderer::update(delta);
    if (!_state || !_skeleton)
        return;
    cc::RefPtr<SkeletonAnimation> self(this); // a listener may remove this node
    // The time scale affects only the animations: at 2, a frame of 0.016 seconds moves them on by
    // 0.032, and at 0 they stand still.
    _state->update(delta * _timeScale);
    _state->apply(*_skeleton);
    _skeleton->updateWorldTransform();
}

// The listeners may remove this node: it lives to the end of the frame, so
// the state and the entry given back outlast the call.
void SkeletonAnimation::holdForListeners()
{
    // The pair leaves the count as it was once the pool is drained. A RefPtr would let go when the
    // method returns, too early for a caller that still uses the returned entry.
    retain();
    autorelease();
}

// Null without a state, that is, before any data is loaded. The track setters below accept that
// null and do nothing.
TrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop)
{
    if (!_state)
        return nullptr;
    holdForListeners();
    return _state->setAnimation(trackIndex, name, loop);
}

TrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay)
{
    if (!_state)
        return nullptr;
    // Needed here as well, because the state may call listeners while it adds the entry.
    holdForListeners();
    return _state->addAnimation(trackIndex, name, loop, delay);
}

TrackEntry* SkeletonAnimation::getCurrent(int trackIndex) { return _state ? _state->getCurrent(trackIndex) : nullptr; }

Animation* SkeletonAnimation::findAnimation(const std::string& name) const
{
    return _data ? _data->findAnimation(name) : nullptr;
}

// Mix times are stored in the state's own data, so they can be set only after loading and are lost
// when initialize builds a new state.
void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration)
{
    if (_state)
        _state->getData().setMix(fromAnimation, toAnimation, duration);
}

void SkeletonAnimation::clearTracks()
{
    if (!_state)
        return;
    // Clearing can call listeners, and one of them may release the node. Nothing is returned that
    // has to outlive the call, so a reference for the length of the method is enough.
    cc::RefPtr<SkeletonAnimation> self(this);
    _state->clearTracks();
}

void SkeletonAnimation::clearTrack(int trackIndex)
{
    if (!_state)
        return;
    cc::RefPtr<SkeletonAnimation> self(this);
    _state->clearTrack(trackIndex);
}

// Receives every event of the state and passes it to the node's listener of that kind. An unset
// listener is skipped, and only the Event kind hands on the event itself besides the entry.
void SkeletonAnimation::onEvent(TrackEntry* entry, EventType type, Event* event)
{
    // A copy: the listener may replace itself.
    auto call = [entry](const std::function<void(TrackEntry*)> listener) {
        if (listener)
            listener(entry);
    };
    switch (type) {
    case EventType::Start:
        call(_startListener);
        break;
    case EventType::Interrupt:
        call(_interruptListener);
        break;
    case EventType::End:
        call(_endListener);
        break;
    case EventType::Dispose:
        call(_disposeListener);
        break;
    case EventType::Complete:
        call(_completeListener);
        break;
    case EventType::Event:
        // Copied for the same reason as in call, and tested for being set in the same step.
        if (const EventListener listener = _eventListener)
            listener(entry, event);
        break;
    }
}

// Sets a listener for one entry, apart from the node's own, which hear of all tracks.
void SkeletonAnimation::setTrackListener(TrackEntry* entry, EventType type, const EventListener& listener)
{
    if (entry)
        entry->setListener(type, listener);
}

namespace {
// Adapts a listener that takes only the entry to the common form with an event. The copy in the
// lambda keeps it alive after the caller's is gone.
EventListener entryOnly(const std::function<void(TrackEntry*)>& listener)
{
    // An empty listener stays empty; wrapped, it would look set and throw std::bad_function_call
    // when called.
    if (!listener)
        return nullptr;
    return [listener](TrackEntry* entry, Event*) { listener(entry); };
}
}  // namespace

void SkeletonAnimation::setTrackStartListener(TrackEntry* entry, const StartListener& listener)
{
    setTrackListener(entry, EventType::Start, entryOnly(listener));
}

void SkeletonAnimation::setTrackInterruptListener(TrackEntry* entry, const InterruptListener& listener)
{
    setTrackListener(entry, EventType::Interrupt, entryOnly(listener));
}

void SkeletonAnimation::setTrackEndListener(TrackEntry* entry, const EndListener& listener)
{
    setTrackListener(entry, EventType::End, entryOnly(listener));
}

void SkeletonAnimation::setTrackDisposeListener(TrackEntry* entry, const DisposeListener& listener)
{
    setTrackListener(entry, EventType::Dispose, entryOnly(listener));
}

void SkeletonAnimation::setTrackCompleteListener(TrackEntry* entry, const CompleteListener& listener)
{
    setTrackListener(entry, EventType::Complete, entryOnly(listener));
}

// Needs no entryOnly, since this listener already takes the event.
void SkeletonAnimation::setTrackEventListener(TrackEntry* entry, const EventListener& listener)
{
    setTrackListener(entry, EventType::Event, listener);
}

}  // namespace spine
