// The armature's tree: poses and their maps, bones and their constraints,
// slots with their displays, child armatures and hit tests.
#include "Armature.h"

#include <algorithm>
#include <cmath>

#include "CCArmatureDisplay.h"

namespace dragonBones {

namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;

// The angle (degrees) plus whole turns that lies nearest to `near`.
float nearestTurn(float angle, float near)
{
    // Infinities and NaN come back unchanged. Past 1e7 a float can no longer hold fractions of a
    // degree, so whole turns are not added there.
    if (!std::isfinite(angle) || !std::isfinite(near) || std::fabs(near) > 1e7f)
        return angle;
    // An angle of 10 with `near` 725 gives round(715 / 360) = 2 turns, so 730.
    return angle + 360.0f * std::round((near - angle) / 360.0f);
}

}  // namespace

// The x axis turns by `rotation` alone and the y axis by `rotation + skew`, so skew shears by
// moving only the y axis. A rotation of 90 with unit scale gives a = 0, b = 1, c = -1, d = 0.
Matrix Matrix::of(const Transform& t)
{
    Matrix m;
    const float r = t.rotation * kRadians, k = (t.rotation + t.skew) * kRadians;
    m.a = std::cos(r) * t.scaleX;
    m.b = std::sin(r) * t.scaleX;
    m.c = -std::sin(k) * t.scaleY;
    m.d = std::cos(k) * t.scaleY;
    m.tx = t.x;
    m.ty = t.y;
    return m;
}

// The right-hand map acts first, so a child's map goes on the right of its parent's: parent *
// child.
Matrix Matrix::operator*(const Matrix& o) const
{
    Matrix m;
    m.a = a * o.a + c * o.b;
    m.b = b * o.a + d * o.b;
    m.c = a * o.c + c * o.d;
    m.d = b * o.c + d * o.d;
    m.tx = a * o.tx + c * o.ty + tx;
    m.ty = b * o.tx + d * o.ty + ty;
    return m;
}

Matrix Matrix::inverted() const
{
    const float det = a * d - b * c;
    // A map flattened by a zero scale has no inverse; callers then get the identity instead of a
    // division by zero.
    if (det == 0.0f || !std::isfinite(det))
        return Matrix();
    Matrix m;
    m.a = d / det;
    m.b = -b / det;
    m.c = -c / det;
    m.d = a / det;
    // Uses the already inverted a, b, c and d, so these two lines must come after them.
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    return m;
}

void Matrix::apply(float x, float y, float& outX, float& outY) const
{
    outX = a * x + c * y + tx;
    outY = b * x + d * y + ty;
}

// Both scales are square roots and so never negative: a mirrored map comes back as a half turn of
// skew instead. `near` picks which whole turn the rotation is given in, as atan2 alone only covers
// one.
Transform Matrix::decompose(float near) const
{
    Transform t;
    t.x = tx;
    t.y = ty;
    t.scaleX = std::sqrt(a * a + b * b);
    t.scaleY = std::sqrt(c * c + d * d);
    t.rotation = nearestTurn(std::atan2(b, a) / kRadians, near);
    t.skew = nearestTurn(std::atan2(-c, d) / kRadians - t.rotation, 0.0f);
    return t;
}

// The armature and the keeper hold plain pointers to the slot, so it must leave their lists before
// it goes.
Slot::~Slot()
{
    if (_armature != nullptr)
        _armature->detachSlot(this);
    if (_keeper != nullptr)
        _keeper->forgetTakenOut(this);
    // Unlinks whatever child is shown, including one that is not in `_childArmatures`. Only those
    // in the list are disposed next.
    setChildArmature(nullptr);
    disposeChildArmatures();
    forgetScriptObject(this);
}

void Slot::setColor(const ColorTransform& value)
{
    if (value == _color)
        return;
    _color = value;
    _updateColor();
}

const DisplayTemplate* Slot::currentDisplayData() const
{
    // A negative index means no display. The index must lie inside both lists, so a null result
    // covers an index beyond either.
    const int index = getDisplayIndex();
    return index >= 0 && static_cast<std::size_t>(index) < displayData.size() &&
                   static_cast<std::size_t>(index) < displayNames.size()
               ? &displayData[index]
               : nullptr;
}

// The display's own transform acts first, inside the bone's space. The bone's map is read as it
// stands, so bones must be posed before this runs.
void Slot::updateGlobalMatrix()
{
    Matrix bone = _parent != nullptr ? _parent->globalMatrix : Matrix();
    const DisplayTemplate* display = currentDisplayData();
    _globalMatrix = display != nullptr ? bone * Matrix::of(display->transform) : bone;
}

void Slot::setDeform(std::vector<float> offsets)
{
    if (offsets == _deform)
        return;
    _deform = std::move(offsets);
    _updateMesh();
}

