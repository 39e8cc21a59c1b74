// Reading the skins and their attachments: regions, meshes (weighted or
// not) and linked meshes, bounding boxes, paths, points and clips.
#include "SkeletonJsonReader.h"

namespace spine {
namespace json {

namespace {

// The vertices of a vertex attachment: x, y pairs when there are as many
// numbers as the vertex count needs, else the weighted form.
bool readVertices(Reader& r, const Value& item, Attachment& attachment, const SkeletonData& data)
{
    const Value* list = r.member(item, "vertices", rapidjson::kArrayType, true);
    std::vector<float> values;
    if (!list || !r.numbers(*list, "vertices", values))
        return false;
    // The count is in vertices, so it has to be set before this call: readMesh derives it from the
    // uvs, the other types read it with readVertexCount. Four vertices need eight numbers in the
    // plain form.
    const std::size_t length = static_cast<std::size_t>(attachment.vertexCount) * 2;
    if (values.size() == length) {
        for (float& value : values)
            value *= r.scale;
        attachment.vertices = std::move(values);
        return true;
    }
    // Weighted form: each vertex is a bone count followed by bone index, x, y and weight for each
    // bone. A vertex on two bones takes 1 + 2 * 4 = 9 numbers.
    std::size_t i = 0;
    for (int vertex = 0; vertex < attachment.vertexCount; ++vertex) {
        if (i >= values.size())
            return r.fail("weighted vertices end early");
        const float count = values[i++];
        // The inner loop reads four numbers per bone without looking at the end again, so the
        // whole group is checked here first.
        if (count < 0 || count != std::floor(count) || values.size() - i < static_cast<std::size_t>(count) * 4)
            return r.fail("weighted vertices do not read");
        // The bones list keeps the count in front of the indexes: a vertex on bones 3 and 7 adds
        // 2, 3, 7. The vertices list gets three floats per bone, in the same order.
        attachment.bones.push_back(static_cast<int>(count));
        for (int k = 0; k < static_cast<int>(count); ++k, i += 4) {
            const float bone = values[i];
            // The index is checked against the bones already in the data, so the bones must be
            // read before the skins.
            if (bone < 0 || bone != std::floor(bone) || bone >= static_cast<float>(data.bones.size()))
                return r.fail("a weighted vertex names no bone");
            attachment.bones.push_back(static_cast<int>(bone));
            // The position is scaled to the skeleton's size; the weight is a share and stays as it
            // is.
            attachment.vertices.insert(attachment.vertices.end(),
                                       {values[i + 1] * r.scale, values[i + 2] * r.scale, values[i + 3]});
        }
    }
    // Numbers left over mean that the list and the vertex count disagree, which also catches a
    // plain list of the wrong length that happened to read as weights.
    if (i != values.size())
        return r.fail("weighted vertices do not match the vertex count");
    return true;
}

bool readVertexCount(Reader& r, const Value& item, Attachment& attachment)
{
    float count = 0;
    if (!r.number(item, "vertexCount", count, 0))
        return false;
    // A fraction, a negative or a count above 65535 fails before the cast to int.
    if (count < 0 || count > 65535 || count != std::floor(count))
        return r.fail("a vertex count is out of range");
    attachment.vertexCount = static_cast<int>(count);
    return true;
}

bool readMesh(Reader& r, const Value& item, Attachment& a, const SkeletonData& data)
{
    const Value* uvs = r.member(item, "uvs", rapidjson::kArrayType, true);
    const Value* triangles = r.member(item, "triangles", rapidjson::kArrayType, true);
    if (!uvs || !triangles || !r.numbers(*uvs, "uvs", a.regionUVs))
        return false;
    // The limit keeps a mesh to 65535 vertices, so that its highest index, 65534, fits the
    // unsigned short of the triangle list.
    if (a.regionUVs.size() % 2 != 0 || a.regionUVs.size() > 2 * 65535)
        return r.fail("mesh uvs do not come in pairs");
    // A mesh states no vertex count of its own: one u, v pair stands for one vertex, and
    // readVertices below depends on the result.
    a.vertexCount = static_cast<int>(a.regionUVs.size() / 2);
    std::vector<float> indexes;
    if (!readVertices(r, item, a, data) || !r.numbers(*triangles, "triangles", indexes))
        return false;
    if (indexes.size() % 3 != 0)
        return r.fail("mesh triangles do not come in threes");
    for (float index : indexes) {
        // The test is done on the float, before the narrowing cast could turn a bad index into a
        // valid looking one.
        if (index < 0 || index >= static_cast<float>(a.vertexCount) || index != std::floor(index))
            return r.fail("a mesh triangle names no vertex");
        a.triangles.push_back(static_cast<unsigned short>(index));
    }
    float hull = 0;
    if (!r.number(item, "hull", hull, 0))
        return false;
    // The file counts the hull in vertices, while hullLength counts their x and y numbers: a hull
    // of 4 is stored as 8.
    a.hullLength = static_cast<int>(hull) * 2;
    if (const Value* edges = r.member(item, "edges", rapidjson::kArrayType)) {
        std::vector<float> values;
        if (!r.numbers(*edges, "edges", values))
            return false;
        for (float value : values)
            a.edges.push_back(static_cast<int>(value));
    }
    // The edges are optional, so a null from r.member is no failure in itself; a list of the wrong
    // type shows only in r.error.
    return r.error.empty();
}

bool readAttachment(Reader& r, const std::string& key, const Value& item, Attachment& a, const SkeletonData& data,
                    const Atlas* atlas)
{
    if (!item.IsObject())
        return r.fail("an attachment is not an object");
    // The names fall back in a chain: the name starts as the key in the skin, and the path starts
    // as the name. With key "head", name "a/head" and no path, the atlas is searched for "a/head".
    // The order of these steps matters.
    a.name = key;
    std::string type = "region";
    if (!r.text(item, "name", a.name) || !r.text(item, "type", type))
        return false;
    a.path = a.name;
    if (!r.text(item, "path", a.path) || !r.color(item, "color", a.color))
        return false;
    // Set for the types that show a picture and so need a region from the atlas.
    bool regioned = false;
    if (type == "region") {
        a.type = AttachmentType::Region;
        regioned = true;
        // Lengths and positions take the reader's scale; scaleX, scaleY and the rotation have no
        // unit of length and do not.
        if (!r.number(item, "x", a.x, 0, r.scale) || !r.number(item, "y", a.y, 0, r.scale) ||
            !r.number(item, "scaleX", a.scaleX, 1) || !r.number(item, "scaleY", a.scaleY, 1) ||
            !r.number(item, "rotation", a.rotation, 0) || !r.number(item, "width", a.width, 32, r.scale) ||
            !r.number(item, "height", a.height, 32, r.scale))
            return false;
    } else if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh") {
        // The three type names read alike: whether the mesh is weighted is decided by readVertices
        // from the amount of numbers, not by the name.
        a.type = AttachmentType::Mesh;
        regioned = true;
        if (!r.number(item, "width", a.width, 0, r.scale) || !r.number(item, "height", a.height, 0, r.scale) ||
            !readMesh(r, item, a, data))
            return false;
    } else if (type == "linkedmesh" || type == "weightedlinkedmesh") {
        a.type = AttachmentType::LinkedMesh;
        regioned = true;
        bool deform = true;
        // "ffd" is read second with the result of "deform" as its default, so it decides when both
        // keys are there. The parent is only noted by name here; readSkins looks it up once every
        // skin is read.
        if (!r.text(item, "parent", a.parentName, true) || !r.text(item, "skin", a.parentSkin) ||
            !r.boolean(item, "deform", deform, true) || !r.boolean(item, "ffd", deform, deform) ||
            !r.number(item, "width", a.width, 0, r.scale) || !r.number(item, "height", a.height, 0, r.scale))
            return false;
        a.inheritDeform = deform;
    } else if (type == "boundingbox" || type == "clipping" || type == "path") {
        a.type = type == "boundingbox" ? AttachmentType::BoundingBox
                 : type == "clipping"  ? AttachmentType::Clipping
                                       : AttachmentType::Path;
        if (!readVertexCount(r, item, a) || !readVertices(r, item, a, data))
            return false;
        if (a.type == AttachmentType::Path) {
            if (!r.boolean(item, "closed", a.closed, false) ||
                !r.boolean(item, "constantSpeed", a.constantSpeed, true))
                return false;
            // A null means either no lengths, which is allowed, or a value of the wrong type,
            // which has set r.error; the else branch tells them apart.
            if (const Value* lengths = r.member(item, "lengths", rapidjson::kArrayType)) {
                if (!r.numbers(*lengths, "lengths", a.lengths, r.scale))
                    return false;
            } else if (!r.error.empty()) {
                return false;
            }
        }
        if (a.type == AttachmentType::Clipping) {
            std::string end;
            if (!r.text(item, "end", end))
                return false;
            // An empty end name leaves endSlot at its default; a name that is given has to match a
            // slot.
            if (!end.empty() && (a.endSlot = data.findSlot(end)) < 0)
                return r.fail("clipping end slot not found: " + end);
        }
    } else if (type == "point") {
        a.type = AttachmentType::Point;
        if (!r.number(item, "x", a.x, 0, r.scale) || !r.number(item, "y", a.y, 0, r.scale) ||
            !r.number(item, "rotation", a.rotation, 0))
            return false;
    } else {
        return r.fail("unknown attachment type: " + type);
    }
    // The keys expected for each type. A key newly read in a branch above belongs in this table
    // too. Being static, it is built once and not for each attachment.
    static const std::pair<AttachmentType, std::vector<const char*>> keysOf[] = {
        {AttachmentType::Region, {"name", "type", "path", "color", "x", "y", "scaleX", "scaleY", "rotation", "width",
                                  "height"}},
        {AttachmentType::Mesh, {"name", "type", "path", "color", "width", "height", "uvs", "triangles", "vertices",
                                "hull", "edges"}},
        {AttachmentType::LinkedMesh, {"name", "type", "path", "color", "parent", "skin", "deform", "ffd", "width",
                                      "height"}},
        {AttachmentType::BoundingBox, {"name", "type", "color", "vertexCount", "vertices"}},
        {AttachmentType::Clipping, {"name", "type", "color", "vertexCount", "vertices", "end"}},
        {AttachmentType::Path, {"name", "type", "color", "vertexCount", "vertices", "closed", "constantSpeed",
                                "lengths"}},
        {AttachmentType::Point, {"name", "type", "color", "x", "y", "rotation"}},
    };
    // The label uses the type as the file spells it, so a "skinnedmesh" is reported under
    // "attachments.skinnedmesh".
    for (const auto& entry : keysOf)
        if (entry.first == a.type)
            r.known(item, ("attachments." + type).c_str(), entry.second);
    // Without an atlas the lookup is skipped and the attachment keeps no region from here; with
    // one, a missing region fails the whole read.
    if (regioned && atlas && !(a.region = atlas->findRegion(a.path)))
        return r.fail("region not found in the atlas: " + a.path);
    // A linked mesh has no uvs yet, so its update waits until readSkins has copied them from the
    // parent.
    if (a.type != AttachmentType::LinkedMesh)
        a.updateRegion();
    return true;
}

// The attachments of one skin: {slot: {name: attachment}}.
bool readSkinAttachments(Reader& r, const Value& slots, Skin& skin, const SkeletonData& data, const Atlas* atlas)
{
    if (!slots.IsObject())
        return r.fail("the attachments of a skin are not an object");
    for (const auto& slotEntry : slots.GetObject()) {
        const std::string slotName = nameOf(slotEntry.name);
        // Slots are found by name in the data, so they must be read before the skins.
        const int slotIndex = data.findSlot(slotName);
        if (slotIndex < 0)
            return r.fail("skin slot not found: " + slotName);
        if (!slotEntry.value.IsObject())
            return r.fail("the attachments of a slot are not an object");
        for (const auto& entry : slotEntry.value.GetObject()) {
            Attachment attachment;
            const std::string key = nameOf(entry.name);
            if (!readAttachment(r, key, entry.value, attachment, data, atlas))
                return false;
            // Stored under the key and not under the attachment's own name, which may differ; a
            // linked mesh's parent is looked up by this key as well.
            skin.addAttachment(slotIndex, key, std::move(attachment));
        }
    }
    return true;
}

}  // namespace

// Works in two passes: first every skin with its attachments is read into the data, then the
// linked meshes are filled from their parents. Bones, slots and constraints must already be in the
// data, since the skins refer to them by name. False means that r holds an error; skins added
// before the failure stay in the data.
bool readSkins(Reader& r, const Value& root, SkeletonData& data, const Atlas* atlas)
{
    auto found = root.FindMember("skins");
    // A skeleton without skins is valid.
    if (found == root.MemberEnd())
        return true;
    auto add = [&](const std::string& name, const Value& attachments) {
        if (data.findSkin(name))
            return r.fail("skin \"" + name + "\" appears twice");
        auto skin = std::make_unique<Skin>(name);
        if (!readSkinAttachments(r, attachments, *skin, data, atlas))
            return false;
        // The skin joins the data only after all its attachments have been read, so a failed one
        // is dropped with its unique_ptr.
        data.skins.push_back(std::move(skin));
        return true;
    };
    const Value& skins = found->value;
    if (skins.IsObject()) {
        // The older form: {skin name: {slot: {name: attachment}}}.
        for (const auto& entry : skins.GetObject())
            if (!add(nameOf(entry.name), entry.value))
                return false;
    } else if (skins.IsArray()) {
        for (const Value& item : skins.GetArray()) {
            if (!item.IsObject())
                return r.fail("a skin is not an object");
            r.known(item, "skins", {"name", "attachments", "bones", "ik", "transform", "path"});
            std::string name;
            if (!r.text(item, "name", name, true))
                return false;
            // Stands in for a skin without attachments, which may still list bones and
            // constraints.
            static const Value empty(rapidjson::kObjectType);
            const Value* attachments = r.member(item, "attachments", rapidjson::kObjectType);
            if (!attachments && !r.error.empty())
                return false;
            if (!add(name, attachments ? *attachments : empty))
                return false;
            // The skin-required bones and constraints the skin makes active.
            Skin& skin = *data.skins.back();
            // Turns a list of names into indexes through the given find function. A missing list
            // is fine, while an entry that is no string gets -1 and fails like an unknown name.
            auto names = [&](const char* key, std::vector<int>& out, auto find) {
                const Value* list = r.member(item, key, rapidjson::kArrayType);
                if (!list)
                    return r.error.empty();
                for (const Value& entry : list->GetArray()) {
                    const int index = entry.IsString() ? find(nameOf(entry)) : -1;
                    if (index < 0)
                        return r.fail(std::string("skin \"") + name + "\" names no such " + key + " entry");
                    out.push_back(index);
                }
                return true;
            };
            if (!names("bones", skin.bones, [&](const std::string& n) { return data.findBone(n); }) ||
                !names("ik", skin.ikConstraints, [&](const std::string& n) { return data.findIkConstraint(n); }) ||
                !names("transform", skin.transformConstraints,
                       [&](const std::string& n) { return data.findTransformConstraint(n); }) ||
                !names("path", skin.pathConstraints,
                       [&](const std::string& n) { return data.findPathConstraint(n); }))
                return false;
        }
    } else {
        return r.fail("\"skins\" has the wrong type");
    }
    // Linked meshes take their vertices from their parent mesh.
    for (auto& skin : data.skins) {
        // This runs after all skins are read because a parent may stand in a later skin than the
        // mesh linked to it.
        for (auto& entry : skin->getAttachments()) {
            Attachment& linked = entry.second;
            if (linked.type != AttachmentType::LinkedMesh)
                continue;
            // No skin name means the skin called "default".
            const Skin* owner = data.findSkin(linked.parentSkin.empty() ? "default" : linked.parentSkin);
            const Attachment* parent = owner ? owner->getAttachment(entry.first.first, linked.parentName) : nullptr;
            // The parent must be a plain mesh in the same slot. As a linked mesh is refused as
            // parent, the order in which the links are filled does not matter.
            if (!parent || parent->type != AttachmentType::Mesh)
                return r.fail("linked mesh parent not found: " + linked.parentName);
            linked.vertices = parent->vertices;
            linked.bones = parent->bones;
            linked.vertexCount = parent->vertexCount;
            linked.regionUVs = parent->regionUVs;
            linked.triangles = parent->triangles;
            linked.hullLength = parent->hullLength;
            linked.edges = parent->edges;
            // With inheritDeform the mesh takes over its parent's deformSource; otherwise it keeps
            // its own.
            if (linked.inheritDeform)
                linked.deformSource = parent->deformSource;
            // Called last, since it needs the copied uvs together with the region found for the
            // linked mesh itself.
            linked.updateRegion();
        }
    }
    return true;
}

}  // namespace json
}  // namespace spine
