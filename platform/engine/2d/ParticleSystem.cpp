/*
 * Simulates particles on the CPU and turns the living ones into textured quads. Settings come from
 * a plist file, a dictionary or setters; update emits into a store with one array per property,
 * then ages and moves the particles, and draw writes four corners for each into a single triangles
 * command. The living particles fill the slots from 0 up to the count without gaps, and emission,
 * removal and drawing all rely on that. Initialisation gives the store its slots and resets mode
 * and blend function, so settings have to follow it.
 */
#include "2d/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "2d/Director.h"
#include "2d/ParticleBatchNode.h"
#include "2d/SpriteFrame.h"
#include "base/Autoreleased.h"
#include "base/Base64.h"
#include "base/RefPtr.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

// A static inside a function is built on first use, so a system constructed during static
// initialisation finds the list ready. The constructor adds to it and the destructor removes, so
// it owns nothing.
std::vector<ParticleSystem*>& liveSystems()
{
    static std::vector<ParticleSystem*> systems;
    return systems;
}

constexpr float kRadians = 3.14159265358979323846f / 180.0f;

} // namespace

// Particle data.

bool ParticleData::init(int count)
{
    if (count < 1 || count > kMaxParticles)
        return false;
    const auto n = static_cast<size_t>(count);
    // The same columns are listed here, in release and in copyParticle. One missing here would
    // have no slots to index, and one missing in copyParticle would keep a dead particle's value
    // after a move.
    for (auto* column : {&posx, &posy, &startPosX, &startPosY, &colorR, &colorG, &colorB, &colorA, &deltaColorR,
                         &deltaColorG, &deltaColorB, &deltaColorA, &size, &deltaSize, &rotation, &deltaRotation,
                         &timeToLive, &dirX, &dirY, &radialAccel, &tangentialAccel, &angle, &degreesPerSecond,
                         &radius, &deltaRadius})
        column->assign(n, 0.0f);
    maxCount = static_cast<unsigned int>(count);
    return true;
}

void ParticleData::release()
{
    for (auto* column : {&posx, &posy, &startPosX, &startPosY, &colorR, &colorG, &colorB, &colorA, &deltaColorR,
                         &deltaColorG, &deltaColorB, &deltaColorA, &size, &deltaSize, &rotation, &deltaRotation,
                         &timeToLive, &dirX, &dirY, &radialAccel, &tangentialAccel, &angle, &degreesPerSecond,
                         &radius, &deltaRadius}) {
        column->clear();
        // clear alone keeps the capacity; this asks for the memory to be given back.
        column->shrink_to_fit();
    }
    maxCount = 0;
}

// Copies particle p2 over p1: the first argument is the destination. An index outside the store
// changes nothing.
void ParticleData::copyParticle(int p1, int p2)
{
    if (p1 < 0 || p2 < 0 || static_cast<unsigned int>(p1) >= maxCount || static_cast<unsigned int>(p2) >= maxCount)
        return;
    for (auto* column : {&posx, &posy, &startPosX, &startPosY, &colorR, &colorG, &colorB, &colorA, &deltaColorR,
                         &deltaColorG, &deltaColorB, &deltaColorA, &size, &deltaSize, &rotation, &deltaRotation,
                         &timeToLive, &dirX, &dirY, &radialAccel, &tangentialAccel, &angle, &degreesPerSecond,
                         &radius, &deltaRadius})
        (*column)[static_cast<size_t>(p1)] = (*column)[static_cast<size_t>(p2)];
}

// The system.

ParticleSystem* ParticleSystem::create(const std::string& plistFile)
{
    auto* system = new ParticleSystem();
    return autoreleasedIf(system, system->initWithFile(plistFile));
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles)
{
    auto* system = new ParticleSystem();
    return autoreleasedIf(system, system->initWithTotalParticles(numberOfParticles));
}

Vector<ParticleSystem*> ParticleSystem::getAllParticleSystems()
{
    Vector<ParticleSystem*> out;
    for (ParticleSystem* system : liveSystems())
        out.pushBack(system);
    return out;
}

ParticleSystem::ParticleSystem() { liveSystems().push_back(this); }

