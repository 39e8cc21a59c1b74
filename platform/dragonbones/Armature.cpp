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
    if (!std::isfinite(angle) || !std::isfinite(near) || std::fabs(near) > 1e7f)
        return angle;
    return angle + 360.0f * std::round((near - angle) / 360.0f);
}

// The point a cubic Bezier piece reaches at t along one axis.
float cubic(float p0, float p1, float p2, float p3, float t)
{
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

// The curve's height where it has come `progress` across.
float curveValue(const std::vector<float>& samples, float progress)
{
    // Points: (0, 0), the control points, (1, 1); three more for each further piece.
    std::vector<float> xs{0.0f}, ys{0.0f};
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        xs.push_back(samples[i]);
        ys.push_back(samples[i + 1]);
    }
    xs.push_back(1.0f);
    ys.push_back(1.0f);
    if ((xs.size() - 1) % 3 != 0) {
        // Not whole cubic pieces: straight lines through the points.
        for (std::size_t i = 1; i < xs.size(); ++i)
            if (progress <= xs[i] || i + 1 == xs.size()) {
                const float span = xs[i] - xs[i - 1];
                const float t = span > 0.0f ? (progress - xs[i - 1]) / span : 1.0f;
                return ys[i - 1] + (ys[i] - ys[i - 1]) * std::min(1.0f, std::max(0.0f, t));
            }
        return progress;
    }
    for (std::size_t i = 0; i + 3 < xs.size(); i += 3) {
        if (progress > xs[i + 3] && i + 4 < xs.size())
            continue;
        // The piece's x grows with t: find t by halving.
        float low = 0.0f, high = 1.0f;
        for (int step = 0; step < 24; ++step) {
            const float middle = (low + high) * 0.5f;
            if (cubic(xs[i], xs[i + 1], xs[i + 2], xs[i + 3], middle) < progress)
                low = middle;
            else
                high = middle;
        }
        return cubic(ys[i], ys[i + 1], ys[i + 2], ys[i + 3], (low + high) * 0.5f);
    }
    return progress;
}

}  // namespace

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
    if (det == 0.0f || !std::isfinite(det))
        return Matrix();
    Matrix m;
    m.a = d / det;
    m.b = -b / det;
    m.c = -c / det;
    m.d = a / det;
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    return m;
}

void Matrix::apply(float x, float y, float& outX, float& outY) const
{
    outX = a * x + c * y + tx;
    outY = b * x + d * y + ty;
}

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

float easedProgress(const TimelineKey& key, float progress)
{
    progress = std::min(1.0f, std::max(0.0f, progress));
    if (!key.curve.empty())
        return curveValue(key.curve, progress);
    const float e = key.easing;
    if (e == 0.0f || !std::isfinite(e))
        return progress;
    if (e < 0.0f)  // slow start
        return progress + (progress * progress - progress) * std::min(1.0f, -e);
    if (e <= 1.0f) {  // slow end
        const float out = 1.0f - (1.0f - progress) * (1.0f - progress);
        return progress + (out - progress) * e;
    }
    // Slow at both ends.
    const float inOut = progress < 0.5f ? 2.0f * progress * progress
                                        : 1.0f - 2.0f * (1.0f - progress) * (1.0f - progress);
    return progress + (inOut - progress) * std::min(1.0f, e - 1.0f);
}

Slot::~Slot()
{
    if (_armature != nullptr)
        _armature->_removeSlotFromSlotList(this);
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
    const int index = getDisplayIndex();
    return index >= 0 && static_cast<std::size_t>(index) < displayData.size() &&
                   static_cast<std::size_t>(index) < displayNames.size()
               ? &displayData[index]
               : nullptr;
}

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

bool Slot::meshVertices(std::vector<float>& out) const
{
    const DisplayTemplate* display = currentDisplayData();
    out.clear();
    if (display == nullptr || display->type != "mesh")
        return false;
    const std::vector<float>& vertices = display->vertices;
    const std::size_t count = vertices.size() / 2;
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
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        float bx = 0.0f, by = 0.0f;
        _globalMatrix.apply(0.0f, 0.0f, bx, by);
        float x = 0.0f, y = 0.0f;
        float sx = 0.0f, sy = 0.0f;
        display->slotPose.apply(vertices[i * 2] + offset(i * 2), vertices[i * 2 + 1] + offset(i * 2 + 1), sx, sy);
        const int boneCount = at < weights.size() ? static_cast<int>(weights[at++]) : 0;
        bool any = false;
        for (int j = 0; j < boneCount && at + 1 < weights.size(); ++j, at += 2) {
            const int boneIndex = static_cast<int>(weights[at]);
            const float weight = weights[at + 1];
            if (boneIndex < 0 || static_cast<std::size_t>(boneIndex) >= bones.size())
                continue;
            auto pose = display->bonePoses.find(boneIndex);
            const Matrix bind = pose != display->bonePoses.end() ? pose->second.inverted() : Matrix();
            float lx = 0.0f, ly = 0.0f;
            bind.apply(sx, sy, lx, ly);
            float wx = 0.0f, wy = 0.0f;
            bones[boneIndex]->globalMatrix.apply(lx, ly, wx, wy);
            x += wx * weight;
            y += wy * weight;
            any = true;
        }
        out[i * 2] = any ? x : bx;
        out[i * 2 + 1] = any ? y : by;
    }
    return true;
}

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
    if (shown != _childArmature && (shown != nullptr || std::find(_childArmatures.begin(), _childArmatures.end(),
                                                                   _childArmature) != _childArmatures.end()))
        setChildArmature(shown);
}

