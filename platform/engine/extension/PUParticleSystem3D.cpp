/*
 * Builds particle systems from scripts and runs them together with their techniques. readScript
 * parses the text, hands the material blocks to a Builder and then lets it read the system;
 * materials come first because each technique looks its own up by name. The first technique is
 * built into the system itself and later ones become child systems, which share one budget of
 * particles and affector steps in script order. Starting, stopping, pausing, resuming, counting
 * and clearing are passed on to those techniques. While running, update advances the clock that
 * emitParticles hands to the emitters.
 */
#include "extension/PUParticleSystem3D.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#include "2d/Director.h"
#include "base/Autoreleased.h"
#include "platform/FileUtils.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

// Applies to the script and to each material file separately.
constexpr size_t kMaxScriptBytes = 1u << 20;
// Most emitters and affectors one technique may have, and techniques one system.
constexpr size_t kMaxParts = 64;

// What a material block gives to a technique's render and blending. hasBlend tells a material that
// names a blend from one that leaves the system's own blend in place.
struct ScriptMaterial {
    std::string texture;  // resolved path; empty when none
    std::string file;     // the file the material is written in
    BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool hasBlend = false;
};

// The trailing slash is kept so that a file name can be appended directly: "fx/fire.pu" gives
// "fx/". A path without a slash gives an empty folder.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Accepts the text only when the whole of it is one finite number, so "1.5x", "inf" and "nan"
// fail. The output is written on success only, which lets callers pass a field that already holds
// its default.
bool readNumber(const std::string& text, float* out)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Empty text needs its own test: strtof stops at the terminator there too, as it does after a
    // complete number.
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// Keywords logged as not read, per file, for the life of the process.
std::set<std::pair<std::string, std::string>>& loggedKeywords()
{
    static std::set<std::pair<std::string, std::string>> logged;
    return logged;
}

// The ok flag is needed because GL_ZERO is itself 0, the same value an unknown name returns.
unsigned int blendFactor(const std::string& name, bool* ok)
{
    static const std::map<std::string, unsigned int> kFactors = {
        {"one", GL_ONE},
        {"zero", GL_ZERO},
        {"dest_colour", GL_DST_COLOR},
        {"src_colour", GL_SRC_COLOR},
        {"one_minus_dest_colour", GL_ONE_MINUS_DST_COLOR},
        {"one_minus_src_colour", GL_ONE_MINUS_SRC_COLOR},
        {"dest_alpha", GL_DST_ALPHA},
        {"src_alpha", GL_SRC_ALPHA},
        {"one_minus_dest_alpha", GL_ONE_MINUS_DST_ALPHA},
        {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
    };
    auto found = kFactors.find(name);
    *ok = found != kFactors.end();
    return *ok ? found->second : 0;
}

} // namespace

// Reads one script into a system: what the subset knows is built, the rest
// is noted once per file.
class PUParticleSystem3D::Builder {
public:
    // The path labels the log lines and is half of the key that keeps them from repeating.
    explicit Builder(const std::string& path) : _path(path) {}

    // Logs a keyword the first time it is met in this file. The set outlives the Builder, so
    // loading the same script again, or cloning a system, does not repeat the lines.
    void unread(const std::string& keyword)
    {
        if (loggedKeywords().insert({_path, keyword}).second)
            log("particle script %s: \"%s\" is not read", _path.c_str(), keyword.c_str());
    }

    // Reads the value at the index, or logs the keyword with the offending value and leaves the
    // output as it was. Most callers ignore the result and so keep the default.
    bool number(const PUScriptNode& node, float* out, size_t index = 0)
    {
        if (index < node.values.size() && readNumber(node.values[index], out))
            return true;
        unread(node.keyword + " " + (index < node.values.size() ? node.values[index] : std::string("(no value)")));
        return false;
    }

    // Reads into a local vector first, so that a bad third number does not leave the output half
    // changed. Values after the third are ignored.
    bool vector(const PUScriptNode& node, Vec3* out)
    {
        Vec3 v;
        if (node.values.size() >= 3 && readNumber(node.values[0], &v.x) && readNumber(node.values[1], &v.y) &&
            readNumber(node.values[2], &v.z)) {
            *out = v;
            return true;
        }
        unread(node.keyword + " (not three numbers)");
        return false;
    }

    // Reads three or four numbers starting at `first`; alpha is 1 when only three are given. With
    // `first` at 1, "0.5 1 0 0" skips the 0.5 and gives opaque red.
    bool colour(const PUScriptNode& node, Vec4* out, size_t first = 0)
    {
        float c[4] = {1, 1, 1, 1};
        // The sizes are unsigned, so subtracting without the test would wrap to a huge count when
        // there are too few values.
        const size_t count = node.values.size() > first ? node.values.size() - first : 0;
        bool ok = count >= 3;
        for (size_t i = 0; ok && i < std::min<size_t>(count, 4); ++i)
            ok = readNumber(node.values[first + i], &c[i]);
        if (!ok) {
            unread(node.keyword + " (not a colour)");
            return false;
        }
        *out = Vec4(c[0], c[1], c[2], c[3]);
        return true;
    }