// Fills `out` with x, y pairs and returns true for a mesh; for any other display it returns false
// and leaves `out` empty.
bool Slot::meshVertices(std::vector<float>& out) const
{
    const DisplayTemplate* display = currentDisplayData();
    out.clear();
    if (display == nullptr || display->type != "mesh")
        return false;
    const std::vector<float>& vertices = display->vertices;
    const std::size_t count = vertices.size() / 2;
    // A deform list shorter than the vertex list moves only the leading vertices; the rest get a
    // zero offset.
    auto offset = [this](std::size_t i) { return i < _deform.size() ? _deform[i] : 0.0f; };
    out.resize(count * 2);
    if (display->weights.empty() || _armature == nullptr) {
        // Vertices in the display's own space, moved with it.
        for (std::size_t i = 0; i < count; ++i)
            _globalMatrix.apply(vertices[i * 2] + offset(i * 2), vertices[i * 2 + 1] + offset(i * 2 + 1),
                                out[i * 2], out[i * 2 + 1]);
        return true;
    }
    // Skinned: each vertex is the weighted sum of where its bones take it
    // from the pose it was bound in. A vertex's offset is in the mesh's own
    // space: through the slot's pose and each bone's inverse pose at binding
    // it is the same offset in every bone's space, so it moves the vertex
    // before the vertex is bound.
    const std::vector<float>& weights = display->weights;
    const std::vector<Bone*>& bones = _armature->getBones();
    // Cursor into the flat weight list, which holds for each vertex a bone count and then that
    // many pairs of bone index and weight. The run 2, 0, 0.75, 3, 0.25 binds one vertex to bones 0
    // and 3 and moves the cursor by five.
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        float bx = 0.0f, by = 0.0f;
        // The slot's origin, used for a vertex that no usable bone moves.
        _globalMatrix.apply(0.0f, 0.0f, bx, by);
        float x = 0.0f, y = 0.0f;
        float sx = 0.0f, sy = 0.0f;
        display->slotPose.apply(vertices[i * 2] + offset(i * 2), vertices[i * 2 + 1] + offset(i * 2 + 1), sx, sy);
        const int boneCount = at < weights.size() ? static_cast<int>(weights[at++]) : 0;
        bool any = false;
        // The cursor moves in the loop header, so a pair skipped by `continue` is still stepped
        // over and the next vertex starts at its own count.
        for (int j = 0; j < boneCount && at + 1 < weights.size(); ++j, at += 2) {
            // The index is a position in the armature's bone list, so the order of that list must
            // match the one the mesh data was written for.
            const int boneIndex = static_cast<int>(weights[at]);
            const float weight = weights[at + 1];
            if (boneIndex < 0 || static_cast<std::size_t>(boneIndex) >= bones.size())
                continue;
            // A bone without a stored binding pose is taken as bound at the identity.
            auto pose = display->bonePoses.find(boneIndex);
            const Matrix bind = pose != display->bonePoses.end() ? pose->second.inverted() : Matrix();
            float lx = 0.0f, ly = 0.0f;
            bind.apply(sx, sy, lx, ly);
            float wx = 0.0f, wy = 0.0f;
            bones[boneIndex]->globalMatrix.apply(lx, ly, wx, wy);
            // The sum is not divided by the total weight, so a vertex's weights are expected to
            // add up to 1.
            x += wx * weight;
            y += wy * weight;
            any = true;
        }
        out[i * 2] = any ? x : bx;
        out[i * 2 + 1] = any ? y : by;
    }
    return true;
}

// Entry i of the list is the child shown at display index i, and null marks an index without one.
// The slot disposes these armatures itself when the list is replaced or the slot goes.
void Slot::setChildArmatures(std::vector<Armature*> armatures)
{
    disposeChildArmatures();
    _childArmatures = std::move(armatures);
    showChildArmature();
    _updateDisplay();
}

void Slot::showChildArmature()
{
    const int index = getDisplayIndex();
    Armature* shown = index >= 0 && static_cast<std::size_t>(index) < _childArmatures.size()
                          ? _childArmatures[index]
                          : nullptr;
    // With nothing to show at this index, the current child is dropped only if it came from the
    // list. A child set directly through setChildArmature stays.
    if (shown != _childArmature && (shown != nullptr || std::find(_childArmatures.begin(), _childArmatures.end(),
                                                                   _childArmature) != _childArmatures.end()))
        setChildArmature(shown);
}

void Slot::disposeChildArmatures()
{
    std::vector<Armature*> children;
    // The list is emptied before any child is disposed, so a call that comes back here meanwhile
    // finds nothing to dispose twice.
    children.swap(_childArmatures);
    for (Armature* child : children)
        if (child != nullptr) {
            // The link goes first, so the slot does not point at an armature that is being
            // released.
            if (_childArmature == child)
                setChildArmature(nullptr);
            child->dispose();
        }
}