void Slot::disposeChildArmatures()
{
    std::vector<Armature*> children;
    children.swap(_childArmatures);
    for (Armature* child : children)
        if (child != nullptr) {
            if (_childArmature == child)
                setChildArmature(nullptr);
            child->dispose();
        }
}

namespace {

// Crossings of the segment from a to b (local space) with the outline of a
// bounding box: segment positions and outward normals (local space).
struct Crossing {
    float at;
    float nx, ny;
};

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
        if (denominator == 0.0f)
            continue;
        const float t = ((px - ax) * ey - (py - ay) * ex) / denominator;
        const float u = ((px - ax) * dy - (py - ay) * dx) / denominator;
        if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f)
            continue;
        float nx = ey, ny = -ex;
        if (nx * ((px + qx) * 0.5f - cx) + ny * ((py + qy) * 0.5f - cy) < 0.0f) {
            nx = -nx;
            ny = -ny;
        }
        out.push_back({t, nx, ny});
    }
}

bool insidePolygon(const std::vector<float>& points, float x, float y)
{
    bool inside = false;
    const std::size_t count = points.size() / 2;
    for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
        const float xi = points[i * 2], yi = points[i * 2 + 1], xj = points[j * 2], yj = points[j * 2 + 1];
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

int Slot::segmentCrossings(float xA, float yA, float xB, float yB, float& firstAt, float& lastAt,
                           Point* intersectionPointA, Point* intersectionPointB, Point* normalRadians)
{
    const DisplayTemplate* box = currentDisplayData();
    if (box == nullptr || box->type != "boundingBox" || !getVisible())
        return 0;
    updateGlobalMatrix();
    // Into the box's own space: the display space has y up, the data y down.
    Matrix flip;
    flip.d = -1.0f;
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
        const float a = dx * dx + dy * dy, b = 2.0f * (px * dx + py * dy), c = px * px + py * py - 1.0f;
        aInside = c < 0.0f;
        const float discriminant = b * b - 4.0f * a * c;
        if (a > 0.0f && discriminant >= 0.0f) {
            const float root = std::sqrt(discriminant);
            for (float t : {(-b - root) / (2.0f * a), (-b + root) / (2.0f * a)})
                if (t >= 0.0f && t <= 1.0f) {
                    const float x = px + dx * t, y = py + dy * t;
                    crossings.push_back({t, x / rx, y / ry});
                }
        }
    } else {
        std::vector<float> points;
        if (box->subType == "polygon") {
            points = box->vertices;
        } else {
            const float w = box->width * 0.5f, h = box->height * 0.5f;
            points = {-w, -h, w, -h, w, h, -w, h};
        }
        if (points.size() < 6)
            return 0;
        aInside = insidePolygon(points, ax, ay);
        crossPolygon(points, ax, ay, bx, by, crossings);
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.at < r.at; });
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
            const float nx = toBox.a * crossing.nx + toBox.b * crossing.ny;
            const float ny = toBox.c * crossing.nx + toBox.d * crossing.ny;
            return std::atan2(ny, nx);
        };
        normalRadians->x = angle(first);
        normalRadians->y = angle(last);
    }
    if (crossings.size() == 1)
        return aInside ? 2 : 1;
    return 3;
}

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
    showChildArmature();
    _updateDisplay();
    return true;
}

bool Slot::_setZorder(int value)
{
    if (value == _zOrder)
        return false;
    _zOrder = value;
    return true;
}

void AnimationState::post(const char* type, const std::string& eventName)
{
    auto* event = new EventObject();
    event->type = type;
    event->name = eventName;
    event->animationName = name;
    event->armature = _armature;
    event->animationState = this;
    queueKitEvent(event);
}