    // Only the exact lower-case words count; "1" or "True" is logged and the output keeps its
    // value.
    bool flag(const PUScriptNode& node, bool* out)
    {
        if (!node.values.empty() && (node.values[0] == "true" || node.values[0] == "false")) {
            *out = node.values[0] == "true";
            return true;
        }
        unread(node.keyword + " (not true or false)");
        return false;
    }

    // A fixed number, dyn_random with min and max, or dyn_oscillate with
    // its wave's type, base, amplitude, frequency and phase.
    bool range(const PUScriptNode& node, PURange* out)
    {
        // The range is built aside and copied whole. A child that is missing or unreadable leaves
        // that part at PURange's default, and the range still counts as read.
        if (!node.values.empty() && node.values[0] == "dyn_oscillate") {
            PURange r;
            // Set before the children are read, so a block without a usable oscillate_type still
            // oscillates, as a sine.
            r.wave = PURange::Wave::SINE;
            for (const PUScriptNode& child : node.children) {
                const std::string& k = child.keyword;
                if (k == "oscillate_type" && !child.values.empty() &&
                    (child.values[0] == "sine" || child.values[0] == "square"))
                    r.wave = child.values[0] == "sine" ? PURange::Wave::SINE : PURange::Wave::SQUARE;
                else if (k == "oscillate_base")
                    number(child, &r.base);
                else if (k == "oscillate_amplitude")
                    number(child, &r.amplitude);
                else if (k == "oscillate_frequency")
                    number(child, &r.frequency);
                else if (k == "oscillate_phase")
                    number(child, &r.phase);
                else
                    unread("dyn_oscillate " + k + (child.values.empty() ? std::string() : " " + child.values[0]));
            }
            *out = r;
            return true;
        }
        // A missing bound stays at 0, so a block with only "max 5" draws between 0 and 5.
        if (!node.values.empty() && node.values[0] == "dyn_random") {
            PURange r;
            for (const PUScriptNode& child : node.children) {
                if (child.keyword == "min")
                    number(child, &r.min);
                else if (child.keyword == "max")
                    number(child, &r.max);
                else
                    unread("dyn_random " + child.keyword);
            }
            // Bounds written in reverse are swapped, so min is the lower one for the code that
            // uses the range.
            if (r.max < r.min)
                std::swap(r.min, r.max);
            *out = r;
            return true;
        }
        // Other dynamic kinds are logged by their own name instead of as a bad number, and the
        // caller's default stays.
        if (!node.values.empty() && node.values[0].compare(0, 4, "dyn_") == 0) {
            unread(node.values[0]);
            return false;
        }
        // A plain number becomes a range with equal bounds, for which varies() is false.
        float value = 0;
        if (!number(node, &value))
            return false;
        *out = PURange(value);
        return true;
    }

    // Material blocks: a pass's scene_blend and its first texture unit's texture.
    void readMaterials(const std::vector<PUScriptNode>& nodes, const std::string& file)
    {
        const std::string folder = folderOf(file);
        for (const PUScriptNode& node : nodes) {
            // Other nodes are passed over without a log here; readScript reports those of the
            // script itself.
            if (node.keyword != "material" || node.values.empty())
                continue;
            ScriptMaterial material;
            material.file = file;
            readMaterialBlock(node.children, folder, &material);
            // A later material of the same name replaces an earlier one, so the order in which
            // files are read decides which wins.
            _materials[node.values[0]] = material;
        }
    }

    // Flattens the nested blocks by calling itself for technique, pass and texture_unit with the
    // same output. Across the whole material the first texture that resolves is kept, while the
    // last readable scene_blend wins.
    void readMaterialBlock(const std::vector<PUScriptNode>& nodes, const std::string& folder, ScriptMaterial* out)
    {
        for (const PUScriptNode& node : nodes) {
            if (node.keyword == "technique" || node.keyword == "pass" || node.keyword == "texture_unit") {
                readMaterialBlock(node.children, folder, out);
            } else if (node.keyword == "texture" && !node.values.empty() && out->texture.empty()) {
                // A file beside the material goes before the search paths. If both lookups leave
                // the path empty, the next texture in the material gets its turn.
                const std::string beside = folder + node.values[0];
                out->texture = FileUtils::getInstance()->isFileExist(beside)
                                   ? beside
                                   : FileUtils::getInstance()->fullPathForFilename(node.values[0]);
            } else if (node.keyword == "scene_blend" && !node.values.empty()) {
                readBlend(node, out);
            } else {
                unread(node.keyword);
            }
        }
    }

