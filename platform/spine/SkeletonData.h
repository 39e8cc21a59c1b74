// Setup data of a skeleton: bones, slots, skins with their attachments,
// constraints, events and animations, the texture atlas the attachments take
// their regions from, and the readers of both files (formats in docs/spine.md).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cc {
class Texture2D;
}

namespace spine {

class Skeleton;
class Event;

// The angle in degrees brought into -180..180 (0 for a non-finite one).
float wrapDegrees(float angle);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

struct AtlasPage {
    std::string name;
    std::string path;  // the image beside the atlas file
    int width = 0, height = 0;
    // GL filter and wrap values of the page's "filter" and "repeat" lines.
    unsigned int minFilter = 0x2601, magFilter = 0x2601;  // linear
    unsigned int wrapS = 0x812F, wrapT = 0x812F;           // clamp to edge
    // Whether the page's colours carry alpha multiplied in: as its "pma"
    // line says (true without one, as PNG pages are premultiplied on load),
    // then as its loaded texture says.
    bool premultipliedAlpha = true;
    // A "pma: true" line: the image holds premultiplied colours already and
    // loads without being premultiplied again.
    bool premultipliedImage = false;
    cc::Texture2D* texture = nullptr;  // held by the atlas once loaded
};

struct AtlasRegion {
    std::string name;
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;  // unrotated size of the packed image
    int originalWidth = 0, originalHeight = 0;
    float offsetX = 0, offsetY = 0;  // of the packed image within the original, from its bottom left
    bool rotate = false;             // packed turned 90 degrees counter-clockwise
    int index = -1;
    float u = 0, v = 0, u2 = 0, v2 = 0;  // texture coordinates, v from the top
};

// A texture atlas read from the atlas text (the older header form with
// indented region lines and the newer one with "bounds" and "offsets");
// refused (null) when the text holds no page or a line does not read.
class Atlas {
public:
    Atlas() = default;
    Atlas(const Atlas&) = delete;  // the pages hold their textures
    Atlas& operator=(const Atlas&) = delete;
    ~Atlas();
    // Reads the file and loads each page's image through the texture cache.
    static std::unique_ptr<Atlas> createFromFile(const std::string& path, std::string* error = nullptr);
    static std::unique_ptr<Atlas> parse(const std::string& text, const std::string& folder,
                                        std::string* error = nullptr);

    const AtlasRegion* findRegion(const std::string& name) const;
    const std::vector<AtlasPage>& getPages() const { return _pages; }
    const std::vector<AtlasRegion>& getRegions() const { return _regions; }
    cc::Texture2D* getTexture(const AtlasRegion& region) const;

private:
    void computeUVs();
    std::vector<AtlasPage> _pages;
    std::vector<AtlasRegion> _regions;
};

enum class TransformMode { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };
enum class BlendMode { Normal, Additive, Multiply, Screen };

struct BoneData {
    std::string name;
    int parent = -1;  // index of the parent bone, -1 for the root
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0, length = 0;
    TransformMode transformMode = TransformMode::Normal;
    bool skinRequired = false;  // active only while a skin that lists it is
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachmentName;  // the setup attachment; empty for none
    Color color;
    bool hasDark = false;
    Color dark{0, 0, 0, 1};
    BlendMode blend = BlendMode::Normal;
};

enum class AttachmentType { Region, Mesh, LinkedMesh, BoundingBox, Path, Point, Clipping };

struct Attachment {
    std::string name;
    std::string path;  // the region's name
    AttachmentType type = AttachmentType::Region;
    Color color;
    const AtlasRegion* region = nullptr;

    // Region: placement in bone space, and the four corners that follow
    // from it (bottom left, top left, top right, bottom right).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float offsets[8] = {};

    // Vertex attachments (mesh, bounding box, path, clipping). Unweighted:
    // x, y pairs; weighted: per vertex its bone count, then per bone its
    // index, x, y and weight, and `bones` lists the bone indexes the same way.
    std::vector<float> vertices;
    std::vector<int> bones;
    int vertexCount = 0;