void AnimationState::postKeys(float from, float to, bool fromStart)
{
    auto passed = [&](float time) { return (fromStart ? time >= from : time > from) && time <= to; };
    if (_actions != nullptr && _armature != nullptr)
        for (const ActionKey& key : *_actions)
            if (passed(key.time))
                for (const ActionTemplate& action : key.actions)
                    _armature->bufferAction(action);
    if (_keys == nullptr)
        return;
    for (const FrameEvent& key : *_keys)
        if (passed(key.time))
            post(key.type.c_str(), key.name);
}

void AnimationState::fadeOut(float fadeOutTime, bool pausePlayhead)
{
    _fadeOutPosted = false;
    pausePlayheadOnFade = pausePlayhead;
    if (fadeOutTime <= 0.0f) {
        _fadeState = 0;
        _fadeWeight = 0.0f;
        _playing = false;
        return;
    }
    _fadeState = 1;
    _fadeTime = 0.0f;
    fadeTotalTime = fadeOutTime;
}

void AnimationState::setCurrentTime(float value)
{
    _time = std::max(0.0f, value);
    if (totalTime > 0.0f && _time > totalTime)
        _time = playTimes > 0 ? totalTime : std::fmod(_time, totalTime);
}

void AnimationState::addBoneMask(const std::string& boneName, bool)
{
    if (!containsBoneMask(boneName))
        _boneMask.push_back(boneName);
}

void AnimationState::removeBoneMask(const std::string& boneName, bool)
{
    _boneMask.erase(std::remove(_boneMask.begin(), _boneMask.end(), boneName), _boneMask.end());
}

bool AnimationState::containsBoneMask(const std::string& boneName) const
{
    return std::find(_boneMask.begin(), _boneMask.end(), boneName) != _boneMask.end();
}

void AnimationState::advanceTime(float passedTime, float)
{
    if (!std::isfinite(passedTime) || passedTime < 0.0f)
        passedTime = 0.0f;
    // The first step posts "fadeIn", and "fadeInComplete" with it when the
    // state fades in at once; "start" follows the fade's events.
    const bool firstStep = !_started;
    if (firstStep) {
        _started = true;
        post(EventObject::FADE_IN);
        if (_fadeState == 0)
            post(EventObject::FADE_IN_COMPLETE);
    }
    if (!_fadeOutPosted) {
        _fadeOutPosted = true;
        post(EventObject::FADE_OUT);
    }
    if (_fadeState != 0) {
        _fadeTime += passedTime;
        const float progress = fadeTotalTime > 0.0f ? std::min(1.0f, _fadeTime / fadeTotalTime) : 1.0f;
        _fadeWeight = _fadeState < 0 ? progress : 1.0f - progress;
        if (progress >= 1.0f) {
            if (_fadeState > 0)
                _playing = false;
            post(_fadeState > 0 ? EventObject::FADE_OUT_COMPLETE : EventObject::FADE_IN_COMPLETE);
            _fadeState = 0;
        }
    }
    if (firstStep && _playing)
        post(EventObject::START);
    if (_fadeState > 0 && pausePlayheadOnFade)
        return;
    if (!_playing || isCompleted())
        return;
    float from = _time;
    bool fromStart = firstStep && _time <= 0.0f;
    _time += passedTime;
    if (totalTime <= 0.0f)
        return;
    // Each pass ends in a loop or the end of the play; a huge step posts the
    // keys of at most a few passes.
    int passes = 0;
    while (_time >= totalTime && !isCompleted()) {
        if (passes == 4 && _time >= 2.0f * totalTime) {
            // Skip whole passes at once, short of the last play; the time
            // keeps its place in the pass.
            double skip = std::floor(static_cast<double>(_time) / totalTime) - 1.0;
            if (playTimes > 0)
                skip = std::min(skip, static_cast<double>(playTimes) - _currentPlayTimes - 1.0);
            if (skip > 0.0) {
                _currentPlayTimes += static_cast<unsigned>(std::min(skip, 4.0e9));
                _time = std::fmod(_time, totalTime) + totalTime;
            }
        }
        if (++passes <= 4)
            postKeys(from, totalTime, fromStart);
        ++_currentPlayTimes;
        // Every loop ends with "loopComplete", the last one too; "complete"
        // follows the last.
        if (passes <= 4 || isCompleted())
            post(EventObject::LOOP_COMPLETE);
        if (isCompleted()) {
            _time = totalTime;
            post(EventObject::COMPLETE);
            return;
        }
        _time -= totalTime;
        from = 0.0f;
        fromStart = true;
    }
    postKeys(from, _time, fromStart);
}

Animation::~Animation() { forgetScriptObject(this); }

void Animation::init(Armature* armature)
{
    if (armature == nullptr || armature->getAnimation() == this)
        _armature = armature;
}