    // Takes one named blend, such as "add" for one and one, or a pair of factors, such as
    // "src_alpha one". Anything else is logged and leaves the material's blend unchanged.
    void readBlend(const PUScriptNode& node, ScriptMaterial* out)
    {
        static const std::map<std::string, BlendFunc> kNamed = {
            {"add", {GL_ONE, GL_ONE}},
            {"alpha_blend", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
            {"modulate", {GL_DST_COLOR, GL_ZERO}},
            {"colour_blend", {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR}},
            {"replace", {GL_ONE, GL_ZERO}},
        };
        if (node.values.size() == 1 && kNamed.count(node.values[0])) {
            out->blend = kNamed.at(node.values[0]);
            out->hasBlend = true;
            return;
        }
        // Both factors must be known; a pair with one good name is not half applied.
        bool okSrc = false, okDst = false;
        if (node.values.size() == 2) {
            const unsigned int src = blendFactor(node.values[0], &okSrc);
            const unsigned int dst = blendFactor(node.values[1], &okDst);
            if (okSrc && okDst) {
                out->blend = {src, dst};
                out->hasBlend = true;
                return;
            }
        }
        unread("scene_blend " + (node.values.empty() ? std::string() : node.values[0]));
    }

    // Builds the first technique into the given system and each later one into a child system of
    // its own. Unknown or unreadable parts are logged and do not make the reading fail.
    bool readSystem(PUParticleSystem3D* system, const PUScriptNode& node)
    {
        system->setName(node.values.empty() ? std::string() : node.values[0]);
        bool first = true;
        // The budget belongs to one system, so the counters start afresh before its first
        // technique.
        _particlesLeft = kMaxParticles;
        _stepsLeft = kMaxAffectorSteps;
        _particlesWanted = _stepsWanted = 0;
        _firstCut = 0;
        for (const PUScriptNode& child : node.children) {
            if (child.keyword == "technique") {
                if (first) {
                    readTechnique(system, child);
                    first = false;
                } else if (static_cast<size_t>(system->_techniques.size()) < kMaxParts) {
                    auto* technique = new PUParticleSystem3D();
                    technique->init();
                    technique->autorelease();
                    technique->_filePath = system->_filePath;
                    // The ordinal is for the log. The list holds neither the first technique nor
                    // the one being read, so an empty list means this is number 2.
                    readTechnique(technique, child, static_cast<int>(system->_techniques.size()) + 2);
                    // A plain back pointer, which the parent's destructor clears.
                    technique->_parentParticleSystem = system;
                    system->_techniques.pushBack(technique);
                    system->addChild(technique);
                } else {
                    unread("technique (more than " + std::to_string(kMaxParts) + ")");
                }
            } else if (child.keyword == "keep_local") {
                bool keep = false;
                // The first technique writes to this same object, so between its keep_local and
                // the system's, the one further down the script wins.
                if (flag(child, &keep))
                    system->setKeepLocal(keep);
            } else {
                unread(child.keyword);
            }
        }
        // Zero means no technique was cut, as ordinals start at 1.
        if (_firstCut)
            log("particle script %s: the techniques' quotas add up to %llu particles and %llu affector steps, cut "
                "from technique %d on: a system keeps at most %u particles and %u affector steps",
                _path.c_str(), static_cast<unsigned long long>(_particlesWanted),
                static_cast<unsigned long long>(_stepsWanted), _firstCut, kMaxParticles, kMaxAffectorSteps);
        return true;
    }

    // The technique's settings, its quota cut to what the techniques before
    // it left of the system's particles and affector steps (`ordinal` counts
    // techniques from 1; readSystem logs the cut once).
    void readTechnique(PUParticleSystem3D* system, const PUScriptNode& node, int ordinal = 1)
    {
        // Stays null until a renderer block is read; a technique without one gets a plain quad
        // render after the loop. With several blocks the last one is used.
        Particle3DQuadRender* render = nullptr;
        for (const PUScriptNode& child : node.children) {
            const std::string& k = child.keyword;
            float value = 0;
            if (k == "visual_particle_quota") {
                if (number(child, &value)) {
                    // Cut while still a float, because converting a float too large for an
                    // unsigned int is undefined.
                    if (!(value <= kMaxParticles)) {
                        log("particle script %s: quota %s cut to %u", _path.c_str(), child.values[0].c_str(),
                            kMaxParticles);
                        value = kMaxParticles;
                    }
                    if (!(value >= 1))
                        log("particle script %s: technique %d has quota %s: it shows no particle", _path.c_str(),
                            ordinal, child.values[0].c_str());
                    // The conversion drops the fraction, so a quota of 0.5 becomes 0, and a
                    // negative one is raised to 0 first.
                    system->setParticleQuota(static_cast<unsigned int>(std::max(0.0f, value)));
                }
            } else if (k == "emitted_emitter_quota" || k == "emitted_system_quota") {
                if (number(child, &value)) {
                    // The clamp keeps the conversion to unsigned defined for negative and very
                    // large numbers.
                    const auto quota = static_cast<unsigned int>(std::clamp(value, 0.0f, 1e9f));
                    if (k == "emitted_emitter_quota")
                        system->setEmittedEmitterQuota(quota);
                    else
                        system->setEmittedSystemQuota(quota);
                }
            } else if (k == "default_particle_width" && number(child, &value)) {
                system->setDefaultWidth(value);
            } else if (k == "default_particle_height" && number(child, &value)) {
                system->setDefaultHeight(value);
            } else if (k == "default_particle_depth" && number(child, &value)) {
                system->setDefaultDepth(value);
            } else if (k == "material" && !child.values.empty()) {
                // Only the name is stored here; it is looked up after the loop, so the material
                // line may stand anywhere in the technique.
                system->setMaterialName(child.values[0]);
            } else if (k == "keep_local") {
                bool keep = false;
                if (flag(child, &keep))
                    system->setKeepLocal(keep);
            } else if (k == "renderer") {
                render = readRenderer(child);
            } else if (k == "emitter") {
                // Only emitters that were built count toward the cap; one of an unknown type adds
                // nothing.
                if (static_cast<size_t>(system->_emitters.size()) >= kMaxParts) {
                    unread("emitter (more than " + std::to_string(kMaxParts) + ")");
                } else if (PUEmitter* emitter = readEmitter(child)) {
                    system->addEmitter(emitter);
                }
            } else if (k == "affector") {
                if (static_cast<size_t>(system->getAffectorCount()) >= kMaxParts) {
                    unread("affector (more than " + std::to_string(kMaxParts) + ")");
                } else if (Particle3DAffector* affector = readAffector(child)) {
                    system->addAffector(affector);
                }
            } else if (k != "default_particle_width" && k != "default_particle_height" &&
                       k != "default_particle_depth") {
                // A default size with a bad number also ends up in this last branch, but number()
                // has logged it already, so the condition keeps it from being logged twice.
                unread(k);
            }
        }
        // The budget is settled after the loop because it needs the final quota and the final
        // number of affectors, whatever their order in the script.
        const auto affectors = static_cast<unsigned int>(system->getAffectorCount());
        _particlesWanted += system->getParticleQuota();
        // Widened before multiplying, so that the product is formed in 64 bits.
        _stepsWanted += static_cast<uint64_t>(system->getParticleQuota()) * affectors;
        // The largest quota that fits both limits. With 1000 particles and 3000 steps left, four
        // affectors allow min(1000, 3000 / 4) = 750. Without affectors no steps are used and there
        // is nothing to divide by.
        const unsigned int room = affectors ? std::min(_particlesLeft, _stepsLeft / affectors) : _particlesLeft;
        if (system->getParticleQuota() > room) {
            if (!_firstCut)
                _firstCut = ordinal;
            system->setParticleQuota(room);
        }
        // The quota is no larger than room here, so neither unsigned subtraction can wrap. In the
        // example 250 particles and 0 steps remain: a later technique with affectors gets a quota
        // of 0, one without may still have 250.
        _particlesLeft -= system->getParticleQuota();
        _stepsLeft -= system->getParticleQuota() * affectors;
        if (!render)
            render = Particle3DQuadRender::create();
        auto found = _materials.find(system->getMaterialName());
        if (found != _materials.end()) {
            if (!found->second.texture.empty()) {
                TextureCache* cache = Director::getInstance()->getTextureCache();
                const ImageNamedBy namedBy(found->second.file);
                render->setTexture(cache ? cache->addImage(found->second.texture) : nullptr);
            }
            // A material without a scene_blend leaves the blend the system already has.
            if (found->second.hasBlend)
                system->setBlendFunc(found->second.blend);
        } else if (!system->getMaterialName().empty()) {
            unread("material " + system->getMaterialName() + " (no such material)");
        }
        system->setRender(render);
    }

    // Returns a quad render whatever the kind. A kind other than Billboard is logged, and its
    // children are still read for the texture grid.
    Particle3DQuadRender* readRenderer(const PUScriptNode& node)
    {
        if (node.values.empty() || node.values[0] != "Billboard")
            unread("renderer " + (node.values.empty() ? std::string() : node.values[0]));
        Particle3DQuadRender* render = Particle3DQuadRender::create();
        float rows = 1, columns = 1;
        for (const PUScriptNode& child : node.children) {
            if (child.keyword == "texture_coords_rows")
                number(child, &rows);
            else if (child.keyword == "texture_coords_columns")
                number(child, &columns);
            else if (child.keyword == "billboard_type" && !child.values.empty() && child.values[0] == "point")
                continue;
            else
                unread(child.keyword + (child.keyword == "billboard_type" && !child.values.empty()
                                            ? " " + child.values[0]
                                            : std::string()));
        }
        // Clamped before the conversion, so the grid has at least one row and one column. The
        // fraction is dropped: 2.7 rows become 2.
        render->setTextureGrid(static_cast<int>(std::clamp(rows, 1.0f, 256.0f)),
                               static_cast<int>(std::clamp(columns, 1.0f, 256.0f)));
        return render;
    }

    // Returns null for a missing or unknown type, and the caller then adds nothing. In a known
    // type an unreadable property is logged and keeps the emitter's default, so one bad line does
    // not lose the emitter.
    PUEmitter* readEmitter(const PUScriptNode& node)
    {
        static const std::map<std::string, PUEmitter::Shape> kShapes = {
            {"Point", PUEmitter::Shape::POINT},
            {"Box", PUEmitter::Shape::BOX},
            {"Circle", PUEmitter::Shape::CIRCLE},
            {"SphereSurface", PUEmitter::Shape::SPHERE_SURFACE},
            {"Line", PUEmitter::Shape::LINE},
        };
        auto shape = node.values.empty() ? kShapes.end() : kShapes.find(node.values[0]);
        if (shape == kShapes.end()) {
            unread("emitter " + (node.values.empty() ? std::string() : node.values[0]));
            return nullptr;
        }
        PUEmitter* emitter = PUEmitter::create(shape->second);
        for (const PUScriptNode& child : node.children) {
            const std::string& k = child.keyword;
            PURange r;
            float value = 0;
            if (k == "emission_rate") {
                if (range(child, &r)) {
                    emitter->rate = r;
                    // The starting rate; dyn_random between 10 and 30 gives 20. For a range that
                    // varies, setTime sets it again before each emission.
                    emitter->setEmissionRate(std::max(0.0f, r.middle()));
                }
            } else if (k == "time_to_live") {
                if (range(child, &r)) {
                    emitter->timeToLive = r;
                    // Passes on the longest life the range can give: 5 for a draw between 2 and 5,
                    // and also 5 for base 3 with amplitude -2, which is why the amplitude's sign
                    // is dropped.
                    emitter->setLifetime(
                        std::max(0.0f, r.wave == PURange::Wave::NONE ? r.max : r.base + std::fabs(r.amplitude)));
                }
            } else if (k == "velocity") {
                // The result can be ignored here and below, since a range that cannot be read
                // leaves the field untouched.
                range(child, &emitter->velocity);
            } else if (k == "angle") {
                range(child, &emitter->angleDegrees);
            } else if (k == "direction") {
                vector(child, &emitter->direction);
            } else if (k == "position") {
                vector(child, &emitter->position);
            } else if (k == "colour") {
                // Setting both ends alike makes the blend in initParticle yield this one colour. A
                // start or end range further down the script can still move either end.
                if (colour(child, &emitter->colourStart))
                    emitter->colourEnd = emitter->colourStart;
            } else if (k == "start_colour_range") {
                colour(child, &emitter->colourStart);
            } else if (k == "end_colour_range") {
                colour(child, &emitter->colourEnd);
            } else if (k == "all_particle_dimensions") {
                // A width, height or depth keyword later in the script replaces its own side of
                // this.
                if (range(child, &r))
                    emitter->width = emitter->height = emitter->depth = r;
            } else if (k == "particle_width") {
                range(child, &emitter->width);
            } else if (k == "particle_height") {
                range(child, &emitter->height);
            } else if (k == "particle_depth") {
                range(child, &emitter->depth);
            } else if (shape->second == PUEmitter::Shape::BOX &&
                       (k == "box_width" || k == "box_height" || k == "box_depth")) {
                if (number(child, &value))
                    (k == "box_width" ? emitter->boxSize.x : k == "box_height" ? emitter->boxSize.y
                                                                               : emitter->boxSize.z) = value;
            } else if ((shape->second == PUEmitter::Shape::CIRCLE ||
                        shape->second == PUEmitter::Shape::SPHERE_SURFACE) &&
                       k == "radius") {
                number(child, &emitter->radius);
            } else if (shape->second == PUEmitter::Shape::CIRCLE && k == "step") {
                number(child, &emitter->step);
            } else if (shape->second == PUEmitter::Shape::CIRCLE && k == "emit_random") {
                flag(child, &emitter->emitRandom);
            } else if (shape->second == PUEmitter::Shape::CIRCLE && k == "normal") {
                vector(child, &emitter->normal);
            } else if (shape->second == PUEmitter::Shape::LINE && k == "end") {
                vector(child, &emitter->lineEnd);
            } else if (shape->second == PUEmitter::Shape::LINE && k == "min_increment") {
                number(child, &emitter->minIncrement);
            } else if (shape->second == PUEmitter::Shape::LINE && k == "max_increment") {
                number(child, &emitter->maxIncrement);
            } else if (shape->second == PUEmitter::Shape::LINE && k == "max_deviation") {
                number(child, &emitter->maxDeviation);
            } else {
                // Keywords of another shape land here as well: a radius in a Box is logged as
                // "emitter Box radius". The type is present, since the shape was found by it.
                unread("emitter " + node.values[0] + " " + k);
            }
        }
        return emitter;
    }

    // Picks the affector by its type name, null when the type is unknown. A known type is returned
    // even when some of its properties could not be read; those keep the defaults of the
    // affector's class.
    Particle3DAffector* readAffector(const PUScriptNode& node)
    {
        const std::string type = node.values.empty() ? std::string() : node.values[0];
        if (type == "LinearForce") {
            PULinearForceAffector* affector = PULinearForceAffector::create();
            // A force_application other than "average" means adding the force, and no log tells
            // the two apart.
            for (const PUScriptNode& child : node.children) {
                if (child.keyword == "force_vector")
                    vector(child, &affector->force);
                else if (child.keyword == "force_application" && !child.values.empty())
                    affector->average = child.values[0] == "average";
                else
                    unread("affector LinearForce " + child.keyword);
            }
            return affector;
        }
        if (type == "Gravity") {
            // Without children the pull has strength 1 toward the origin.
            PUGravityAffector* affector = PUGravityAffector::create();
            for (const PUScriptNode& child : node.children) {
                if (child.keyword == "gravity")
                    number(child, &affector->gravity);
                else if (child.keyword == "position")
                    vector(child, &affector->position);
                else
                    unread("affector Gravity " + child.keyword);
            }
            return affector;
        }
        if (type == "Scale") {
            PUScaleAffector* affector = PUScaleAffector::create();
            for (const PUScriptNode& child : node.children) {
                // The keyword selects which of the four ranges to fill. They are summed in
                // updateAffector, so xyz_scale and x_scale may stand side by side.
                PURange* target = child.keyword == "xyz_scale" ? &affector->xyzScale
                                  : child.keyword == "x_scale" ? &affector->xScale
                                  : child.keyword == "y_scale" ? &affector->yScale
                                  : child.keyword == "z_scale" ? &affector->zScale
                                                               : nullptr;
                if (!target)
                    unread("affector Scale " + child.keyword);
                else
                    range(child, target);
            }
            return affector;
        }
        if (type == "Colour") {
            PUColourAffector* affector = PUColourAffector::create();
            for (const PUScriptNode& child : node.children) {
                float time = 0;
                Vec4 c;
                if (child.keyword == "time_colour") {
                    // The first value is the time and the colour starts at the second: "0.5 1 0 0"
                    // adds opaque red at half the life. If either part is unreadable, no key is
                    // added.
                    if (number(child, &time) && colour(child, &c, 1))
                        affector->keys.emplace_back(std::clamp(time, 0.0f, 1.0f), c);
                } else if (child.keyword == "colour_operation" && !child.values.empty()) {
                    affector->multiply = child.values[0] == "multiply";
                } else {
                    unread("affector Colour " + child.keyword);
                }
            }
            // colourAt needs the keys in rising time, while a script may list them in any order.
            // The stable sort keeps keys of equal time as written, so the later one is the colour
            // blended from after the jump.
            std::stable_sort(affector->keys.begin(), affector->keys.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            return affector;
        }
        if (type == "TextureAnimator") {
            PUTextureAnimator* affector = PUTextureAnimator::create();
            for (const PUScriptNode& child : node.children) {
                float value = 0;
                if (child.keyword == "time_step") {
                    number(child, &affector->timeStep);
                } else if (child.keyword == "texture_coords_start" && number(child, &value)) {
                    // The clamp makes the conversion to int defined and keeps the frame count
                    // computed from first and last well inside an int.
                    affector->first = static_cast<int>(std::clamp(value, 0.0f, 65535.0f));
                } else if (child.keyword == "texture_coords_end" && number(child, &value)) {
                    affector->last = static_cast<int>(std::clamp(value, 0.0f, 65535.0f));
                } else if (child.keyword == "texture_animation_type" && !child.values.empty()) {
                    const std::string& kind = child.values[0];
                    // A word other than up_down or random falls back to looping, without a log.
                    affector->kind = kind == "up_down" ? PUTextureAnimator::Kind::UP_DOWN
                                     : kind == "random" ? PUTextureAnimator::Kind::RANDOM
                                                        : PUTextureAnimator::Kind::LOOP;
                } else if (child.keyword == "texture_start_random") {
                    flag(child, &affector->startRandom);
                } else if (child.keyword != "texture_coords_start" && child.keyword != "texture_coords_end") {
                    // Frame numbers that could not be read have been logged by number() already,
                    // so they are left out here.
                    unread("affector TextureAnimator " + child.keyword);
                }
            }
            return affector;
        }
        unread("affector " + type);
        return nullptr;
    }

private:
    std::string _path;
    // Keyed by the material's name and filled before readSystem runs.
    std::map<std::string, ScriptMaterial> _materials;
    // The system's particles and affector steps (particles times affectors)
    // as the techniques read so far left them, what they asked for, and the
    // first technique (counted from 1) cut to fit.
    unsigned int _particlesLeft = kMaxParticles;
    unsigned int _stepsLeft = kMaxAffectorSteps;
    uint64_t _particlesWanted = 0;
    uint64_t _stepsWanted = 0;
    int _firstCut = 0;
};

PUParticleSystem3D* PUParticleSystem3D::create()
{
    auto* system = new PUParticleSystem3D();
    return autoreleasedIf(system, system->init());
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath)
{
    auto* system = new PUParticleSystem3D();
    // The materials are looked for in the script's own folder.
    return autoreleasedIf(system, system->initWithFilePath(filePath));
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath, const std::string& materialPath)
{
    auto* system = new PUParticleSystem3D();
    return autoreleasedIf(system, system->initWithFilePathAndMaterialPath(filePath, materialPath));
}

// A technique a script still holds names no parent once this one goes.
PUParticleSystem3D::~PUParticleSystem3D()
{
    for (PUParticleSystem3D* technique : _techniques)
        if (technique->_parentParticleSystem == this)
            technique->_parentParticleSystem = nullptr;
}

// Finds the script through the search paths and takes its folder as the material path, so the
// .material files beside it are read too. Expects init() to have succeeded.
bool PUParticleSystem3D::initSystem(const std::string& filePath)
{
    const std::string full = FileUtils::getInstance()->fullPathForFilename(filePath);
    if (full.empty() || !FileUtils::getInstance()->isFileExist(full))
        return false;
    return readScript(full, folderOf(full));
}

// Reads materials first and the system last. It returns false, with the reason logged, when the
// script is too large, does not parse or holds no system; in these cases the stored paths and the
// system's settings have not been touched yet.
bool PUParticleSystem3D::readScript(const std::string& fullPath, const std::string& materialPath)
{
    FileUtils* files = FileUtils::getInstance();
    auto refuse = [&](const std::string& reason) {
        log("particle script %s refused: %s", fullPath.c_str(), reason.c_str());
        return false;
    };
    // Checked before the file is read into memory.
    if (files->getFileSize(fullPath) > static_cast<long>(kMaxScriptBytes))
        return refuse("larger than " + std::to_string(kMaxScriptBytes) + " bytes");
    std::vector<PUScriptNode> nodes;
    std::string reason;
    if (!parsePUScript(files->getStringFromFile(fullPath), &nodes, &reason))
        return refuse(reason);
    Builder builder(fullPath);
    // Materials: the material files (a file, or every .material file of a
    // folder), then the script's own material blocks.
    std::vector<std::string> materialFiles;
    if (files->isDirectoryExist(materialPath)) {
        // The length test asks for a name before the nine characters of ".material" and keeps the
        // subtraction from wrapping. "sparks.material" has 15 characters and is compared from
        // position 6.
        for (const std::string& file : files->listFiles(materialPath))
            if (file.size() > 9 && file.compare(file.size() - 9, 9, ".material") == 0)
                materialFiles.push_back(file);
    } else if (!materialPath.empty()) {
        // A path that is no folder is taken as one material file, whatever its extension.
        materialFiles.push_back(materialPath);
    }
    for (const std::string& file : materialFiles) {
        // An oversized material file is skipped, and the script goes on without its materials.
        if (files->getFileSize(file) > static_cast<long>(kMaxScriptBytes))
            continue;
        std::vector<PUScriptNode> materials;
        // A material file that does not parse costs only its own materials; it does not refuse the
        // script.
        if (parsePUScript(files->getStringFromFile(file), &materials, &reason))
            builder.readMaterials(materials, file);
        else
            log("particle material file %s refused: %s", file.c_str(), reason.c_str());
    }
    // Read last, so a block in the script replaces one of the same name from the material files.
    builder.readMaterials(nodes, fullPath);
    const PUScriptNode* system = nullptr;
    // The first system is the one built; a second is logged like an unknown keyword. The pointer
    // refers into `nodes`, which must not change until readSystem is done.
    for (const PUScriptNode& node : nodes) {
        if (node.keyword == "system" && !system)
            system = &node;
        else if (node.keyword != "material")
            builder.unread(node.keyword);
    }
    if (!system)
        return refuse("it holds no system");
    // Stored before readSystem, which copies the file path to each further technique; clone()
    // reads the script again from these two paths.
    _filePath = fullPath;
    _materialPath = materialPath;
    return builder.readSystem(this, *system);
}

// init() has to come first, because reading the script changes settings of an initialised system.
bool PUParticleSystem3D::initWithFilePath(const std::string& filePath) { return init() && initSystem(filePath); }

// The material path may name a file or a folder. It fails without reading anything when either
// path cannot be found.
bool PUParticleSystem3D::initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath)
{
    FileUtils* files = FileUtils::getInstance();
    std::string material = files->fullPathForFilename(materialPath);
    // A folder that the file lookup did not resolve is still accepted as given.
    if (material.empty() && files->isDirectoryExist(materialPath))
        material = materialPath;
    if (material.empty() || (!files->isFileExist(material) && !files->isDirectoryExist(material)))
        return false;
    const std::string full = files->fullPathForFilename(filePath);
    if (!init() || full.empty() || !files->isFileExist(full))
        return false;
    return readScript(full, material);
}

void PUParticleSystem3D::startParticleSystem()
{
    // Starting a system that already runs keeps its clock and the emitters' due particles; from
    // any other state it begins again at time 0.
    if (_state != State::RUNNING) {
        _timeElapsedSinceStart = 0.0f;
        for (PUEmitter* emitter : _emitters)
            emitter->resetDue();
    }
    ParticleSystem3D::startParticleSystem();
    for (PUParticleSystem3D* technique : _techniques)
        technique->startParticleSystem();
}

void PUParticleSystem3D::stopParticleSystem()
{
    ParticleSystem3D::stopParticleSystem();
    // Waves read from the clock after a stop take their value at time 0.
    _timeElapsedSinceStart = 0.0f;
    for (PUParticleSystem3D* technique : _techniques)
        technique->stopParticleSystem();
}

void PUParticleSystem3D::pauseParticleSystem()
{
    ParticleSystem3D::pauseParticleSystem();
    for (PUParticleSystem3D* technique : _techniques)
        technique->pauseParticleSystem();
}

void PUParticleSystem3D::resumeParticleSystem()
{
    ParticleSystem3D::resumeParticleSystem();
    for (PUParticleSystem3D* technique : _techniques)
        technique->resumeParticleSystem();
}

// Includes the techniques, so the result can be larger than this system's own quota.
int PUParticleSystem3D::getAliveParticleCount() const
{
    int count = ParticleSystem3D::getAliveParticleCount();
    for (PUParticleSystem3D* technique : _techniques)
        count += technique->getAliveParticleCount();
    return count;
}

// Empties the pools only. State and clock are unchanged, so a running system goes on emitting.
void PUParticleSystem3D::clearAllParticles()
{
    _particlePool.clear();
    for (PUParticleSystem3D* technique : _techniques)
        technique->clearAllParticles();
}

// Runs the base class's emission first, then each emitter of the script's list with the particles
// it owes for this step.
void PUParticleSystem3D::emitParticles(float delta)
{
    ParticleSystem3D::emitParticles(delta);
    for (PUEmitter* emitter : _emitters) {
        // Has to precede takeDue, so that a varying rate is current when the due particles are
        // taken, and so that initParticle reads its ranges at this time.
        emitter->setTime(_timeElapsedSinceStart);
        emit(emitter->takeDue(delta), emitter);
    }
}

void PUParticleSystem3D::update(float delta)
{
    if (_state != State::RUNNING || !_isEnabled)
        return;
    // Advanced before the base update, so the code that reads the clock during this step sees the
    // new time. It stands still while the system is disabled or not running.
    _timeElapsedSinceStart += delta;
    ParticleSystem3D::update(delta);
}

// Does nothing without an emitter of either kind. The checks in update still apply, so a system
// that is not running does not move.
void PUParticleSystem3D::forceUpdate(float delta)
{
    if (!_emitters.empty() || _emitter)
        update(delta);
}

// Emits the given amount whatever the emitter's rate. The clock is set first, so dynamic sizes,
// speeds and lives match the present moment.
void PUParticleSystem3D::forceEmission(PUEmitter* emitter, unsigned int amount)
{
    if (emitter)
        emitter->setTime(_timeElapsedSinceStart);
    emit(amount, emitter);
}

// Null and repeats are ignored; an emitter listed twice would be visited twice in each emission.
void PUParticleSystem3D::addEmitter(PUEmitter* emitter)
{
    if (emitter && !_emitters.contains(emitter))
        _emitters.pushBack(emitter);
}

void PUParticleSystem3D::addListener(PUListener* listener)
{
    if (listener && !_listeners.contains(listener))
        _listeners.pushBack(listener);
}

void PUParticleSystem3D::removeListener(PUListener* listener) { _listeners.eraseObject(listener); }

void PUParticleSystem3D::addObserver(PUObserver* observer)
{
    if (observer && !_observers.contains(observer))
        _observers.pushBack(observer);
}

void PUParticleSystem3D::addBehaviourTemplate(PUBehaviour* behaviour)
{
    if (behaviour && !_behaviourTemplates.contains(behaviour))
        _behaviourTemplates.pushBack(behaviour);
}

// The x and y are the node's position in world space, while z is its own and takes nothing from
// the ancestors. The reference points to a member that the next call overwrites.
const Vec3& PUParticleSystem3D::getDerivedPosition()
{
    const Vec2 world = getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    _derivedPosition = Vec3(world.x, world.y, getPositionZ());
    return _derivedPosition;
}

// Multiplies the scales up the chain of ancestors without regard to rotation: a scale of 2 under a
// parent of 3 gives 6. The returned reference is to a member recomputed on each call.
const Vec3& PUParticleSystem3D::getDerivedScale()
{
    float x = getScaleX(), y = getScaleY(), z = getScaleZ();
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        x *= parent->getScaleX();
        y *= parent->getScaleY();
        z *= parent->getScaleZ();
    }
    _derivedScale = Vec3(x, y, z);
    return _derivedScale;
}