    // Mesh: texture coordinates as read (0..1 over the region) and mapped
    // into the page, triangles, hull and edges.
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<unsigned short> triangles;
    int hullLength = 0;
    std::vector<int> edges;

    // Linked mesh: the mesh it shares its vertices with, and whether that
    // mesh's deform keys move it.
    std::string parentName, parentSkin;
    bool inheritDeform = true;
    const Attachment* deformSource = this;  // the attachment deform keys name

    // Path.
    bool closed = false, constantSpeed = true;
    std::vector<float> lengths;
    // Clipping: the slot where clipping ends (-1 for none).
    int endSlot = -1;

    bool isWeighted() const { return !bones.empty(); }
    // World positions of the vertices (2 floats each), from the slot's bone
    // or the weighted bones, with the slot's deform offsets added.
    void computeWorldVertices(const Skeleton& skeleton, int slotIndex, std::vector<float>& out) const;
    void updateRegion();  // offsets and uvs from the region
};

class Skin {
public:
    explicit Skin(std::string name) : _name(std::move(name)) {}
    const std::string& getName() const { return _name; }
    Attachment* addAttachment(int slotIndex, const std::string& name, Attachment attachment);
    const Attachment* getAttachment(int slotIndex, const std::string& name) const;
    Attachment* findAttachment(int slotIndex, const std::string& name);
    std::map<std::pair<int, std::string>, Attachment>& getAttachments() { return _attachments; }
    const std::map<std::pair<int, std::string>, Attachment>& getAttachments() const { return _attachments; }

    // The skin-required bones and constraints (indexes) the skin makes active.
    std::vector<int> bones, ikConstraints, transformConstraints, pathConstraints;

private:
    std::string _name;
    std::map<std::pair<int, std::string>, Attachment> _attachments;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    std::string audioPath;
    float volume = 1, balance = 0;
};

struct IkConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> bones;  // one or two, parent first
    int target = 0;
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false, uniform = false;
};

struct TransformConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> bones;
    int target = 0;
    float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    bool local = false, relative = false;
};

enum class PositionMode { Fixed, Percent };
enum class SpacingMode { Length, Fixed, Percent };
enum class RotateMode { Tangent, Chain, ChainScale };

// Bones placed along the path attachment shown by the target slot.
struct PathConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> bones;
    int target = 0;  // slot
    PositionMode positionMode = PositionMode::Percent;
    SpacingMode spacingMode = SpacingMode::Length;
    RotateMode rotateMode = RotateMode::Tangent;
    float offsetRotation = 0, position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
};

// How a key leads to the next: straight, held, or along a Bezier curve
// whose control points are (cx1, cy1) and (cx2, cy2) in 0..1.
struct Curve {
    enum class Kind { Linear, Stepped, Bezier };
    Kind kind = Kind::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    float apply(float percent) const;
};

// A slot a draw-order key moves, and the place it takes.
struct DrawOrderMove {
    int slot = 0;
    int place = 0;
};

// One key of a timeline: its time, its values (an angle; x and y; a colour
// as r g b a and a dark r g b; deform offsets; a constraint's values) and
// the curve to the next key.
struct Key {
    float time = 0;
    std::vector<float> values;
    Curve curve;
    std::string name;                  // attachment keys; empty clears the slot
    bool clears = false;               // an attachment key with a null name
    // Draw-order keys: the slots that move, in slot order; the others keep
    // their order in the places left. None for the setup order.
    std::vector<DrawOrderMove> drawOrder;
};

struct Timeline {
    // Constraint keys: IK mix, softness, bend direction, compress, stretch;
    // transform rotate, translate, scale and shear mixes; path position;
    // path spacing; path rotate and translate mixes.
    enum class Kind {
        Rotate, Translate, Scale, Shear, Attachment, Color, TwoColor, Deform, DrawOrder,
        IkConstraint, TransformConstraint, PathPosition, PathSpacing, PathMix
    };
    Kind kind = Kind::Rotate;
    int target = 0;  // bone index, slot index or constraint index
    const Attachment* attachment = nullptr;  // deform keys
    std::vector<Key> keys;  // in time order
};