void Animation::addAnimation(const std::string& name, float duration, unsigned frameRate,
                             std::vector<FrameEvent> events, std::vector<BoneTimeline> bones,
                             std::vector<SlotTimeline> slots)
{
    _boneTimelines[name] = std::move(bones);
    _slotTimelines[name] = std::move(slots);
    if (_durations.count(name) == 0)
        _names.push_back(name);
    _durations[name] = duration;
    _frameRates[name] = frameRate == 0 ? 24 : frameRate;
    _events[name] = std::move(events);
    _playTimes.erase(name);
    _fadeInTimes.erase(name);
}

void Animation::setDataDefaults(const std::string& name, int playTimes, float fadeInTime)
{
    if (_durations.count(name) == 0)
        return;
    _playTimes[name] = std::max(0, playTimes);
    _fadeInTimes[name] = std::isfinite(fadeInTime) ? std::max(0.0f, fadeInTime) : 0.0f;
}

void Animation::addTimelines(const std::string& name, std::vector<ZOrderKey> zOrder,
                             std::vector<DeformTimeline> deforms, std::vector<ActionKey> actions)
{
    _zOrderTimelines[name] = std::move(zOrder);
    _deformTimelines[name] = std::move(deforms);
    _actionKeys[name] = std::move(actions);
}

void Animation::reset()
{
    _states.clear();
    _lastState = nullptr;
    _lastName.clear();
}

void Animation::stop(const std::string& animationName)
{
    if (animationName.empty()) {
        for (auto& state : _states)
            state->stop();
    } else if (AnimationState* state = getState(animationName)) {
        state->stop();
    }
}

AnimationState* Animation::play(const std::string& animationName, int playTimes)
{
    if (animationName.empty()) {
        if (_lastState != nullptr && !_lastState->isCompleted()) {
            _lastState->play();
            return _lastState;
        }
        if (_names.empty())
            return nullptr;
        return fadeIn(_lastName.empty() ? _names.front() : _lastName, 0.0f, playTimes);
    }
    return fadeIn(animationName, 0.0f, playTimes);
}

AnimationState* Animation::fadeIn(const std::string& animationName, float fadeInTime, int playTimes, int layer,
                                  const std::string& group, int fadeOutMode)
{
    auto found = _durations.find(animationName);
    if (found == _durations.end())
        return nullptr;
    if (!(fadeInTime >= 0.0f)) {
        auto data = _fadeInTimes.find(animationName);
        fadeInTime = data != _fadeInTimes.end() ? data->second : 0.0f;
    }
    if (playTimes < 0) {
        auto data = _playTimes.find(animationName);
        playTimes = data != _playTimes.end() ? data->second : 1;
    }
    // Mode 0 keeps every state; the others fade out the states of the same
    // layer (and group, where the mode asks for it). Released states end.
    for (auto it = _states.begin(); it != _states.end();) {
        AnimationState& other = **it;
        const bool sameLayer = other.layer == layer;
        const bool hit = fadeOutMode == 4 || (fadeOutMode != 0 && sameLayer &&
                                              (fadeOutMode == 1 || fadeOutMode == 2 || other.group == group));
        if (hit && fadeInTime <= 0.0f) {
            if (_lastState == it->get())
                _lastState = nullptr;
            it = _states.erase(it);
            continue;
        }
        if (hit)
            other.fadeOut(fadeInTime, true);
        ++it;
    }
    auto state = std::make_unique<AnimationState>();
    state->name = animationName;
    state->group = group;
    state->layer = layer;
    state->playTimes = playTimes;
    state->totalTime = found->second;
    state->_armature = _armature;
    state->_keys = &_events[animationName];
    state->_actions = &_actionKeys[animationName];
    if (fadeInTime > 0.0f) {
        state->_fadeState = -1;
        state->_fadeWeight = 0.0f;
        state->fadeTotalTime = fadeInTime;
    }
    _lastState = state.get();
    _lastName = animationName;
    _states.push_back(std::move(state));
    return _lastState;
}

AnimationState* Animation::gotoAndPlayByTime(const std::string& animationName, float time, int playTimes)
{
    AnimationState* state = fadeIn(animationName, 0.0f, playTimes);
    if (state != nullptr)
        state->setCurrentTime(time);
    return state;
}

AnimationState* Animation::gotoAndPlayByFrame(const std::string& animationName, unsigned frame, int playTimes)
{
    AnimationState* state = fadeIn(animationName, 0.0f, playTimes);
    if (state != nullptr)
        state->setCurrentTime(static_cast<float>(frame) / static_cast<float>(_frameRates[animationName]));
    return state;
}