ParticleSystem::~ParticleSystem()
{
    auto& systems = liveSystems();
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

bool ParticleSystem::init() { return initWithTotalParticles(150); }

bool ParticleSystem::initWithTotalParticles(int numberOfParticles)
{
    // A refused count returns before any member changes, so a system that was already running
    // keeps its particles.
    if (!_particleData.init(numberOfParticles))
        return false;
    _totalParticles = numberOfParticles;
    // The store's size is kept apart from the total in use, so that setTotalParticles can shrink
    // and grow again within it.
    _allocatedParticles = numberOfParticles;
    _particleCount = 0;
    _isActive = true;
    _paused = false;
    _elapsed = 0.0f;
    _emitCounter = 0.0f;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _sourcePositionCompatible = true;
    return true;
}

bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = plistFile.empty() ? std::string() : files->fullPathForFilename(plistFile);
    const char* named = plistFile.empty() ? "(no name)" : plistFile.c_str();
    if (path.empty() || !files->isFileExist(path)) {
        log("ParticleSystem: cannot load %s: no such file", named);
        return false;
    }
    // Stored before the dictionary is read, which uses it in log lines and as the cache key of an
    // embedded picture without a name.
    _plistFile = path;
    ValueMap dict = files->getValueMapFromFile(path);
    if (dict.empty()) {
        log("ParticleSystem: cannot load %s: not a property list", named);
        return false;
    }
    // The directory keeps its slash, ready to go before a texture name: "fx/fire.plist" gives
    // "fx/", and a path without a slash gives an empty string.
    const size_t slash = path.find_last_of('/');
    // A bad particle total is what makes this fail; a texture that cannot be loaded does not.
    if (!initWithDictionary(dict, slash == std::string::npos ? std::string() : path.substr(0, slash + 1))) {
        log("ParticleSystem: cannot load %s: maxParticles is not from 1 to %d", named, ParticleData::kMaxParticles);
        return false;
    }
    return true;
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary) { return initWithDictionary(dictionary, ""); }

