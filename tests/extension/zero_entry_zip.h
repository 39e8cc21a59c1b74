// Archives of entries of zero bytes, made cheaply whatever their size.
#pragma once

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdint>
#include <string>

// An archive of one entry of `size` zero bytes made cheaply: deflate's
// output for 16 MiB of zeros, ended by a full flush so that it stands
// alone, repeated (a few KiB a MiB).
inline bool writeZeroEntryZip(const std::string& path, const std::string& name, uint64_t size)
{
    constexpr size_t kBlock = size_t(16) << 20;
    const std::string zeros(kBlock, '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const auto squeeze = [&](size_t bytes, int flush) {
        std::string out(deflateBound(&stream, bytes) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(bytes);
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    const uint64_t blocks = size / kBlock;
    std::string data;
    std::string repeated;
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(kBlock));
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t i = 0; i < blocks; ++i) {
        if (i < 2)
            repeated = squeeze(kBlock, Z_FULL_FLUSH);
        data += repeated;
        crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(kBlock));
    }
    const size_t rest = static_cast<size_t>(size % kBlock);
    data += squeeze(rest, Z_FINISH);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(rest));
    deflateEnd(&stream);

    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    const bool ok = zip &&
                    zipOpenNewFileInZip2_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9,
                                            1, 0) == ZIP_OK &&
                    zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK &&
                    zipCloseFileInZipRaw64(zip, size, crc) == ZIP_OK;
    return zip && zipClose(zip, nullptr) == ZIP_OK && ok;
}