AnimationState* Animation::gotoAndPlayByProgress(const std::string& animationName, float progress, int playTimes)
{
    AnimationState* state = fadeIn(animationName, 0.0f, playTimes);
    if (state != nullptr)
        state->setCurrentTime(state->totalTime * std::min(1.0f, std::max(0.0f, progress)));
    return state;
}

AnimationState* Animation::gotoAndStopByTime(const std::string& animationName, float time)
{
    AnimationState* state = gotoAndPlayByTime(animationName, time, 1);
    if (state != nullptr)
        state->stop();
    return state;
}

AnimationState* Animation::gotoAndStopByFrame(const std::string& animationName, unsigned frame)
{
    AnimationState* state = gotoAndPlayByFrame(animationName, frame, 1);
    if (state != nullptr)
        state->stop();
    return state;
}

AnimationState* Animation::gotoAndStopByProgress(const std::string& animationName, float progress)
{
    AnimationState* state = gotoAndPlayByProgress(animationName, progress, 1);
    if (state != nullptr)
        state->stop();
    return state;
}

AnimationState* Animation::getState(const std::string& animationName) const
{
    for (auto it = _states.rbegin(); it != _states.rend(); ++it)
        if ((*it)->name == animationName)
            return it->get();
    return nullptr;
}

bool Animation::isPlaying() const
{
    return std::any_of(_states.begin(), _states.end(), [](const auto& state) { return state->isPlaying(); });
}

bool Animation::isCompleted() const
{
    return _lastState != nullptr && _lastState->isCompleted();
}

namespace {

// The key in force at time and how far its tween to the next key has come
// (0 when it holds); null before the first key.
const TimelineKey* keyAt(const std::vector<TimelineKey>& keys, float time, const TimelineKey*& next, float& progress)
{
    next = nullptr;
    progress = 0.0f;
    if (keys.empty() || time < keys.front().time)
        return nullptr;
    auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                  [](float t, const TimelineKey& key) { return t < key.time; });
    const TimelineKey& key = *(after - 1);
    if (key.tween && after != keys.end() && after->time > key.time) {
        next = &*after;
        progress = easedProgress(key, (time - key.time) / (after->time - key.time));
    }
    return &key;
}

// The key values at time: held from each key, or moving on to the next one
// along the key's easing or curve when it tweens; false before the first key.
bool sample(const std::vector<TimelineKey>& keys, float time, float& a, float& b)
{
    const TimelineKey* next = nullptr;
    float progress = 0.0f;
    const TimelineKey* key = keyAt(keys, time, next, progress);
    if (key == nullptr)
        return false;
    a = key->a;
    b = key->b;
    if (next != nullptr) {
        a += (next->a - key->a) * progress;
        b += (next->b - key->b) * progress;
    }
    return true;
}

float mix(float from, float to, float progress) { return from + (to - from) * progress; }

// A rotation key's turn (and skew) at time: tweens turn the shorter way
// unless the key asks for its turns.
bool sampleRotation(const std::vector<TimelineKey>& keys, float time, float& rotation, float& skew)
{
    const TimelineKey* next = nullptr;
    float progress = 0.0f;
    const TimelineKey* key = keyAt(keys, time, next, progress);
    if (key == nullptr)
        return false;
    rotation = key->a;
    skew = key->b;
    if (next != nullptr) {
        float turn = std::remainder(next->a - key->a, 360.0f);
        if (turn == -180.0f)
            turn = 180.0f;
        // Asked turns: clockwise (positive) or not, with further full turns.
        if (key->clockwise > 0 && turn < 0.0f)
            turn += 360.0f;
        else if (key->clockwise < 0 && turn > 0.0f)
            turn -= 360.0f;
        if (key->clockwise != 0)
            turn += 360.0f * static_cast<float>(key->clockwise - (key->clockwise > 0 ? 1 : -1));
        rotation += (std::isfinite(turn) ? turn : 0.0f) * progress;
        skew += (next->b - key->b) * progress;
    }
    return true;
}

bool sampleColor(const std::vector<TimelineKey>& keys, float time, ColorTransform& color)
{
    const TimelineKey* next = nullptr;
    float progress = 0.0f;
    const TimelineKey* key = keyAt(keys, time, next, progress);
    if (key == nullptr)
        return false;
    color = key->color;
    if (next != nullptr) {
        const ColorTransform& to = next->color;
        color.alphaMultiplier = mix(color.alphaMultiplier, to.alphaMultiplier, progress);
        color.redMultiplier = mix(color.redMultiplier, to.redMultiplier, progress);
        color.greenMultiplier = mix(color.greenMultiplier, to.greenMultiplier, progress);
        color.blueMultiplier = mix(color.blueMultiplier, to.blueMultiplier, progress);
        color.alphaOffset = mix(color.alphaOffset, to.alphaOffset, progress);
        color.redOffset = mix(color.redOffset, to.redOffset, progress);
        color.greenOffset = mix(color.greenOffset, to.greenOffset, progress);
        color.blueOffset = mix(color.blueOffset, to.blueOffset, progress);
    }
    return true;
}