namespace {

// Crossings of the segment from a to b (local space) with the outline of a
// bounding box: segment positions and outward normals (local space).
struct Crossing {
    // Fraction of the way from a to b, from 0 to 1.
    float at;
    float nx, ny;
};

// Solves a + t * d = p + u * e for each edge, where t is the place on the segment and u the place
// on the edge. Crossings are added in edge order, not sorted along the segment.
void crossPolygon(const std::vector<float>& points, float ax, float ay, float bx, float by,
                  std::vector<Crossing>& out)
{
    const std::size_t count = points.size() / 2;
    if (count < 3)
        return;
    // The outward side: away from the polygon's centre.
    float cx = 0.0f, cy = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        cx += points[i * 2] / count;
        cy += points[i * 2 + 1] / count;
    }
    const float dx = bx - ax, dy = by - ay;
    for (std::size_t i = 0; i < count; ++i) {
        const float px = points[i * 2], py = points[i * 2 + 1];
        const float qx = points[(i + 1) % count * 2], qy = points[(i + 1) % count * 2 + 1];
        const float ex = qx - px, ey = qy - py;
        const float denominator = dx * ey - dy * ex;
        // Zero when the edge is parallel to the segment, or when either has no length.
        if (denominator == 0.0f)
            continue;
        // For a segment from (-2, 0) to (2, 0) and an edge from (1, -1) to (1, 1) the denominator
        // is 8, t = 6 / 8 = 0.75 and u = 4 / 8 = 0.5: the crossing is at (1, 0).
        const float t = ((px - ax) * ey - (py - ay) * ex) / denominator;
        const float u = ((px - ax) * dy - (py - ay) * dx) / denominator;
        if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f)
            continue;
        // Perpendicular to the edge and not of unit length; only its direction is used later. It
        // is turned round if it points towards the centre.
        float nx = ey, ny = -ex;
        if (nx * ((px + qx) * 0.5f - cx) + ny * ((py + qy) * 0.5f - cy) < 0.0f) {
            nx = -nx;
            ny = -ny;
        }
        out.push_back({t, nx, ny});
    }
}

// Even-odd rule: the point is inside when a ray from it towards larger x crosses the outline an
// odd number of times.
bool insidePolygon(const std::vector<float>& points, float x, float y)
{
    bool inside = false;
    const std::size_t count = points.size() / 2;
    // j trails i by one and starts at the last corner, so the closing edge is tested too.
    for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
        const float xi = points[i * 2], yi = points[i * 2 + 1], xj = points[j * 2], yj = points[j * 2 + 1];
        // Comparing both ends with the same strict test counts a corner on the ray once, and it
        // rules out level edges before the division by yj - yi.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

}  // namespace

int Slot::intersectsSegment(float xA, float yA, float xB, float yB, Point* intersectionPointA,
                            Point* intersectionPointB, Point* normalRadians)
{
    float firstAt = 0.0f, lastAt = 0.0f;
    return segmentCrossings(xA, yA, xB, yB, firstAt, lastAt, intersectionPointA, intersectionPointB,
                            normalRadians);
}

// Returns 0 for no hit, 1 when the segment enters with a single crossing, 2 when it starts inside
// and leaves, 3 for two or more crossings and 4 when it lies wholly inside. `firstAt` and `lastAt`
// are set only on a non-zero result; the points and normals are written only for results 1 to 3.
int Slot::segmentCrossings(float xA, float yA, float xB, float yB, float& firstAt, float& lastAt,
                           Point* intersectionPointA, Point* intersectionPointB, Point* normalRadians)
{
    const DisplayTemplate* box = currentDisplayData();
    if (box == nullptr || box->type != "boundingBox" || !getVisible())
        return 0;
    // Recomputed here so that the test follows the current bone pose and display, even if
    // updateBones has not run since they changed.
    updateGlobalMatrix();
    // Into the box's own space: the display space has y up, the data y down.
    Matrix flip;
    flip.d = -1.0f;
    // The flip comes after the global map, so a data y of 50 is met at a display y of -50.
    const Matrix toDisplay = flip * _globalMatrix;
    const Matrix toBox = toDisplay.inverted();
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    toBox.apply(xA, yA, ax, ay);
    toBox.apply(xB, yB, bx, by);
    std::vector<Crossing> crossings;
    bool aInside = false;
    if (box->subType == "ellipse") {
        const float rx = box->width * 0.5f, ry = box->height * 0.5f;
        if (rx <= 0.0f || ry <= 0.0f)
            return 0;
        // On the unit circle.
        const float px = ax / rx, py = ay / ry, qx = bx / rx, qy = by / ry;
        const float dx = qx - px, dy = qy - py;
        // Coefficients of |p + t * d|² = 1. From (-2, 0) to (2, 0) they are a = 16, b = -16 and c
        // = 3, which gives t = 0.25 and t = 0.75. A negative c means that the start lies inside.
        const float a = dx * dx + dy * dy, b = 2.0f * (px * dx + py * dy), c = px * px + py * py - 1.0f;
        aInside = c < 0.0f;
        const float discriminant = b * b - 4.0f * a * c;
        // A segment without length has a = 0 and would divide by zero, so it gets no crossings and
        // only `aInside` decides.
        if (a > 0.0f && discriminant >= 0.0f) {
            const float root = std::sqrt(discriminant);
            for (float t : {(-b - root) / (2.0f * a), (-b + root) / (2.0f * a)})
                if (t >= 0.0f && t <= 1.0f) {
                    const float x = px + dx * t, y = py + dy * t;
                    // The ellipse's normal in box space is its gradient, so the unit-circle
                    // coordinates are divided by the radii once more.
                    crossings.push_back({t, x / rx, y / ry});
                }
        }
    } else {
        std::vector<float> points;
        if (box->subType == "polygon") {
            points = box->vertices;
        } else {
            // Any other subtype is treated as a rectangle centred on the origin.
            const float w = box->width * 0.5f, h = box->height * 0.5f;
            points = {-w, -h, w, -h, w, h, -w, h};
        }
        // Fewer than three corners enclose nothing.
        if (points.size() < 6)
            return 0;
        aInside = insidePolygon(points, ax, ay);
        crossPolygon(points, ax, ay, bx, by, crossings);
    }
    // The front must be the crossing nearest the start and the back the farthest, whatever order
    // the edges came in.
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.at < r.at; });
    // No crossing means that the segment is entirely outside or entirely inside, and its start
    // tells which.
    if (crossings.empty()) {
        if (!aInside)
            return 0;
        firstAt = 0.0f;
        lastAt = 1.0f;
        return 4;
    }
    const Crossing& first = crossings.front();
    const Crossing& last = crossings.back();
    firstAt = first.at;
    lastAt = last.at;
    // The maps are affine and keep fractions along a line, so the points can be found directly
    // between the caller's own ends without mapping back.
    auto pointAt = [&](float t, Point* point) {
        if (point != nullptr) {
            point->x = xA + (xB - xA) * t;
            point->y = yA + (yB - yA) * t;
        }
    };
    pointAt(first.at, intersectionPointA);
    pointAt(last.at, intersectionPointB);
    if (normalRadians != nullptr) {
        // Normals go into the display space by the inverse transpose.
        auto angle = [&toBox](const Crossing& crossing) {
            // `toBox` is already the inverse, so using its a, b and c, d as rows applies the
            // transpose. With the display stretched to twice its width, a normal (1, 1) becomes
            // (0.5, 1).
            const float nx = toBox.a * crossing.nx + toBox.b * crossing.ny;
            const float ny = toBox.c * crossing.nx + toBox.d * crossing.ny;
            return std::atan2(ny, nx);
        };
        // `x` holds the angle at the first crossing and `y` the one at the last, both in radians.
        normalRadians->x = angle(first);
        normalRadians->y = angle(last);
    }
    if (crossings.size() == 1)
        return aInside ? 2 : 1;
    return 3;
}

