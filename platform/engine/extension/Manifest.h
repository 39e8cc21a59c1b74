// A manifest of the manifest-driven updater (docs/asset-manager.md,
// "Manifests"): the JSON text read into its version, addresses, assets and
// search paths, with every key, size and count checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace cc::extension {

// One file of a manifest.
struct ManifestAsset {
    std::string path; // the key: a relative path under the storage folder
    std::string md5;  // lower-case hex
    bool compressed = false;
    int64_t size = 0; // bytes, 0 when not given
};

class Manifest : public Ref {
public:
    // Caps on what a manifest may hold.
    static constexpr size_t kMaxFileBytes = 16u << 20;
    static constexpr size_t kMaxAssets = 100000;

    Manifest() = default;

    // Parses the JSON text; false (and nothing loaded) when the text is no
    // manifest or names a path that would leave the storage folder.
    bool parse(const std::string& text);
    // A version file holds only the version part.
    bool parseVersion(const std::string& text);
    // The version of a manifest's text read no further than that member
    // (the time of a read up to it, nothing kept): false when the text
    // breaks off or is no object before a top-level "version" of text.
    static bool peekVersion(const std::string& text, std::string& version);
    // Why the last parse failed: "line L, column C: reason" or the member
    // and what is wrong with it.
    const std::string& getError() const { return _error; }

    bool isLoaded() const { return _loaded; }
    bool isVersionLoaded() const { return _versionLoaded; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _manifestUrl; }
    const std::string& getVersionFileUrl() const { return _versionUrl; }
    const std::string& getVersion() const { return _version; }
    const std::string& getForceUpdateUrlIos() const { return _forceUpdateUrlIos; }
    const std::string& getForceUpdateUrlAndroid() const { return _forceUpdateUrlAndroid; }
    std::vector<std::string> getSearchPaths() const { return _searchPaths; }
    const std::map<std::string, ManifestAsset>& getAssets() const { return _assets; }
    const std::string& getText() const { return _text; }

private:
    bool readCommon(const void* document);
    bool readDocument(const std::string& text, void* document);

    bool _loaded = false;
    bool _versionLoaded = false;
    std::string _packageUrl;
    std::string _manifestUrl;
    std::string _versionUrl;
    std::string _version;
    std::string _forceUpdateUrlIos;
    std::string _forceUpdateUrlAndroid;
    std::vector<std::string> _searchPaths;
    std::map<std::string, ManifestAsset> _assets;
    std::string _text;
    std::string _error;
};

// Whether a relative path names one of the manager's own files or folders in
// the storage folder, which no asset or search path may be
// (AssetsManagerEx.cpp).
bool isManagerOwnName(const std::string& relative);

} // namespace cc::extension