// The emitter keys of the public plist format.
bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname)
{
    // A missing key reads as 0, so a setting left out of the file is set to 0, not kept.
    auto number = [&dictionary](const char* key) {
        auto found = dictionary.find(key);
        return found == dictionary.end() ? 0.0f : found->second.asFloat();
    };
    auto text = [&dictionary](const char* key) {
        auto found = dictionary.find(key);
        return found == dictionary.end() ? std::string() : found->second.asString();
    };
    const float total = number("maxParticles");
    // Tested as a float, because converting one that does not fit an int is undefined. The negated
    // comparison also turns away not-a-number. A fraction is cut off afterwards: 2.9 gives 2
    // particles.
    if (!(total >= 1.0f) || total > static_cast<float>(ParticleData::kMaxParticles))
        return false;
    // Comes before the keys are read, because it resets the mode and the blend function.
    if (!initWithTotalParticles(static_cast<int>(total)))
        return false;

    _angle = number("angle");
    _angleVar = number("angleVariance");
    _duration = number("duration");
    _blendFunc.src = static_cast<unsigned int>(number("blendFuncSource"));
    _blendFunc.dst = static_cast<unsigned int>(number("blendFuncDestination"));
    _startColor = Color4F(number("startColorRed"), number("startColorGreen"), number("startColorBlue"),
                          number("startColorAlpha"));
    _startColorVar = Color4F(number("startColorVarianceRed"), number("startColorVarianceGreen"),
                             number("startColorVarianceBlue"), number("startColorVarianceAlpha"));
    _endColor = Color4F(number("finishColorRed"), number("finishColorGreen"), number("finishColorBlue"),
                        number("finishColorAlpha"));
    _endColorVar = Color4F(number("finishColorVarianceRed"), number("finishColorVarianceGreen"),
                           number("finishColorVarianceBlue"), number("finishColorVarianceAlpha"));
    _startSize = number("startParticleSize");
    _startSizeVar = number("startParticleSizeVariance");
    _endSize = number("finishParticleSize");
    _endSizeVar = number("finishParticleSizeVariance");
    setPosition(Vec2(number("sourcePositionx"), number("sourcePositiony")));
    _posVar = Vec2(number("sourcePositionVariancex"), number("sourcePositionVariancey"));
    _startSpin = number("rotationStart");
    _startSpinVar = number("rotationStartVariance");
    _endSpin = number("rotationEnd");
    _endSpinVar = number("rotationEndVariance");
    // Only 1 selects radius mode; a missing key or another number means gravity.
    _emitterMode = static_cast<int>(number("emitterType")) == 1 ? Mode::RADIUS : Mode::GRAVITY;
    // Only the chosen mode's settings are read; those of the other keep the values they had.
    if (_emitterMode == Mode::GRAVITY) {
        _gravity = Vec2(number("gravityx"), number("gravityy"));
        _speed = number("speed");
        _speedVar = number("speedVariance");
        _radialAccel = number("radialAcceleration");
        _radialAccelVar = number("radialAccelVariance");
        _tangentialAccel = number("tangentialAcceleration");
        _tangentialAccelVar = number("tangentialAccelVariance");
        // Accepts both the word "true" and a number other than 0.
        _rotationIsDir = text("rotationIsDir") == "true" || number("rotationIsDir") != 0.0f;
    } else {
        // The file's maximum is the radius at birth and its minimum the radius at death, so by
        // these names particles move inwards.
        _startRadius = number("maxRadius");
        _startRadiusVar = number("maxRadiusVariance");
        _endRadius = number("minRadius");
        _endRadiusVar = number("minRadiusVariance");
        _rotatePerSecond = number("rotatePerSecond");
        _rotatePerSecondVar = number("rotatePerSecondVariance");
    }
    _life = number("particleLifespan");
    _lifeVar = number("particleLifespanVariance");
    // The total over the life: for a life of 0 (each particle then lives
    // its variance's share) no bound, so each update fills the system.
    _emissionRate = _life > 0 ? static_cast<float>(_totalParticles) / _life : std::numeric_limits<float>::infinity();

    const std::string textureName = text("textureFileName");
    const ImageNamedBy namedBy(_plistFile);
    const std::string textureData = text("textureImageData");
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = nullptr;
    // A picture embedded in the file is kept under the texture's file name.
    if (cache && !textureData.empty() && !textureName.empty())
        texture = cache->getTextureForKey(textureName);
    // The file is looked for beside the plist first, then under its bare name. An absolute path
    // gets a single try, and the embedded picture is decoded only when neither gave a texture.
    if (cache && !texture && !textureName.empty()) {
        const bool absolute = textureName[0] == '/';
        const std::string path = absolute ? textureName : dirname + textureName;
        FileUtils* files = FileUtils::getInstance();
        // With a picture embedded, a missing file is not worth a log line.
        if (textureData.empty() || files->isFileExist(path))
            texture = cache->addImage(path);
        if (!texture && !absolute && (textureData.empty() || files->isFileExist(textureName)))
            texture = cache->addImage(textureName);
    }
    if (cache && !texture && !textureData.empty())
        texture = embeddedTexture(textureData, textureName);
    // Comes after the blend keys, because setTexture replaces a premultiplied blend function when
    // the texture's alpha is straight.
    if (texture)
        setTexture(texture);
    // Loading succeeds even without a texture; draw then skips the system until one is set.
    return true;
}