struct EventKey {
    float time = 0;
    int data = 0;  // index into the skeleton data's events
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

class Animation {
public:
    Animation(std::string name, std::vector<Timeline> timelines, std::vector<EventKey> events, float duration);

    const std::string& getName() const { return _name; }
    float getDuration() const { return _duration; }
    const std::vector<EventKey>& getEventKeys() const { return _events; }
    const std::vector<Timeline>& getTimelines() const { return _timelines; }

    // Poses the skeleton at `time`, mixed with weight alpha into its current
    // pose; attachments and draw order change only when `attachments` is set.
    void apply(Skeleton& skeleton, float time, bool loop, float alpha, bool attachments) const;
    // The event keys in (lastTime, time], in order, across loop ends; for
    // each loop end passed (of those whose keys are given), how many keys
    // came before it.
    void collectEvents(float lastTime, float time, bool loop, std::vector<const EventKey*>& out,
                       std::vector<std::size_t>& loopEnds) const;

private:
    std::string _name;
    std::vector<Timeline> _timelines;
    std::vector<EventKey> _events;
    float _duration;
};

// Positions by name in a list that grows at its end, as the reader's lists
// do: each lookup first takes in the entries added since the last one, so a
// lookup costs one hash however long the list is. The first of equal names
// wins; a list that shrank is indexed again.
class NameIndex {
public:
    template <class List, class NameOf>
    int find(const List& items, const std::string& name, NameOf nameOf)
    {
        if (_covered > items.size()) {
            _positions.clear();
            _covered = 0;
        }
        for (; _covered < items.size(); ++_covered)
            _positions.emplace(nameOf(items[_covered]), static_cast<int>(_covered));
        auto found = _positions.find(name);
        if (found == _positions.end())
            return -1;
        if (nameOf(items[static_cast<std::size_t>(found->second)]) != name) {
            // Changed in place: index the list again.
            _positions.clear();
            _covered = 0;
            return find(items, name, nameOf);
        }
        return found->second;
    }

private:
    std::unordered_map<std::string, int> _positions;
    std::size_t _covered = 0;
};

class SkeletonData {
public:
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    std::vector<EventData> events;
    std::vector<std::unique_ptr<Animation>> animations;
    std::vector<IkConstraintData> ikConstraints;
    std::vector<TransformConstraintData> transformConstraints;
    std::vector<PathConstraintData> pathConstraints;
    float x = 0, y = 0, width = 0, height = 0;
    std::string version, hash;

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const Skin* findSkin(const std::string& name) const;
    const Skin* getDefaultSkin() const { return findSkin("default"); }
    Animation* findAnimation(const std::string& name) const;
    int findEvent(const std::string& name) const;
    int findIkConstraint(const std::string& name) const;
    int findTransformConstraint(const std::string& name) const;
    int findPathConstraint(const std::string& name) const;

private:
    mutable NameIndex _boneIndex, _slotIndex, _skinIndex, _eventIndex, _animationIndex;
    mutable NameIndex _ikIndex, _transformIndex, _pathIndex;
};

// Reads skeleton data in the editor's JSON export of the 3.x runtimes with a
// scale on every length; the atlas (may be null) supplies the regions of the
// attachments, each of which must then be in it. Refused data (a 4.x export,
// binary data, anything that does not read) gives null and getError tells why.
class SkeletonJson {
public:
    explicit SkeletonJson(const Atlas* atlas) : _atlas(atlas) {}
    float scale = 1;

    std::unique_ptr<SkeletonData> readSkeletonData(const char* text, std::size_t length);
    std::unique_ptr<SkeletonData> readSkeletonDataFile(const std::string& path);
    const std::string& getError() const { return _error; }
    // The keys of the last data read that were read past, as "where.key"
    // (such as "skeleton.images" or "bones.color"), sorted.
    const std::vector<std::string>& getSkippedKeys() const { return _skippedKeys; }

private:
    const Atlas* _atlas;
    std::string _error;
    std::vector<std::string> _skippedKeys;
};

}  // namespace spine