// Keeps both ends of the link in step: the slot's child and the child's parent slot. A child has
// one parent slot at most, so taking it over clears the slot that showed it before.
void Slot::setChildArmature(Armature* value)
{
    // An armature shown inside itself would advance and draw for ever.
    if (value != nullptr && value != _childArmature)
        for (const Armature* above = _armature; above != nullptr;
             above = above->getParent() != nullptr ? above->getParent()->_armature : nullptr)
            if (above == value) {
                cc::log("Slot::setChildArmature - the armature holds the slot: refused");
                return;
            }
    // The old child's parent is cleared only while it still names this slot.
    if (_childArmature != nullptr && _childArmature->getParent() == this)
        _childArmature->setParent(nullptr);
    _childArmature = value;
    if (value != nullptr) {
        if (Slot* previous = value->getParent(); previous != nullptr && previous != this)
            previous->_childArmature = nullptr;
        value->setParent(this);
    }
}

bool Slot::_setDisplayIndex(int value, bool)
{
    if (value == _displayIndex)
        return false;
    _displayIndex = value;
    // The child armature is switched first, so the display update already finds the right one.
    showChildArmature();
    _updateDisplay();
    return true;
}

// The result tells setDrawOrder whether the display has to be reordered.
bool Slot::_setZorder(int value)
{
    if (value == _zOrder)
        return false;
    _zOrder = value;
    return true;
}

Armature::Armature() : _animation(std::make_unique<Animation>())
{
    _animation->_armature = this;
}

Armature::~Armature()
{
    release();
    forgetScriptObject(this);
}

// Undoes every link to and from this armature; run by both dispose() and the destructor. After a
// dispose() the second run finds empty lists and null links.
void Armature::release()
{
    forgetBuiltArmature(this);
    forgetKitEventSource(this);
    // Slots hold plain pointers to their bones, so they let go before the bones are released.
    for (Slot* slot : _slots)
        slot->setParent(nullptr);
    for (Bone* bone : _bones) {
        bone->armature = nullptr;
        releaseKitObject(bone);
    }
    _bones.clear();
    _boneNames.clear();
    setClock(nullptr);
    _animation->reset();
    // Slots a script made stay the script's.
    for (Slot* slot : _slots) {
        // Cleared before the slot can be released: otherwise its destructor would call detachSlot
        // and erase from `_slots` in the middle of this loop.
        slot->_armature = nullptr;
        slot->_disposeDisplay();
        if (slot->_kitOwned) {
            slot->disposeChildArmatures();
            releaseKitObject(slot);
        }
    }
    _slots.clear();
    for (Slot* slot : _takenOut) {
        // Cleared first for the same reason: the destructor would otherwise change `_takenOut`
        // during the loop.
        slot->_keeper = nullptr;
        slot->disposeChildArmatures();
        releaseKitObject(slot);
    }
    _takenOut.clear();
    _actions.clear();
    // The parent slot may show another armature by now, and that link must stay.
    if (_parent != nullptr && _parent->getChildArmature() == this)
        _parent->_childArmature = nullptr;
    _parent = nullptr;
    if (IArmatureProxy* proxy = _proxy) {
        // Dropped before dbClear is called, so a call back into this armature finds no proxy.
        _proxy = nullptr;
        if (proxy->getArmature() == this)
            proxy->dbClear();
    }
}

