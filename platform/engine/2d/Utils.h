// The engine's utility functions: the screenshot, child search by name,
// MD5 digests and sprites from Base64 text. Real: the screenshot reads the
// drawn frame with glReadPixels and writes a PNG; digests come from OpenSSL.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Data.h"

namespace cc {

class Node;
class Sprite;

namespace utils {

// After the next frame is drawn, reads it and saves it as a PNG (or a JPEG
// by the name), opaque with the colours as on screen: filename when
// absolute, else below the writable path. The callback (when not empty)
// receives whether the file was written and the file's full path.
void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename);

// Nodes below node whose name matches (the name syntax of enumerateChildren),
// in the order of the enumeration; empty for a null node.
std::vector<Node*> findChildren(const Node& node, const std::string& name);
// The first such node, or null.
Node* findChild(Node* node, const std::string& name);

// Lower-case hex MD5 of the bytes; of the file's bytes (empty text when the
// file cannot be read).
std::string getDataMD5Hash(const Data& data);
std::string getFileMD5Hash(const std::string& filename);

// A sprite showing the picture (PNG) that the Base64 text encodes; null
// when the text or the picture does not decode.
Sprite* createSpriteFromBase64(const char* base64String);

} // namespace utils
} // namespace cc
