// The TMX reader: the map text parsed into its records (layers decoded from
// csv, base64, zlib or gzip), then every layer's gids walked.
#include "tilemaps/TMXMapInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* info = new cc::TMXMapInfo();
    if (info->initWithXML(std::string(reinterpret_cast<const char*>(data), size), "")) {
        uint32_t sum = 0;
        for (cc::TMXLayerInfo* layer : info->getLayers())
            for (uint32_t gid : layer->getTiles())
                sum += gid;
        float x = 0;
        for (cc::TMXTilesetInfo* tileset : info->getTilesets())
            x += tileset->getRectForGID(sum).origin.x + float(tileset->getTileCount());
        (void)x;
    }
    info->release();
    return 0;
}