// The particle editors' embedded picture: base64 of the image file, usually
// gzip-compressed.
Texture2D* ParticleSystem::embeddedTexture(const std::string& base64, const std::string& key)
{
    // Bounds the decoded base64 and, separately, the inflated data, so that a small compressed
    // picture cannot grow without limit: 64 * 1048576 = 67108864 bytes.
    constexpr size_t kMaxPictureBytes = 64u << 20;
    std::vector<unsigned char> encoded;
    const char* named = _plistFile.empty() ? "(a dictionary)" : _plistFile.c_str();
    if (!base64Decode(base64.data(), base64.size(), &encoded, kMaxPictureBytes)) {
        log("ParticleSystem: the picture embedded in %s is not base64", named);
        return nullptr;
    }
    const unsigned char* bytes = encoded.data();
    ssize_t length = static_cast<ssize_t>(encoded.size());
    // Stays null when the data is not compressed. Freeing null does nothing, so the paths below
    // need no separate case.
    unsigned char* inflated = nullptr;
    if (ZipUtils::isGZipBuffer(bytes, length)) {
        length = ZipUtils::inflateMemory(bytes, length, &inflated, kMaxPictureBytes);
        if (!inflated || length <= 0) {
            std::free(inflated);
            log("ParticleSystem: the picture embedded in %s does not inflate", named);
            return nullptr;
        }
        // From here bytes points into the inflated buffer, which therefore has to live until the
        // image has been decoded.
        bytes = inflated;
    }
    RefPtr<Image> image;
    image = new Image();
    image->release(); // the RefPtr holds the only reference
    const bool decoded = image->initWithImageData(bytes, length);
    std::free(inflated);
    if (!decoded) {
        log("ParticleSystem: the picture embedded in %s does not load: %s", named,
            image->getFailureReason().c_str());
        return nullptr;
    }
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Without a texture name the plist path goes into the key, so unnamed pictures from different
    // files get different entries. The caller has already checked that there is a cache.
    return cache->addImage(image.get(), key.empty() ? _plistFile + "#textureImageData" : key);
}

void ParticleSystem::setTotalParticles(int total)
{
    if (total < 1 || total > ParticleData::kMaxParticles)
        return;
    // A smaller total keeps the store: after 200, going to 100 and then to 150 allocates nothing.
    if (total > _allocatedParticles) {
        // A bigger store starts empty.
        if (!_particleData.init(total))
            return;
        _allocatedParticles = total;
        _particleCount = 0;
    }
    _totalParticles = total;
    // Lowering the total drops the particles in the slots above it.
    _particleCount = std::min(_particleCount, static_cast<unsigned int>(total));
    // The particles still alive are marked as finished too, and go at the next update.
    resetSystem();
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode)
{
    // Null is accepted and clears the link. Otherwise the system has to be a child already, which
    // is why the batch node links it after adding it.
    if (batchNode && !batchNode->listsChild(this)) {
        log("ParticleSystem::setBatchNode - the batch node does not hold the system: refused");
        return;
    }
    _batchNode = batchNode;
}