void Armature::dispose()
{
    if (_disposed)
        return;
    // Set before the release, so a dispose() reached again from within it returns at once.
    _disposed = true;
    release();
    releaseKitObject(this);
}

// The animation moves first, then its queued actions run, then the children advance, so a child
// started by an action already moves in this step. Children with a clock of their own are left to
// it.
void Armature::advanceTime(float passedTime)
{
    _animation->advanceTime(passedTime);
    // Actions the step's keys asked for.
    std::vector<ActionTemplate> actions;
    // Swapped out so that actions queued while these run land in the emptied member and wait for
    // the next step, without disturbing the loop.
    actions.swap(_actions);
    for (const ActionTemplate& action : actions)
        runAction(action);
    // Child armatures shown by the slots move with this one.
    for (std::size_t i = 0; i < _slots.size(); ++i)
        if (Armature* child = _slots[i]->getChildArmature(); child != nullptr && child->getClock() == nullptr)
            child->advanceTime(passedTime);
}

// An action that names a slot goes to the child armature shown there, and is dropped if the slot
// or child is absent. Without a slot name it acts on this armature.
void Armature::runAction(const ActionTemplate& action)
{
    Armature* target = this;
    if (!action.slot.empty()) {
        Slot* slot = getSlot(action.slot);
        target = slot != nullptr ? slot->getChildArmature() : nullptr;
    }
    if (target == nullptr)
        return;
    Animation* animation = target->getAnimation();
    if (action.type == "stop") {
        animation->stop(action.name);
    } else if (action.type == "gotoAndStop") {
        animation->gotoAndStopByTime(action.name, 0.0f);
    } else if (action.type == "fadeIn") {
        animation->fadeIn(action.name, 0.2f, action.playTimes);
    } else {
        animation->play(action.name, action.playTimes);
    }
}

// `offsets` holds pairs of a setup position and a shift. With four slots, {0, 2} moves slot 0 to
// place 2 and the others fill up to 1, 2, 0, 3. An empty list restores the setup order.
void Armature::setDrawOrder(const std::vector<int>& offsets)
{
    const int count = static_cast<int>(_slots.size());
    // Setup order first; each listed slot moves by its offset and the others
    // fill the places left, keeping their order.
    std::vector<Slot*>& setup = _setupOrder;
    setup.assign(_slots.begin(), _slots.end());
    auto bySetup = [](const Slot* l, const Slot* r) { return l->setupIndex < r->setupIndex; };
    // The stable sort keeps slots with equal setup indices in list order.
    if (!std::is_sorted(setup.begin(), setup.end(), bySetup))
        std::stable_sort(setup.begin(), setup.end(), bySetup);
    std::vector<Slot*>& order = _drawOrder;
    order.assign(count, nullptr);
    std::vector<char>& moved = _moved;
    moved.assign(count, 0);
    for (std::size_t i = 0; i + 1 < offsets.size(); i += 2) {
        const int from = offsets[i];
        // The first pair for a slot wins; later ones for the same slot are ignored.
        if (from < 0 || from >= count || moved[from])
            continue;
        const int to = from + offsets[i + 1];
        // A slot whose goal is out of range or taken counts as not moved and fills a free place
        // with the rest.
        if (to < 0 || to >= count || order[to] != nullptr)
            continue;
        order[to] = setup[from];
        moved[from] = 1;
    }
    int next = 0;
    for (int i = 0; i < count; ++i) {
        if (moved[i])
            continue;
        while (next < count && order[next] != nullptr)
            ++next;
        if (next < count)
            order[next] = setup[i];
    }
    // Only slots whose place really changed update their display.
    for (int i = 0; i < count; ++i)
        if (order[i] != nullptr && order[i]->_setZorder(i))
            order[i]->_updateZOrder();
}

// Leaves the old clock before joining the new one, so that two clocks do not advance it at once.
// With a null clock it is advanced by its parent armature, if a slot shows it.
void Armature::setClock(WorldClock* clock)
{
    if (clock == _clock)
        return;
    if (_clock != nullptr)
        _clock->remove(this);
    _clock = clock;
    if (_clock != nullptr)
        _clock->add(this);
}

CCArmatureDisplay* Armature::getDisplayProxy() const
{
    // Null when there is no proxy or when it is of another type.
    return dynamic_cast<CCArmatureDisplay*>(_proxy);
}

void Armature::invalidUpdate(const std::string&, bool)
{
    ++_invalidations;
}