// The offsets of the first `count` vertex values at time.
bool sampleVertices(const std::vector<TimelineKey>& keys, float time, std::size_t count, std::vector<float>& offsets)
{
    const TimelineKey* next = nullptr;
    float progress = 0.0f;
    const TimelineKey* key = keyAt(keys, time, next, progress);
    if (key == nullptr)
        return false;
    auto valueOf = [](const TimelineKey& k, std::size_t i) {
        return i >= k.vertexOffset && i - k.vertexOffset < k.vertices.size() ? k.vertices[i - k.vertexOffset] : 0.0f;
    };
    offsets.assign(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i)
        offsets[i] = next != nullptr ? mix(valueOf(*key, i), valueOf(*next, i), progress) : valueOf(*key, i);
    return true;
}

}  // namespace

void Animation::applyTimelines()
{
    if (_armature == nullptr)
        return;
    for (Bone* bone : _armature->getBones())
        bone->animationPose = Transform();
    // Every state adds its bone offsets by its weight; a bone mask keeps a
    // state to the listed bones. The last state with weight sets the slots'
    // displays.
    const AnimationState* shown = nullptr;
    for (const auto& state : _states) {
        const float weight = state->weight();
        if (weight <= 0.0f)
            continue;
        const float time = state->getCurrentTime();
        for (const BoneTimeline& timeline : _boneTimelines[state->name]) {
            Bone* bone = _armature->getBone(timeline.bone);
            if (bone == nullptr || (!state->_boneMask.empty() && !state->containsBoneMask(timeline.bone)))
                continue;
            Transform& pose = bone->animationPose;
            float a = 0.0f, b = 0.0f;
            if (sample(timeline.translate, time, a, b)) {
                pose.x += a * weight;
                pose.y += b * weight;
            }
            if (sampleRotation(timeline.rotate, time, a, b)) {
                pose.rotation += a * weight;
                pose.skew += b * weight;
            }
            if (sample(timeline.scale, time, a, b)) {
                pose.scaleX += (a - 1.0f) * weight;
                pose.scaleY += (b - 1.0f) * weight;
            }
        }
        if (!state->isFadeOut())
            shown = state.get();
    }
    // Colours, vertex offsets and the draw order are the shown state's, else
    // the setup's.
    std::vector<ColorTransform> colors;
    std::vector<std::vector<float>> deforms(_armature->getSlots().size());
    for (Slot* slot : _armature->getSlots())
        colors.push_back(slot->originColor);
    std::vector<int> order;
    if (shown != nullptr) {
        // The first slot of each name.
        std::unordered_map<std::string, int> slotIndexes;
        for (std::size_t i = _armature->getSlots().size(); i-- > 0;)
            slotIndexes[_armature->getSlots()[i]->name] = static_cast<int>(i);
        auto slotIndex = [&slotIndexes](const std::string& name) {
            auto found = slotIndexes.find(name);
            return found != slotIndexes.end() ? found->second : -1;
        };
        const float time = shown->getCurrentTime();
        for (const SlotTimeline& timeline : _slotTimelines[shown->name]) {
            const int index = slotIndex(timeline.slot);
            if (index < 0)
                continue;
            Slot* slot = _armature->getSlots()[index];
            float display = 0.0f, unused = 0.0f;
            if (sample(timeline.display, time, display, unused))
                slot->_setDisplayIndex(static_cast<int>(display), true);
            sampleColor(timeline.color, time, colors[index]);
        }
        for (const DeformTimeline& timeline : _deformTimelines[shown->name]) {
            const int index = slotIndex(timeline.slot);
            if (index < 0)
                continue;
            const DisplayTemplate* display = _armature->getSlots()[index]->currentDisplayData();
            // One offset pair per vertex, weighted or not.
            if (display != nullptr && display->name == timeline.display)
                sampleVertices(timeline.keys, time, display->vertices.size(), deforms[index]);
        }
        const std::vector<ZOrderKey>& zOrder = _zOrderTimelines[shown->name];
        auto key = std::upper_bound(zOrder.begin(), zOrder.end(), time,
                                    [](float t, const ZOrderKey& k) { return t < k.time; });
        if (key != zOrder.begin())
            order = (key - 1)->offsets;
    }
    _armature->setDrawOrder(order);
    for (std::size_t i = 0; i < _armature->getSlots().size(); ++i) {
        Slot* slot = _armature->getSlots()[i];
        slot->setColor(colors[i]);
        slot->setDeform(std::move(deforms[i]));
    }
    _armature->updateBones();
}

