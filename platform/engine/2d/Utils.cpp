/*
 * Saves the drawn frame as a picture, searches nodes by name, hashes bytes with MD5 and builds
 * sprites from Base64 text. The screenshot takes two steps: captureScreen registers a listener for
 * the after-draw event, and saveFrame reads the pixels only when that event arrives. The result
 * therefore comes through the callback, after captureScreen has returned. The file hash goes
 * through the data hash, and both end in md5Of and hexOf.
 */
#include "2d/Utils.h"

#include <GL/glew.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/GLView.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/Base64.h"
#include "base/EventListenerCustom.h"
#include "base/RefPtr.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

namespace cc {
namespace utils {

namespace {

// Writes two digits per byte, the high four bits first: the byte 0x3f becomes "3f", and 0x05 keeps
// its leading zero as "05".
std::string hexOf(const unsigned char* bytes, unsigned size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The buffer has room for the largest digest EVP can produce, and digestSize receives the length
// really used. MD5 gives 16 bytes, so the text has 32 characters; a failed digest gives empty
// text.
std::string md5Of(const unsigned char* bytes, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digestSize = 0;
    if (!EVP_Digest(bytes, size, digest, &digestSize, EVP_md5(), nullptr))
        return std::string();
    return hexOf(digest, digestSize);
}

// Reads the current frame into a picture file (PNG or JPEG by the name);
// false with the reason when there is no frame or the file is not written.
bool saveFrame(const std::string& path, std::string* reason)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view || !view->isOpenGLReady()) {
        *reason = "there is no GL view to read";
        return false;
    }
    const Size frame = view->getFrameSize();
    const int width = static_cast<int>(std::lround(frame.width));
    const int height = static_cast<int>(std::lround(frame.height));
    if (width <= 0 || height <= 0) {
        *reason = "the frame is empty";
        return false;
    }
    // The folder keeps its closing slash: "shots/a.png" gives "shots/", while a bare "a.png" gives
    // ".". It is checked before the pixels are read, so that a missing folder is named in the
    // reason.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    if (!FileUtils::getInstance()->isDirectoryExist(folder)) {
        *reason = "the folder " + folder + " does not exist";
        return false;
    }
    // Four bytes per pixel, as GL_RGBA with unsigned bytes delivers them; a frame 960 wide has
    // rows of 3840 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));
    // Receives the rows in reverse order: with a height of 640, row 0 of pixels lands in row 639
    // here.
    std::vector<unsigned char> upright(pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run from the bottom upward; image rows from the top.
    for (int row = 0; row < height; ++row)
        std::memcpy(upright.data() + static_cast<size_t>(height - 1 - row) * rowBytes,
                    pixels.data() + static_cast<size_t>(row) * rowBytes, rowBytes);
    RefPtr<Image> image;
    image = new Image();
    image->release(); // the RefPtr holds the only reference
    if (!image->initWithRawData(upright.data(), static_cast<ssize_t>(upright.size()), width, height, 8, false)) {
        *reason = "the frame could not be read";
        return false;
    }
    // The screen shows the frame's colours as they are and ignores its
    // alpha, which blending leaves below 1 wherever translucent pixels
    // landed: the picture is saved without alpha.
    if (!image->saveToFile(path, true)) {
        *reason = "the file could not be written (the name must end in .png, .jpg or .jpeg)";
        return false;
    }
    return true;
}

} // namespace

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    // The path is settled at the time of the request, so the file written and the path given to
    // the callback are the same.
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->isAbsolutePath(filename) ? filename : files->getWritablePath() + filename;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The callback must remove its own listener, but that pointer exists only once
    // addCustomEventListener has returned. The shared cell is captured while still null and filled
    // by the assignment, which the copy inside the callback sees too.
    auto listener = std::make_shared<EventListenerCustom*>(nullptr);
    *listener = dispatcher->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [listener, afterCaptured, path, filename](EventCustom*) {
            // Removed before the frame is saved, so one request handles one frame only.
            Director::getInstance()->getEventDispatcher()->removeEventListener(*listener);
            std::string reason;
            const bool saved = saveFrame(path, &reason);
            if (!saved)
                log("captureScreen: cannot save %s: %s", filename.empty() ? "(no name)" : filename.c_str(),
                    reason.c_str());
            if (afterCaptured)
                afterCaptured(saved, path);
        });
}

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> found;
    // Returning false lets the enumeration go on, so that further matches are collected.
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

Node* findChild(Node* node, const std::string& name)
{
    if (!node)
        return nullptr;
    Node* found = nullptr;
    // Returning true ends the enumeration at the first match; without a match found stays null.
    node->enumerateChildren(name, [&found](Node* child) {
        found = child;
        return true;
    });
    return found;
}

std::string getDataMD5Hash(const Data& data)
{
    // Null data gives empty text, not the MD5 of zero bytes.
    if (data.isNull())
        return std::string();
    return md5Of(data.getBytes(), static_cast<size_t>(data.getSize()));
}

std::string getFileMD5Hash(const std::string& filename)
{
    return getDataMD5Hash(FileUtils::getInstance()->getDataFromFile(filename));
}

// The text becomes bytes, then an Image, then a Texture2D, then the sprite, and a failure at a
// step returns null. The null test comes first because strlen needs a real string. The two RefPtrs
// drop this function's references to image and texture on each way out.
Sprite* createSpriteFromBase64(const char* base64String)
{
    std::vector<unsigned char> bytes;
    if (!base64String || !base64Decode(base64String, std::strlen(base64String), &bytes, std::strlen(base64String)) ||
        bytes.empty())
        return nullptr;
    RefPtr<Image> image;
    image = new Image();
    image->release();
    if (!image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())))
        return nullptr;
    RefPtr<Texture2D> texture;
    texture = new Texture2D();
    texture->release();
    if (!texture->initWithImage(image))
        return nullptr;
    return Sprite::createWithTexture(texture);
}

} // namespace utils
} // namespace cc