Bone* Armature::getBone(const std::string& boneName) const
{
    auto found = _boneNames.find(boneName);
    return found != _boneNames.end() ? found->second : nullptr;
}

// The parent must already be in this armature; an unknown name leaves the bone without one. Add
// parents before their children, because updateBonePoses walks the list in order. For a bone
// already here only the parent changes, not its place in the list.
void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (bone == nullptr)
        return;
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    bone->parent = parent != bone ? parent : nullptr;
    _addBoneToBoneList(bone);
}

void Armature::removeBone(Bone* bone)
{
    _removeBoneFromBoneList(bone);
}

void Armature::_addBoneToBoneList(Bone* bone)
{
    if (bone == nullptr || bone->armature == this)
        return;
    // A bone belongs to one armature at a time. Leaving the old one also cuts the bone's children
    // and slots loose there.
    if (bone->armature != nullptr)
        bone->armature->_removeBoneFromBoneList(bone);
    bone->armature = this;
    _bones.push_back(bone);
    // emplace keeps an existing entry, so among bones of the same name the first one added is
    // found.
    _boneNames.emplace(bone->name, bone);
    listsChanged();
}

// Only unlinks the bone and does not release it. Its children become roots and its slots are left
// without a bone.
void Armature::_removeBoneFromBoneList(Bone* bone)
{
    if (bone == nullptr || bone->armature != this)
        return;
    bone->armature = nullptr;
    _bones.erase(std::remove(_bones.begin(), _bones.end(), bone), _bones.end());
    listsChanged();
    if (auto named = _boneNames.find(bone->name); named != _boneNames.end() && named->second == bone) {
        _boneNames.erase(named);
        // The next bone of that name, if any, is found by it now.
        auto next = std::find_if(_bones.begin(), _bones.end(),
                                 [bone](const Bone* other) { return other->name == bone->name; });
        if (next != _bones.end())
            _boneNames.emplace(bone->name, *next);
    }
    for (Bone* other : _bones)
        if (other->parent == bone)
            other->parent = nullptr;
    for (Slot* slot : _slots)
        if (slot->getParent() == bone)
            slot->setParent(nullptr);
}

void Armature::updateBones()
{
    // Slots build on their bones' maps, so all bones are posed before the first slot is updated.
    updateBonePoses();
    for (Slot* slot : _slots) {
        slot->updateGlobalMatrix();
        slot->_updateTransform();
    }
}

namespace {

// The map of the parent's pose that a bone's own pose follows: without the
// parent's scale, mirroring or turn where the bone does not take them on,
// and without its place (the bone's place follows it only when it takes it).
Matrix inheritedMap(const Bone& bone)
{
    Matrix m = bone.parent != nullptr ? bone.parent->globalMatrix : Matrix();
    m.tx = m.ty = 0.0f;
    if (!bone.inheritScale) {
        const float x = std::hypot(m.a, m.b), y = std::hypot(m.c, m.d);
        // An axis of zero length has no direction to keep, so a collapsed map is left as it is.
        if (x > 0.0f && y > 0.0f) {
            m.a /= x;
            m.b /= x;
            m.c /= y;
            m.d /= y;
        }
    }
    // A negative determinant means mirrored. Negating the y axis undoes that and leaves the x
    // axis, and so the rotation, alone.
    if (!bone.inheritReflection && m.a * m.d - m.b * m.c < 0.0f) {
        m.c = -m.c;
        m.d = -m.d;
    }
    if (!bone.inheritRotation) {
        // Turns the map back by its x axis's angle, so that axis ends up along +x while any scale
        // and skew remain.
        const float turn = -std::atan2(m.b, m.a);
        const float cosine = std::cos(turn), sine = std::sin(turn);
        const Matrix back{cosine, sine, -sine, cosine, 0.0f, 0.0f};
        m = back * m;
    }
    return m;
}

}  // namespace