void Animation::advanceTime(float passedTime)
{
    passedTime *= timeScale;
    for (auto& state : _states)
        state->advanceTime(passedTime, 0.0f);
    applyTimelines();
    // States that finished fading out go back to the kit.
    for (auto it = _states.begin(); it != _states.end();) {
        if ((*it)->isFadeComplete() && (*it)->weight() <= 0.0f) {
            if (_lastState == it->get())
                _lastState = nullptr;
            it = _states.erase(it);
        } else {
            ++it;
        }
    }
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

void Armature::release()
{
    forgetBuiltArmature(this);
    forgetKitEventSource(this);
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
        slot->_armature = nullptr;
        slot->_disposeDisplay();
        if (slot->_kitOwned) {
            slot->disposeChildArmatures();
            releaseKitObject(slot);
        }
    }
    _slots.clear();
    _actions.clear();
    if (_parent != nullptr && _parent->getChildArmature() == this)
        _parent->_childArmature = nullptr;
    _parent = nullptr;
    if (IArmatureProxy* proxy = _proxy) {
        _proxy = nullptr;
        if (proxy->getArmature() == this)
            proxy->dbClear();
    }
}

void Armature::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    release();
    releaseKitObject(this);
}

void Armature::advanceTime(float passedTime)
{
    _animation->advanceTime(passedTime);
    // Actions the step's keys asked for.
    std::vector<ActionTemplate> actions;
    actions.swap(_actions);
    for (const ActionTemplate& action : actions)
        runAction(action);
    // Child armatures shown by the slots move with this one.
    for (std::size_t i = 0; i < _slots.size(); ++i)
        if (Armature* child = _slots[i]->getChildArmature(); child != nullptr && child->getClock() == nullptr)
            child->advanceTime(passedTime);
}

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

void Armature::setDrawOrder(const std::vector<int>& offsets)
{
    const int count = static_cast<int>(_slots.size());
    // Setup order first; each listed slot moves by its offset and the others
    // fill the places left, keeping their order.
    std::vector<Slot*> setup(_slots);
    std::stable_sort(setup.begin(), setup.end(),
                     [](const Slot* l, const Slot* r) { return l->setupIndex < r->setupIndex; });
    std::vector<Slot*> order(count, nullptr);
    std::vector<bool> moved(count, false);
    for (std::size_t i = 0; i + 1 < offsets.size(); i += 2) {
        const int from = offsets[i];
        if (from < 0 || from >= count || moved[from])
            continue;
        const int to = from + offsets[i + 1];
        if (to < 0 || to >= count || order[to] != nullptr)
            continue;
        order[to] = setup[from];
        moved[from] = true;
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
    for (int i = 0; i < count; ++i)
        if (order[i] != nullptr && order[i]->_setZorder(i))
            order[i]->_updateZOrder();
}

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
    if (bone->armature != nullptr)
        bone->armature->_removeBoneFromBoneList(bone);
    bone->armature = this;
    _bones.push_back(bone);
    _boneNames.emplace(bone->name, bone);
}

void Armature::_removeBoneFromBoneList(Bone* bone)
{
    if (bone == nullptr || bone->armature != this)
        return;
    bone->armature = nullptr;
    _bones.erase(std::remove(_bones.begin(), _bones.end(), bone), _bones.end());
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
        if (x > 0.0f && y > 0.0f) {
            m.a /= x;
            m.b /= x;
            m.c /= y;
            m.d /= y;
        }
    }
    if (!bone.inheritReflection && m.a * m.d - m.b * m.c < 0.0f) {
        m.c = -m.c;
        m.d = -m.d;
    }
    if (!bone.inheritRotation) {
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
            bone->globalMatrix = parent != nullptr ? inheritedMap(*bone) * matrix : matrix;
            if (parent != nullptr && bone->inheritTranslation)
                parent->globalMatrix.apply(local.x, local.y, bone->globalMatrix.tx, bone->globalMatrix.ty);
            else if (parent != nullptr) {
                bone->globalMatrix.tx = local.x;
                bone->globalMatrix.ty = local.y;
            }
            bone->global = bone->globalMatrix.decompose(
                parent != nullptr && bone->inheritRotation ? parent->global.rotation + local.rotation : local.rotation);
        }
    };
    for (Bone* bone : _bones)
        bone->constraintRotation = 0.0f;
    pose();
    // Constraints turn their bones after the animation, one after another.
    for (const IKTemplate& constraint : _constraints) {
        applyConstraint(constraint);
        pose();
    }
}

