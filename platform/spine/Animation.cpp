// The animations: curves, and timelines applied to a skeleton at a time.
#include "SkeletonData.h"

#include <algorithm>
#include <cmath>

#include "Skeleton.h"

namespace spine {

// Maps the fraction of the way between two keys to the fraction of the value change. The curve is
// a cubic with fixed ends (0,0) and (1,1), so t is first found for the wanted x and y is then read
// at that t. With cx1 0.25, cx2 0.75 and both cy at 1, percent 0.5 gives t 0.5 and returns 0.875.
float Curve::apply(float percent) const
{
    // Zero progress keeps the earlier key's values until the next key is reached.
    if (kind == Kind::Stepped)
        return 0;
    if (kind == Kind::Linear)
        return percent;
    // x(t) rises from 0 to 1 as t does (control x within 0..1): bisect for t.
    auto at = [](float p1, float p2, float t) {
        const float u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    float low = 0, high = 1, t = percent;
    // Each round halves the interval, so 24 rounds narrow t to about 2^-24, close to float
    // precision.
    for (int i = 0; i < 24; ++i) {
        t = (low + high) / 2;
        if (at(cx1, cx2, t) < percent)
            low = t;
        else
            high = t;
    }
    return at(cy1, cy2, (low + high) / 2);
}

// Nothing is sorted or checked here: each timeline's keys must arrive in rising time order,
// because keyAt finds them by binary search.
Animation::Animation(std::string name, std::vector<Timeline> timelines, std::vector<EventKey> events, float duration)
    : _name(std::move(name)), _timelines(std::move(timelines)), _events(std::move(events)), _duration(duration)
{
}

// The angle in degrees brought into -180..180 (0 for a non-finite one).
float wrapDegrees(float angle)
{
    if (!std::isfinite(angle))
        return 0;
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 270
    // becomes -90 and -190 becomes 170, while 180 and -180 both stay as they are.
    angle = std::fmod(angle, 360.0f);
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    return angle;
}

namespace {

// The time within the animation: wrapped for a loop, else held at its end.
float localTime(float time, float duration, bool loop)
{
    // A looped time equal to the duration wraps to 0. Without a loop the time passes through
    // unclamped, and the end pose holds because keyAt keeps returning the last key.
    if (loop && duration > 0)
        return std::fmod(time, duration);
    return time;
}

// The last key at or before time; null before the first key.
const Key* keyAt(const std::vector<Key>& keys, float time, const Key** next)
{
    // Finds the first key strictly later than time, so a key counts from its exact time on, and of
    // several keys at one time the last wins. The returned pointers point into keys.
    auto after = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    *next = after == keys.end() ? nullptr : &*after;
    return after == keys.begin() ? nullptr : &*(after - 1);
}

// The key values at time, along each key's curve; false before the first
// key. `angles` takes the short way round between angle keys.
bool sample(const std::vector<Key>& keys, float time, std::vector<float>& out, bool angles = false)
{
    const Key* next = nullptr;
    const Key* prev = keyAt(keys, time, &next);
    if (!prev)
        return false;
    // The size of out follows the earlier key; when sample returns false, out still holds what an
    // earlier call left there.
    out = prev->values;
    if (!next)
        return true;
    const float span = next->time - prev->time;
    const float f = prev->curve.apply(span > 0 ? (time - prev->time) / span : 1.0f);
    for (std::size_t i = 0; i < out.size() && i < next->values.size(); ++i) {
        const float delta = next->values[i] - prev->values[i];
        // For angles from 170 to -170 the raw delta of -340 wraps to 20, so halfway gives 180 and
        // not 0.
        out[i] = prev->values[i] + (angles ? wrapDegrees(delta) : delta) * f;
    }
    return true;
}

void mixColor(Color& color, const float* values, float alpha)
{
    // Moves each channel the share alpha of the way to its target: 0 leaves the colour alone, 1
    // replaces it.
    color.r += (values[0] - color.r) * alpha;
    color.g += (values[1] - color.g) * alpha;
    color.b += (values[2] - color.b) * alpha;
    color.a += (values[3] - color.a) * alpha;
}

// The draw order of a key's moves: each moved slot at its place, the other
// slots in their order in the places left.
void placeDrawOrder(const std::vector<DrawOrderMove>& moves, std::vector<int>& order)
{
    const int count = static_cast<int>(order.size());
    // -1 marks a free place. With no moves every place stays free and the loop below fills in the
    // setup order.
    std::fill(order.begin(), order.end(), -1);
    for (const DrawOrderMove& move : moves) {
        if (move.slot < 0 || move.slot >= count || move.place < 0 || move.place >= count) {
            // Keys of a skeleton with other slots: the setup order.
            for (int i = 0; i < count; ++i)
                order[i] = i;
            return;
        }
        order[move.place] = move.slot;
    }
    // Moves are in rising slot order: walk them down beside the slots.
    auto moved = moves.rbegin();
    int slot = count - 1;
    // Fills from the back. With four slots and slot 2 moved to place 0, place 3 takes slot 3, slot
    // 2 is skipped, and places 2 and 1 take slots 1 and 0, giving 2, 0, 1, 3.
    for (int i = count - 1; i >= 0; --i) {
        if (order[i] != -1)
            continue;
        while (moved != moves.rend() && moved->slot == slot) {
            ++moved;
            --slot;
        }
        order[i] = slot--;
    }
}

}  // namespace

// Poses the skeleton in timeline order, blending from its current values towards the keyed ones by
// alpha. A timeline whose first key is still ahead changes nothing. Attachments and draw order
// cannot be blended, so the attachments flag alone decides whether they are applied.
void Animation::apply(Skeleton& skeleton, float time, bool loop, float alpha, bool attachments) const
{
    time = localTime(time, _duration, loop);
    auto& bones = skeleton.getBones();
    auto& slots = skeleton.getSlots();
    std::vector<float> v;
    for (const Timeline& timeline : _timelines) {
        const Key* next = nullptr;
        switch (timeline.kind) {
        case Timeline::Kind::Attachment:
            if (attachments)
                if (const Key* key = keyAt(timeline.keys, time, &next))
                    skeleton.setSlotAttachment(timeline.target,
                                               skeleton.getAttachment(timeline.target, key->name));
            continue;
        case Timeline::Kind::DrawOrder:
            if (attachments)
                if (const Key* key = keyAt(timeline.keys, time, &next)) {
                    placeDrawOrder(key->drawOrder, skeleton.getDrawOrder());
                }
            continue;
        case Timeline::Kind::Deform: {
            Slot& slot = slots[timeline.target];
            // Deform keys apply only while the slot shows an attachment with the matching source,
            // so an attachment timeline earlier in the list affects this test.
            if (!slot.attachment || slot.attachment->deformSource != timeline.attachment)
                continue;
            if (!sample(timeline.keys, time, v))
                continue;
            // An offset list of another size cannot be blended with, so it restarts from zeros.
            if (slot.deform.size() != v.size())
                slot.deform.assign(v.size(), 0.0f);
            for (std::size_t i = 0; i < v.size(); ++i)
                slot.deform[i] += (v[i] - slot.deform[i]) * alpha;
            continue;
        }
        case Timeline::Kind::Color:
        case Timeline::Kind::TwoColor: {
            if (!sample(timeline.keys, time, v) || v.size() < 4)
                continue;
            Slot& slot = slots[timeline.target];
            mixColor(slot.color, v.data(), alpha);
            if (timeline.kind == Timeline::Kind::TwoColor && v.size() >= 7) {
                // The dark colour is keyed with three channels; the fourth is given as 1.
                const float dark[4] = {v[4], v[5], v[6], 1};
                mixColor(slot.dark, dark, alpha);
            }
            continue;
        }
        case Timeline::Kind::IkConstraint: {
            if (!sample(timeline.keys, time, v) || v.size() < 5)
                continue;
            IkConstraint& ik = skeleton.getIkConstraints()[timeline.target];
            ik.mix += (v[0] - ik.mix) * alpha;
            ik.softness += (v[1] - ik.softness) * alpha;
            // Bend direction, compress and stretch hold until the next key.
            const std::vector<float>& held = keyAt(timeline.keys, time, &next)->values;
            // The key exists because sample succeeded, and it has at least five values because v
            // was copied from it. These settings switch at once, whatever alpha is.
            ik.bendDirection = held[2] < 0 ? -1 : 1;
            ik.compress = held[3] != 0;
            ik.stretch = held[4] != 0;
            continue;
        }
        case Timeline::Kind::TransformConstraint: {
            if (!sample(timeline.keys, time, v) || v.size() < 4)
                continue;
            TransformConstraint& constraint = skeleton.getTransformConstraints()[timeline.target];
            constraint.rotateMix += (v[0] - constraint.rotateMix) * alpha;
            constraint.translateMix += (v[1] - constraint.translateMix) * alpha;
            constraint.scaleMix += (v[2] - constraint.scaleMix) * alpha;
            constraint.shearMix += (v[3] - constraint.shearMix) * alpha;
            continue;
        }
        case Timeline::Kind::PathPosition:
        case Timeline::Kind::PathSpacing:
        case Timeline::Kind::PathMix: {
            if (!sample(timeline.keys, time, v) || v.empty())
                continue;
            PathConstraint& constraint = skeleton.getPathConstraints()[timeline.target];
            if (timeline.kind == Timeline::Kind::PathPosition) {
                constraint.position += (v[0] - constraint.position) * alpha;
            } else if (timeline.kind == Timeline::Kind::PathSpacing) {
                constraint.spacing += (v[0] - constraint.spacing) * alpha;
            } else if (v.size() >= 2) {
                constraint.rotateMix += (v[0] - constraint.rotateMix) * alpha;
                constraint.translateMix += (v[1] - constraint.translateMix) * alpha;
            }
            continue;
        }
        // The remaining kinds move bones and go on below the switch; every case above ends in
        // continue.
        default:
            break;
        }
        if (!sample(timeline.keys, time, v, timeline.kind == Timeline::Kind::Rotate) || v.empty())
            continue;
        Bone& bone = bones[timeline.target];
        if (!bone.active)
            continue;
        const BoneData& setup = *bone.data;
        const float vx = v[0], vy = v.size() > 1 ? v[1] : 0;
        switch (timeline.kind) {
        case Timeline::Kind::Rotate:
            // Full alpha sets the angle directly. A partial one turns the short way: from 10
            // towards 360 the difference of 350 wraps to -10, so alpha 0.5 gives 5.
            if (alpha >= 1)
                bone.rotation = setup.rotation + vx;
            else
                bone.rotation += wrapDegrees(setup.rotation + vx - bone.rotation) * alpha;
            break;
        case Timeline::Kind::Translate:
            // Translate and shear keys are offsets from the setup pose.
            bone.x += (setup.x + vx - bone.x) * alpha;
            bone.y += (setup.y + vy - bone.y) * alpha;
            break;
        case Timeline::Kind::Scale:
            // Scale keys multiply the setup scale: setup 2 with key 1.5 aims at 3, and from 2 an
            // alpha of 0.5 gives 2.5.
            bone.scaleX += (setup.scaleX * vx - bone.scaleX) * alpha;
            bone.scaleY += (setup.scaleY * vy - bone.scaleY) * alpha;
            break;
        case Timeline::Kind::Shear:
            bone.shearX += (setup.shearX + vx - bone.shearX) * alpha;
            bone.shearY += (setup.shearY + vy - bone.shearY) * alpha;
            break;
        default:
            break;
        }
    }
}

// Appends the events passed after lastTime up to and including time, so successive calls that
// share a boundary do not fire a key twice. A negative lastTime means a fresh start and lets a key
// at 0 fire. Each loopEnds entry is the size of out when a pass ended.
void Animation::collectEvents(float lastTime, float time, bool loop, std::vector<const EventKey*>& out,
                              std::vector<std::size_t>& loopEnds) const
{
    if (!(time > lastTime) || !std::isfinite(time))
        return;
    auto span = [&](float from, float to, bool includeFrom) {
        for (const EventKey& key : _events)
            if ((includeFrom ? key.time >= from : key.time > from) && key.time <= to)
                out.push_back(&key);
    };
    if (!loop || _duration <= 0) {
        span(lastTime, time, lastTime < 0);
        return;
    }
    // A huge step fires each key for the last 64 passes only, not without end.
    const double duration = _duration;
    const double begin = std::max(lastTime, 0.0f);
    // Counts the loop ends crossed. With duration 2, from 1.5 to 4.5, it is 2, giving the passes
    // 1.5 to 2, 0 to 2 and 0 to 0.5.
    const double whole = std::floor(time / duration) - std::floor(begin / duration);
    // The cap comes before the cast because a huge double does not fit an int.
    const int passes = static_cast<int>(std::min(whole, 64.0));
    float from = whole > 64.0 ? 0.0f : static_cast<float>(std::fmod(begin, duration));
    bool includeFrom = lastTime < 0 || whole > 64.0;
    for (int pass = 0; pass <= passes; ++pass) {
        const float to = pass == passes ? static_cast<float>(std::fmod(static_cast<double>(time), duration)) : _duration;
        span(from, to, includeFrom);
        if (pass < passes)
            loopEnds.push_back(out.size());
        // Later passes start at 0 inclusive, otherwise a key at 0 would be lost on every wrap.
        from = 0;
        includeFrom = true;
    }
}

}  // namespace spine