void Armature::updateBonePoses()
{
    auto pose = [this]() {
        for (Bone* bone : _bones) {
            // Animation values are relative to the origin pose: places and angles add, scales
            // multiply.
            Transform local = bone->origin;
            local.x += bone->animationPose.x;
            local.y += bone->animationPose.y;
            local.rotation += bone->animationPose.rotation + bone->constraintRotation;
            local.skew += bone->animationPose.skew;
            local.scaleX *= bone->animationPose.scaleX;
            local.scaleY *= bone->animationPose.scaleY;
            const Bone* parent = bone->parent;
            // Parents come first in the list, so their pose is this step's.
            const Matrix matrix = Matrix::of(local);
            // Only the turn and scale part of this product is kept under a parent; the place is
            // set just below. It goes through the parent's full map, scale and turn included, even
            // when the bone does not inherit those.
            bone->globalMatrix = parent != nullptr ? inheritedMap(*bone) * matrix : matrix;
            if (parent != nullptr && bone->inheritTranslation)
                parent->globalMatrix.apply(local.x, local.y, bone->globalMatrix.tx, bone->globalMatrix.ty);
            else if (parent != nullptr) {
                // Without the parent's translation the local place counts directly in the
                // armature's space.
                bone->globalMatrix.tx = local.x;
                bone->globalMatrix.ty = local.y;
            }
            // The expected angle keeps whole turns: a parent at 20 and a bone at 350 expect 370,
            // so the 10 that atan2 finds becomes 370.
            bone->global = bone->globalMatrix.decompose(
                parent != nullptr && bone->inheritRotation ? parent->global.rotation + local.rotation : local.rotation);
        }
    };
    // applyConstraint adds to this value, so without the reset the turns would pile up from step
    // to step.
    for (Bone* bone : _bones)
        bone->constraintRotation = 0.0f;
    // Constraints measure global places, so a full pose is needed before the first one, and
    // another after each so that the next sees its effect.
    pose();
    // Constraints turn their bones after the animation, one after another.
    for (const IKTemplate& constraint : _constraints) {
        applyConstraint(constraint);
        pose();
    }
    // A flipped armature: every bone's map after the mirror, so the slots,
    // their displays and the skinned vertices follow.
    if (_flipX || _flipY) {
        Matrix mirror;
        mirror.a = _flipX ? -1.0f : 1.0f;
        mirror.d = _flipY ? -1.0f : 1.0f;
        for (Bone* bone : _bones) {
            // Applied after the constraints and once per finished map. Mirroring inside the pose
            // loop would pass the flip on to the children a second time.
            bone->globalMatrix = mirror * bone->globalMatrix;
            bone->global = bone->globalMatrix.decompose(bone->global.rotation);
        }
    }
}

namespace {

float directionOf(float x, float y) { return std::atan2(y, x) / kRadians; }

// The turn from one direction to another, in (-180, 180].
float turnBetween(float from, float to)
{
    // From 170 to -170 the difference is -340, which becomes a turn of 20.
    float turn = std::fmod(to - from, 360.0f);
    if (turn > 180.0f)
        turn -= 360.0f;
    if (turn <= -180.0f)
        turn += 360.0f;
    // A broken pose gives no turn, which keeps NaN out of the bones' constraint rotation.
    return std::isfinite(turn) ? turn : 0.0f;
}

// A bone's own turn that turns its global x axis by `turn`: reversed under
// a mirrored parent.
float localTurn(const Bone* bone, float turn)
{
    if (bone->parent != nullptr) {
        // Tests the map the bone really inherits, so a mirror that it does not take on leaves the
        // sign alone.
        const Matrix m = inheritedMap(*bone);
        if (m.a * m.d - m.b * m.c < 0.0f)
            return -turn;
    }
    return turn;
}

}  // namespace

// Only adds to the `constraintRotation` of the bones involved; the pose that follows in
// updateBonePoses makes the turns visible.
void Armature::applyConstraint(const IKTemplate& constraint)
{
    Bone* bone = getBone(constraint.bone);
    Bone* target = getBone(constraint.target);
    if (bone == nullptr || target == nullptr || target == bone)
        return;
    const float weight = std::min(1.0f, std::max(0.0f, constraint.weight));
    const float tx = target->global.x, ty = target->global.y;
    // A chain needs a parent to bend; without one the bone is solved alone.
    Bone* parent = constraint.chain > 0 ? bone->parent : nullptr;
    if (parent == nullptr) {
        // One bone: its x axis points at the target.
        const float turn = turnBetween(bone->global.rotation, directionOf(tx - bone->global.x, ty - bone->global.y));
        // At weight 0.5 a bone at 0 degrees with its target at 90 turns by 45.
        bone->constraintRotation += localTurn(bone, turn * weight);
        return;
    }
    // Two bones: the parent turns so that the bone's end (its length along
    // its x axis) can reach the target, bending the chain to the side asked.
    const float px = parent->global.x, py = parent->global.y;
    const float bx = bone->global.x, by = bone->global.y;
    float ex = 0.0f, ey = 0.0f;
    bone->globalMatrix.apply(bone->length, 0.0f, ex, ey);
    // Both lengths are measured between global points, so the bones' scales are already in them.
    const float upper = std::hypot(bx - px, by - py);
    const float lower = std::hypot(ex - bx, ey - by);
    float reach = std::hypot(tx - px, ty - py);
    if (upper <= 0.0f || !std::isfinite(upper) || !std::isfinite(lower))
        return;
    // Keeps the distance to what the two bones can span, so a triangle always exists. With lengths
    // 50 and 30, a target 100 away counts as 80 and one 10 away as 20.
    reach = std::min(upper + lower, std::max(std::fabs(upper - lower), reach));
    // The law of cosines gives the angle at the parent. With upper 30, lower 40 and reach 50 it is
    // 1800 / 3000 = 0.6, about 53 degrees.
    float cosine = reach > 0.0f ? (upper * upper + reach * reach - lower * lower) / (2.0f * upper * reach) : 1.0f;
    // Rounding can push the value just past 1, where acos would give NaN.
    cosine = std::min(1.0f, std::max(-1.0f, cosine));
    const float opening = std::acos(cosine) / kRadians;
    const float toTarget = directionOf(tx - px, ty - py);
    const float upperDirection = toTarget + (constraint.bendPositive ? -opening : opening);
    const float parentTurn = turnBetween(directionOf(bx - px, by - py), upperDirection) * weight;
    parent->constraintRotation += localTurn(parent, parentTurn);
    // Where the bone's origin goes with the parent's turn, and the bone's
    // turn from there to the target.
    const float r = parentTurn * kRadians;
    // Uses the weighted parent turn, so that at partial weight the bone aims from where its origin
    // really ends up.
    const float nbx = px + (bx - px) * std::cos(r) - (by - py) * std::sin(r);
    const float nby = py + (bx - px) * std::sin(r) + (by - py) * std::cos(r);
    // The parent's turn is counted as already carrying the bone, so only the remainder up to the
    // target direction is added.
    const float boneTurn =
        turnBetween(bone->global.rotation + parentTurn, directionOf(tx - nbx, ty - nby)) * weight;
    bone->constraintRotation += localTurn(bone, boneTurn);
}