void ParticleSystem::setTexture(Texture2D* texture)
{
    _texture = texture;
    // Straight alpha under the premultiplied default would draw too bright, so only that default
    // is replaced; other blend functions stay.
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

bool ParticleSystem::isBlendAdditive() const { return _blendFunc == BlendFunc::ADDITIVE; }

void ParticleSystem::setBlendAdditive(bool additive)
{
    // Turning additive off does not bring back the earlier function but picks one by the texture's
    // alpha, so the texture should be set first.
    if (additive)
        _blendFunc = BlendFunc::ADDITIVE;
    else
        _blendFunc = _texture && !_texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_NON_PREMULTIPLIED
                                                                    : BlendFunc::ALPHA_PREMULTIPLIED;
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit()
{
    // Outside the scene the particles neither age nor move; after onEnter they go on from the
    // state they were left in.
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::addParticles(int count)
{
    // Stops at the first refusal, so asking for more than there is room for fills the system and
    // drops the rest.
    for (int i = 0; i < count && addParticle(); ++i) {
    }
}

bool ParticleSystem::addParticle()
{
    if (isFull() || _paused)
        return false;
    // The first free slot is the one at the count, and it is filled before the count makes it a
    // living particle.
    initParticle(_particleCount);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(unsigned int i)
{
    ParticleData& p = _particleData;
    // A variance larger than the life could give a negative time; such a particle gets 0 and goes
    // at the next update.
    p.timeToLive[i] = std::max(0.0f, _life + _lifeVar * random11());
    p.posx[i] = _sourcePosition.x + _posVar.x * random11();
    p.posy[i] = _sourcePosition.y + _posVar.y * random11();
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    const float sr = clamp01(_startColor.r + _startColorVar.r * random11());
    const float sg = clamp01(_startColor.g + _startColorVar.g * random11());
    const float sb = clamp01(_startColor.b + _startColorVar.b * random11());
    const float sa = clamp01(_startColor.a + _startColorVar.a * random11());
    const float er = clamp01(_endColor.r + _endColorVar.r * random11());
    const float eg = clamp01(_endColor.g + _endColorVar.g * random11());
    const float eb = clamp01(_endColor.b + _endColorVar.b * random11());
    const float ea = clamp01(_endColor.a + _endColorVar.a * random11());
    // The rates below divide by the life, so a life of 0 is replaced by 1 to keep them finite.
    const float life = p.timeToLive[i] > 0 ? p.timeToLive[i] : 1.0f;
    p.colorR[i] = sr;
    p.colorG[i] = sg;
    p.colorB[i] = sb;
    p.colorA[i] = sa;
    // Changes are stored per second: alpha going from 1 to 0 over 4 seconds gives -0.25.
    p.deltaColorR[i] = (er - sr) / life;
    p.deltaColorG[i] = (eg - sg) / life;
    p.deltaColorB[i] = (eb - sb) / life;
    p.deltaColorA[i] = (ea - sa) / life;
    const float startSize = std::max(0.0f, _startSize + _startSizeVar * random11());
    p.size[i] = startSize;
    // The marker value is compared with the setting itself, before variance is added, and means
    // that the size never changes.
    p.deltaSize[i] = _endSize == START_SIZE_EQUAL_TO_END_SIZE
                         ? 0.0f
                         : (std::max(0.0f, _endSize + _endSizeVar * random11()) - startSize) / life;
    const float startSpin = _startSpin + _startSpinVar * random11();
    p.rotation[i] = startSpin;
    p.deltaRotation[i] = (_endSpin + _endSpinVar * random11() - startSpin) / life;
    // Where the node stands at birth. draw uses it to leave free and relative particles behind
    // when the node moves.
    p.startPosX[i] = _position.x;
    p.startPosY[i] = _position.y;
    const float a = (_angle + _angleVar * random11()) * kRadians;
    if (_emitterMode == Mode::GRAVITY) {
        const float s = _speed + _speedVar * random11();
        p.dirX[i] = std::cos(a) * s;
        p.dirY[i] = std::sin(a) * s;
        p.radialAccel[i] = _radialAccel + _radialAccelVar * random11();
        p.tangentialAccel[i] = _tangentialAccel + _tangentialAccelVar * random11();
        // Rotation is kept in clockwise degrees while atan2 counts counter-clockwise, hence the
        // minus: a particle flying straight up gets -90. This replaces the starting spin.
        if (_rotationIsDir)
            p.rotation[i] = -std::atan2(p.dirY[i], p.dirX[i]) / kRadians;
    } else {
        const float startRadius = _startRadius + _startRadiusVar * random11();
        const float endRadius = _endRadius + _endRadiusVar * random11();
        p.radius[i] = startRadius;
        p.deltaRadius[i] = _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - startRadius) / life;
        p.angle[i] = a;
        // The column holds radians per second in spite of its name, to match the angle column,
        // which is in radians too.
        p.degreesPerSecond[i] = (_rotatePerSecond + _rotatePerSecondVar * random11()) * kRadians;
    }
}

void ParticleSystem::stopSystem()
{
    // Ends emission only; the living particles run out their time in later updates.
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

void ParticleSystem::resetSystem()
{
    _isActive = true;
    _elapsed = 0.0f;
    // The particles are not removed here: with no time left, the next update takes them out by its
    // usual path.
    for (unsigned int i = 0; i < _particleCount; ++i)
        _particleData.timeToLive[i] = 0.0f;
}

void ParticleSystem::update(float dt)
{
    if (_isActive && _emissionRate > 0 && !_paused) {
        // An unbounded rate (0 s apart) fills the system in one update.
        const float rate = 1.0f / _emissionRate;
        // While the system is full the time is thrown away; saved up, it would come out as a burst
        // as soon as slots became free.
        if (_particleCount < static_cast<unsigned int>(_totalParticles))
            _emitCounter += dt;
        else
            _emitCounter = 0.0f;
        // With a time of 0 between particles the counter never drops, so it is the count reaching
        // the total that ends the loop.
        while (_particleCount < static_cast<unsigned int>(_totalParticles) && _emitCounter > rate) {
            addParticle();
            _emitCounter -= rate;
        }
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _duration < _elapsed)
            stopSystem();
    }

    ParticleData& p = _particleData;
    // No increment in the loop's head, because slot i has to be looked at again after a removal.
    // With three alive and slot 0 dead, particle 2 moves to slot 0, the count becomes 2 and slot 0
    // is handled once more.
    for (unsigned int i = 0; i < _particleCount;) {
        // Runs after emission, so a particle born in this update is aged and moved by the full
        // step as well.
        p.timeToLive[i] -= dt;
        if (p.timeToLive[i] <= 0.0f) {
            // The last particle takes the place of the dead one.
            if (i != _particleCount - 1)
                p.copyParticle(static_cast<int>(i), static_cast<int>(_particleCount - 1));
            --_particleCount;
            continue;
        }
        if (_emitterMode == Mode::GRAVITY) {
            float rx = p.posx[i] - p.startPosX[i];
            float ry = p.posy[i] - p.startPosY[i];
            const float len = std::sqrt(rx * rx + ry * ry);
            // A zero vector has no direction; it stays zero, and the particle then gets gravity
            // alone.
            if (len > 0) {
                rx /= len;
                ry /= len;
            }
            // The tangent is the radial direction turned a quarter counter-clockwise: (1, 0)
            // becomes (0, 1).
            const float tx = -ry * p.tangentialAccel[i];
            const float ty = rx * p.tangentialAccel[i];
            p.dirX[i] += (rx * p.radialAccel[i] + tx + _gravity.x) * dt;
            p.dirY[i] += (ry * p.radialAccel[i] + ty + _gravity.y) * dt;
            // The speed is updated first and the new speed moves the particle, so an acceleration
            // already shows in the same step.
            p.posx[i] += p.dirX[i] * dt;
            p.posy[i] += p.dirY[i] * dt;
        } else {
            p.angle[i] += p.degreesPerSecond[i] * dt;
            p.radius[i] += p.deltaRadius[i] * dt;
            // The position is computed afresh from angle and radius, so from the first update on
            // the source position and its variance have no effect in this mode. The minus puts
            // angle 0 with radius 50 at (-50, 0).
            p.posx[i] = -std::cos(p.angle[i]) * p.radius[i];
            p.posy[i] = -std::sin(p.angle[i]) * p.radius[i];
        }
        p.colorR[i] += p.deltaColorR[i] * dt;
        p.colorG[i] += p.deltaColorG[i] * dt;
        p.colorB[i] += p.deltaColorB[i] * dt;
        p.colorA[i] += p.deltaColorA[i] * dt;
        // Rounding or a long last step could take a shrinking particle below 0, and a negative
        // size would turn the quad over.
        p.size[i] = std::max(0.0f, p.size[i] + p.deltaSize[i] * dt);
        p.rotation[i] += p.deltaRotation[i] * dt;
        ++i;
    }
    updateParticleQuads();
    postStep();

    // Has to stay the last step: the parent may hold the last reference, and then removeChild
    // destroys this object. It waits until emission has stopped and the last particle is gone.
    if (!_isActive && _particleCount == 0 && _isAutoRemoveOnFinish && _parent) {
        unscheduleUpdate();
        _parent->removeChild(this, true);
    }
}

// The quad system.

ParticleSystemQuad* ParticleSystemQuad::create()
{
    auto* system = new ParticleSystemQuad();
    return autoreleasedIf(system, system->init());
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile)
{
    auto* system = new ParticleSystemQuad();
    return autoreleasedIf(system, system->initWithFile(plistFile));
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary)
{
    auto* system = new ParticleSystemQuad();
    return autoreleasedIf(system, system->initWithDictionary(dictionary));
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles)
{
    auto* system = new ParticleSystemQuad();
    return autoreleasedIf(system, system->initWithTotalParticles(numberOfParticles));
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* frame)
{
    // The rectangle is taken in pixels because draw divides it by the texture's size in pixels. A
    // null frame leaves the texture as it was.
    if (frame)
        setTextureWithRect(frame->getTexture(), frame->getRectInPixels());
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    setTexture(texture);
    _textureRect = rect;
}

// Free and relative particles stay where they were emitted when the system
// moves: each is drawn shifted by where the system stood at its emission.
void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // In a batch node, the batch's texture and blend function.
    Texture2D* texture = _batchNode ? _batchNode->getTexture() : _texture.get();
    if (!renderer || !texture || _particleCount == 0)
        return;
    // At least 1, so that the divisions below never divide by 0.
    const float wide = static_cast<float>(std::max(1, texture->getPixelsWide()));
    const float high = static_cast<float>(std::max(1, texture->getPixelsHigh()));
    // A rectangle without an area stands for the whole texture.
    const Rect rect = _textureRect.size.width > 0 && _textureRect.size.height > 0 ? _textureRect : Rect(0, 0, wide, high);
    // Pixels become fractions of the texture: columns 32 to 64 of 128 give 0.25 and 0.5.
    const float left = rect.getMinX() / wide, right = rect.getMaxX() / wide;
    const float top = rect.getMinY() / high, bottom = rect.getMaxY() / high;
    const bool premultiplied = texture->hasPremultipliedAlpha();
    const bool grouped = _positionType == PositionType::GROUPED;
    // Not a number (a script's colour) reads as 0.
    auto byte = [](float value) {
        // Adding a half before the cut rounds to the nearest: 0.5 becomes 128.
        return static_cast<GLubyte>((value > 0.0f ? std::min(value, 1.0f) : 0.0f) * 255.0f + 0.5f);
    };

    const ParticleData& p = _particleData;
    std::vector<V3F_C4B_T2F>& corners = _trianglesCommand.editQuads();
    // Shrinking a vector keeps its memory, so once the largest count has been reached later frames
    // allocate nothing.
    corners.resize(static_cast<size_t>(_particleCount) * 4);
    for (unsigned int i = 0; i < _particleCount; ++i) {
        // Emitted with the node at 100 and drawn with it at 150, the particle is shifted by -50,
        // which cancels the node's movement. Grouped particles skip the shift and travel with the
        // node.
        const float x = p.posx[i] + (grouped ? 0.0f : p.startPosX[i] - _position.x);
        const float y = p.posy[i] + (grouped ? 0.0f : p.startPosY[i] - _position.y);
        const float half = p.size[i] / 2;
        // Spin runs clockwise, in degrees.
        const float turn = -p.rotation[i] * kRadians;
        // Both already include half the size, so the corners need only sums. Without rotation c is
        // that half and s is 0, and the top left corner is (x - half, y + half).
        const float c = std::cos(turn) * half, s = std::sin(turn) * half;
        const float alpha = std::clamp(p.colorA[i], 0.0f, 1.0f);
        // A premultiplied texture needs its tint multiplied by alpha as well: red 1 at alpha 0.5
        // is sent as 0.5. With straight alpha the colour stays whole.
        const float shade = premultiplied ? alpha : 1.0f;
        const Color4B color(byte(p.colorR[i] * shade), byte(p.colorG[i] * shade), byte(p.colorB[i] * shade), byte(alpha));
        // Corners in quad order: tl, bl, tr, br.
        V3F_C4B_T2F* corner = &corners[static_cast<size_t>(i) * 4];
        // The top corners have the larger y but the smaller texture coordinate, since the
        // rectangle is measured from the texture's top row.
        corner[0] = {Vec3(x - c - s, y - s + c, 0), color, Tex2F(left, top)};
        corner[1] = {Vec3(x - c + s, y - s - c, 0), color, Tex2F(left, bottom)};
        corner[2] = {Vec3(x + c - s, y + s + c, 0), color, Tex2F(right, top)};
        corner[3] = {Vec3(x + c + s, y + s - c, 0), color, Tex2F(right, bottom)};
    }
    // Uses the same texture the coordinates were worked out for; mixing the batch's texture with
    // the system's own would shift the picture.
    _trianglesCommand.setMaterial(texture, _batchNode ? _batchNode->getBlendFunc() : _blendFunc, _glProgram,
                                  _glProgramState);
    _trianglesCommand.reinit(_globalZOrder, transform);
    renderer->addCommand(&_trianglesCommand, this);
}

} // namespace cc