// Rebuilds the copy from the script and then lays the current settings over it. Emitters or
// affectors added by hand are not carried over, and if the script can no longer be read, the copy
// has the settings alone.
PUParticleSystem3D* PUParticleSystem3D::clone()
{
    auto* copy = new PUParticleSystem3D();
    if (!copy->init()) {
        copy->release();
        return nullptr;
    }
    copy->autorelease();
    // The same script gives the copy its techniques, emitters and affectors.
    if (!_filePath.empty())
        copy->readScript(_filePath, _materialPath);
    // Comes after readScript, which would otherwise replace the present settings with the
    // script's. It covers this system only; the copy's further techniques keep what the script
    // gives them.
    copyAttributesTo(copy);
    return copy;
}

// Copies plain settings, not emitters, affectors, the render or techniques. Null and the system
// itself are ignored.
void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* system)
{
    if (!system || system == this)
        return;
    system->setName(getName());
    system->_filePath = _filePath;
    system->_matName = _matName;
    system->_emittedEmitterQuota = _emittedEmitterQuota;
    system->_emittedSystemQuota = _emittedSystemQuota;
    system->_isMarkedForEmission = _isMarkedForEmission;
    system->_particleSystemScaleVelocity = _particleSystemScaleVelocity;
    system->_defaultWidth = _defaultWidth;
    system->_defaultHeight = _defaultHeight;
    system->_defaultDepth = _defaultDepth;
    system->_maxVelocity = _maxVelocity;
    system->_particleQuota = _particleQuota;
    system->_keepLocal = _keepLocal;
    system->_blendFunc = _blendFunc;
}

} // namespace cc