Slot* Armature::getSlot(const std::string& slotName) const
{
    for (Slot* slot : _slots)
        if (slot->name == slotName)
            return slot;
    return nullptr;
}

// The bone is set after the list call because joining the list sets the slot's parent itself. An
// unknown bone name leaves the slot without a bone.
void Armature::addSlot(Slot* slot, const std::string& boneName)
{
    if (slot == nullptr)
        return;
    _addSlotToSlotList(slot);
    slot->setParent(getBone(boneName));
}

void Armature::removeSlot(Slot* slot)
{
    _removeSlotFromSlotList(slot);
}

void Armature::_addSlotToSlotList(Slot* slot)
{
    if (slot == nullptr || slot->_armature == this)
        return;
    // Copied now because detachSlot clears the slot's parent.
    const std::string boneName = slot->getParent() != nullptr ? slot->getParent()->name : std::string();
    const bool hadBone = slot->getParent() != nullptr;
    // detachSlot rather than removeSlot, so the old armature does not keep the slot among its
    // taken-out ones.
    if (slot->_armature != nullptr)
        slot->_armature->detachSlot(slot);
    if (slot->_keeper != nullptr)
        slot->_keeper->forgetTakenOut(slot);
    slot->_armature = this;
    // Only an animation started from now on puts its display back.
    slot->_displayPosedBy = _animation != nullptr ? _animation->_madeStates : 0;
    _slots.push_back(slot);
    listsChanged();
    // A bone of another armature goes with it; this one's of that name takes its place.
    slot->setParent(hadBone ? getBone(boneName) : nullptr);
    slot->_moveDisplay(this);
}

// Marks the slot as one that this armature releases; slots added without the mark are only
// unlinked in release().
void Armature::_addOwnedSlot(Slot* slot)
{
    _addSlotToSlotList(slot);
    if (slot != nullptr)
        slot->_kitOwned = true;
}

void Armature::_removeSlotFromSlotList(Slot* slot)
{
    // An owned slot that is taken out still needs someone to release it, so this armature stays
    // its keeper until the slot joins an armature again or goes away.
    if (detachSlot(slot) && slot->_kitOwned) {
        slot->_keeper = this;
        _takenOut.push_back(slot);
    }
}

// Returns false and changes nothing if the slot is not in this armature's list, which lets
// _removeSlotFromSlotList skip it.
bool Armature::detachSlot(Slot* slot)
{
    auto found = std::find(_slots.begin(), _slots.end(), slot);
    if (found == _slots.end())
        return false;
    _slots.erase(found);
    listsChanged();
    slot->_armature = nullptr;
    slot->setParent(nullptr);
    slot->_moveDisplay(nullptr);
    return true;
}

void Armature::forgetTakenOut(Slot* slot)
{
    _takenOut.erase(std::remove(_takenOut.begin(), _takenOut.end(), slot), _takenOut.end());
    slot->_keeper = nullptr;
}

Slot* Armature::intersectsSegment(float xA, float yA, float xB, float yB, Point* intersectionPointA,
                                  Point* intersectionPointB, Point* normalRadians) const
{
    Slot* nearest = nullptr;
    // Above any position on the segment, so the first hit always replaces it.
    float nearestAt = 2.0f;
    for (Slot* slot : _slots) {
        float firstAt = 0.0f, lastAt = 0.0f;
        // The strict comparison leaves a tie with the slot that comes earlier in the list.
        if (slot->segmentCrossings(xA, yA, xB, yB, firstAt, lastAt, nullptr, nullptr, nullptr) != 0 &&
            firstAt < nearestAt) {
            nearest = slot;
            nearestAt = firstAt;
        }
    }
    if (nearest != nullptr)
        nearest->intersectsSegment(xA, yA, xB, yB, intersectionPointA, intersectionPointB, normalRadians);
    return nearest;
}

// Returns the first hit in list order, which need not be the slot drawn on top.
Slot* Armature::containsPoint(float x, float y) const
{
    for (Slot* slot : _slots)
        if (slot->containsPoint(x, y))
            return slot;
    return nullptr;
}

}  // namespace dragonBones