namespace {

float directionOf(float x, float y) { return std::atan2(y, x) / kRadians; }

// The turn from one direction to another, in (-180, 180].
float turnBetween(float from, float to)
{
    float turn = std::fmod(to - from, 360.0f);
    if (turn > 180.0f)
        turn -= 360.0f;
    if (turn <= -180.0f)
        turn += 360.0f;
    return std::isfinite(turn) ? turn : 0.0f;
}

// A bone's own turn that turns its global x axis by `turn`: reversed under
// a mirrored parent.
float localTurn(const Bone* bone, float turn)
{
    if (bone->parent != nullptr) {
        const Matrix m = inheritedMap(*bone);
        if (m.a * m.d - m.b * m.c < 0.0f)
            return -turn;
    }
    return turn;
}

}  // namespace

void Armature::applyConstraint(const IKTemplate& constraint)
{
    Bone* bone = getBone(constraint.bone);
    Bone* target = getBone(constraint.target);
    if (bone == nullptr || target == nullptr || target == bone)
        return;
    const float weight = std::min(1.0f, std::max(0.0f, constraint.weight));
    const float tx = target->global.x, ty = target->global.y;
    Bone* parent = constraint.chain > 0 ? bone->parent : nullptr;
    if (parent == nullptr) {
        // One bone: its x axis points at the target.
        const float turn = turnBetween(bone->global.rotation, directionOf(tx - bone->global.x, ty - bone->global.y));
        bone->constraintRotation += localTurn(bone, turn * weight);
        return;
    }
    // Two bones: the parent turns so that the bone's end (its length along
    // its x axis) can reach the target, bending the chain to the side asked.
    const float px = parent->global.x, py = parent->global.y;
    const float bx = bone->global.x, by = bone->global.y;
    float ex = 0.0f, ey = 0.0f;
    bone->globalMatrix.apply(bone->length, 0.0f, ex, ey);
    const float upper = std::hypot(bx - px, by - py);
    const float lower = std::hypot(ex - bx, ey - by);
    float reach = std::hypot(tx - px, ty - py);
    if (upper <= 0.0f || !std::isfinite(upper) || !std::isfinite(lower))
        return;
    reach = std::min(upper + lower, std::max(std::fabs(upper - lower), reach));
    float cosine = reach > 0.0f ? (upper * upper + reach * reach - lower * lower) / (2.0f * upper * reach) : 1.0f;
    cosine = std::min(1.0f, std::max(-1.0f, cosine));
    const float opening = std::acos(cosine) / kRadians;
    const float toTarget = directionOf(tx - px, ty - py);
    const float upperDirection = toTarget + (constraint.bendPositive ? -opening : opening);
    const float parentTurn = turnBetween(directionOf(bx - px, by - py), upperDirection) * weight;
    parent->constraintRotation += localTurn(parent, parentTurn);
    // Where the bone's origin goes with the parent's turn, and the bone's
    // turn from there to the target.
    const float r = parentTurn * kRadians;
    const float nbx = px + (bx - px) * std::cos(r) - (by - py) * std::sin(r);
    const float nby = py + (bx - px) * std::sin(r) + (by - py) * std::cos(r);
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
    const std::string boneName = slot->getParent() != nullptr ? slot->getParent()->name : std::string();
    const bool hadBone = slot->getParent() != nullptr;
    if (slot->_armature != nullptr)
        slot->_armature->_removeSlotFromSlotList(slot);
    slot->_armature = this;
    _slots.push_back(slot);
    // A bone of another armature goes with it; this one's of that name takes its place.
    slot->setParent(hadBone ? getBone(boneName) : nullptr);
    slot->_moveDisplay(this);
}

void Armature::_addOwnedSlot(Slot* slot)
{
    _addSlotToSlotList(slot);
    if (slot != nullptr)
        slot->_kitOwned = true;
}

void Armature::_removeSlotFromSlotList(Slot* slot)
{
    auto found = std::find(_slots.begin(), _slots.end(), slot);
    if (found == _slots.end())
        return;
    _slots.erase(found);
    slot->_armature = nullptr;
    slot->setParent(nullptr);
    slot->_moveDisplay(nullptr);
}

Slot* Armature::intersectsSegment(float xA, float yA, float xB, float yB, Point* intersectionPointA,
                                  Point* intersectionPointB, Point* normalRadians) const
{
    Slot* nearest = nullptr;
    float nearestAt = 2.0f;
    for (Slot* slot : _slots) {
        float firstAt = 0.0f, lastAt = 0.0f;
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

Slot* Armature::containsPoint(float x, float y) const
{
    for (Slot* slot : _slots)
        if (slot->containsPoint(x, y))
            return slot;
    return nullptr;
}

}  // namespace dragonBones
