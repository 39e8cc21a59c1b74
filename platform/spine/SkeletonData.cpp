// The skeleton data reader (the editor's JSON export for the 3.x runtimes):
// the stages in their order, and the skins' and data's lookups.
#include "SkeletonData.h"

#include <cstdlib>
#include <cstring>

#include "SkeletonJsonReader.h"
#include "platform/FileUtils.h"

namespace spine {

// Skins and data lookups -------------------------------------------------------

Attachment* Skin::addAttachment(int slotIndex, const std::string& name, Attachment attachment)
{
    // An attachment added under a slot and name already in the skin replaces the old one inside
    // the same map entry. The map never moves its entries, so the pointer returned holds through
    // later additions for as long as the entry and the skin do.
    Attachment& stored = _attachments[{slotIndex, name}] = std::move(attachment);
    // An attachment starts out with deformSource pointing at itself, and the move carries over
    // that address, which is the parameter's and ends with this call. It is therefore set again to
    // the stored object.
    stored.deformSource = &stored;
    return &stored;
}

const Attachment* Skin::getAttachment(int slotIndex, const std::string& name) const
{
    auto found = _attachments.find({slotIndex, name});
    return found == _attachments.end() ? nullptr : &found->second;
}

Attachment* Skin::findAttachment(int slotIndex, const std::string& name)
{
    auto found = _attachments.find({slotIndex, name});
    return found == _attachments.end() ? nullptr : &found->second;
}

// Gives -1 for an unknown name. The index is brought up to date by the lookup itself, even through
// a const object, so the lookups on one SkeletonData must not run on two threads at once.
int SkeletonData::findBone(const std::string& name) const
{
    return _boneIndex.find(bones, name, [](const BoneData& bone) -> const std::string& { return bone.name; });
}

int SkeletonData::findSlot(const std::string& name) const
{
    return _slotIndex.find(slots, name, [](const SlotData& slot) -> const std::string& { return slot.name; });
}

int SkeletonData::findEvent(const std::string& name) const
{
    return _eventIndex.find(events, name, [](const EventData& event) -> const std::string& { return event.name; });
}

const Skin* SkeletonData::findSkin(const std::string& name) const
{
    // The written return type makes the lambda hand out a reference; a deduced one would copy the
    // name at every call.
    const int index = _skinIndex.find(skins, name, [](const std::unique_ptr<Skin>& skin) -> const std::string& {
        return skin->getName();
    });
    return index < 0 ? nullptr : skins[static_cast<std::size_t>(index)].get();
}

int SkeletonData::findIkConstraint(const std::string& name) const
{
    return _ikIndex.find(ikConstraints, name, [](const IkConstraintData& c) -> const std::string& { return c.name; });
}

int SkeletonData::findTransformConstraint(const std::string& name) const
{
    return _transformIndex.find(transformConstraints, name,
                                [](const TransformConstraintData& c) -> const std::string& { return c.name; });
}

int SkeletonData::findPathConstraint(const std::string& name) const
{
    return _pathIndex.find(pathConstraints, name, [](const PathConstraintData& c) -> const std::string& { return c.name; });
}

// The animation stays owned by the data, and the pointer is null for an unknown name.
Animation* SkeletonData::findAnimation(const std::string& name) const
{
    const int index = _animationIndex.find(
        animations, name, [](const std::unique_ptr<Animation>& animation) -> const std::string& { return animation->getName(); });
    return index < 0 ? nullptr : animations[static_cast<std::size_t>(index)].get();
}

namespace {

using json::nameOf;
using json::Reader;
using json::Value;

// The major version of an export's "spine" text (0 when absent).
int majorVersion(const std::string& version) { return std::atoi(version.c_str()); }

}  // namespace

// Reads the stages into a fresh SkeletonData and hands it over only when all of them succeed. A
// failure at any point gives null with _error set, and the half-filled data is freed on the way
// out.
std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonData(const char* text, std::size_t length)
{
    _error.clear();
    _skippedKeys.clear();
    if (!text) {
        _error = "no data";
        return nullptr;
    }
    // JSON text starts with a brace and holds no zero byte; other data is
    // taken for the binary export, which is not read.
    std::size_t first = 0;
    // strchr also matches the zero that ends its own string, so a zero byte has to be ruled out
    // separately or it would pass for white space.
    while (first < length && std::strchr(" \t\r\n", text[first]) && text[first] != '\0')
        ++first;
    // An opening bracket is let through so that an array gets the "not a JSON object" answer below
    // rather than being called binary. Blank text passes as well, since first has then reached
    // length.
    if (std::memchr(text, '\0', length) || (first < length && text[first] != '{' && text[first] != '[')) {
        _error = "binary skeleton data is not read (JSON exports only)";
        return nullptr;
    }
    rapidjson::Document document;
    if (cc::parseJsonText(document, text, length).IsError() || !document.IsObject()) {
        _error = "the data is not a JSON object";
        return nullptr;
    }
    Reader r;
    r.scale = scale;
    auto data = std::make_unique<SkeletonData>();
    r.known(document, "root", {"skeleton", "bones", "slots", "ik", "transform", "path", "skins", "events",
                               "animations"});
    if (const Value* skeleton = r.member(document, "skeleton", rapidjson::kObjectType)) {
        r.known(*skeleton, "skeleton", {"spine", "hash", "x", "y", "width", "height"});
        // Only the leading digits count: "3.8.99" gives 3 and is read, "4.1.0" gives 4 and is
        // refused.
        if (r.text(*skeleton, "spine", data->version) && majorVersion(data->version) >= 4) {
            _error = "version " + data->version + " is not read (3.x exports only)";
            return nullptr;
        }
        r.text(*skeleton, "hash", data->hash);
        r.number(*skeleton, "x", data->x, 0, scale);
        r.number(*skeleton, "y", data->y, 0, scale);
        r.number(*skeleton, "width", data->width, 0, scale);
        r.number(*skeleton, "height", data->height, 0, scale);
    }
    // The results of the header reads above are not tested one by one, so r.error is checked
    // first. The chain then stops at the first stage that fails, keeping that stage's message.
    bool read = r.error.empty() && json::readBones(r, document, *data) && json::readSlots(r, document, *data) &&
                json::readConstraints(r, document, *data) && json::readSkins(r, document, *data, _atlas) &&
                json::readEvents(r, document, *data);
    if (read) {
        // Animations come last because their timelines name bones, slots, skins, events and
        // constraints, which must all be in the data by then. A null here can be an absent key or
        // a refused one; the else branch tells them apart by r.error.
        if (const Value* animations = r.member(document, "animations", rapidjson::kObjectType)) {
            for (const auto& entry : animations->GetObject()) {
                const std::string name = nameOf(entry.name);
                // The lookup takes in the animations appended by earlier passes. Without this test
                // a second one of the same name could never be found, as the first of equal names
                // wins.
                if (data->findAnimation(name)) {
                    read = r.fail("animation \"" + name + "\" appears twice");
                    break;
                }
                if (!(read = json::readAnimation(r, name, entry.value, *data)))
                    break;
            }
        } else {
            read = r.error.empty();
        }
    }
    if (!read) {
        _error = r.error;
        return nullptr;
    }
    // Filled on success only; after a failed read the list stays empty as cleared at the start.
    _skippedKeys.assign(r.skipped.begin(), r.skipped.end());
    return data;
}

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& path)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path)) {
        _error = "file not found";
        return nullptr;
    }
    const std::string text = files->getStringFromFile(path);
    if (text.empty()) {
        _error = "the file is empty";
        return nullptr;
    }
    // The size goes along with the text, so a zero byte inside the file reaches the binary check
    // instead of ending the text early.
    return readSkeletonData(text.data(), text.size());
}

}  // namespace spine
