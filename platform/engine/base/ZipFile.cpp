// ZipFile: minizip reading through memory functions over the archive's copy.
#include "base/ZipFile.h"

#include <minizip/unzip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace cc {

namespace {

// An entry larger than this is not read into memory.
constexpr size_t kMaxEntryBytes = size_t(256) << 20;
// Deflate's largest expansion: 258 bytes out of a 2-bit code, plus slack.
constexpr uint64_t kMaxDeflateRatio = 1032;

voidpf openMemory(voidpf opaque, const void* /*filename*/, int /*mode*/) { return opaque; }

using Memory = ZipFile::Memory;

uLong readMemory(voidpf /*opaque*/, voidpf stream, void* buf, uLong size)
{
    auto* memory = static_cast<Memory*>(stream);
    const size_t available = memory->bytes.size() - memory->position;
    const size_t count = size < available ? size : available;
    if (count)
        std::memcpy(buf, memory->bytes.data() + memory->position, count);
    memory->position += count;
    return static_cast<uLong>(count);
}

uLong writeMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tellMemory(voidpf /*opaque*/, voidpf stream)
{
    return static_cast<Memory*>(stream)->position;
}

long seekMemory(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* memory = static_cast<Memory*>(stream);
    const size_t size = memory->bytes.size();
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = memory->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = size; break;
    default: return -1;
    }
    if (base > size || offset > size - base)
        return -1;
    memory->position = static_cast<size_t>(base + offset);
    return 0;
}

int closeMemory(voidpf, voidpf) { return 0; }
int errorMemory(voidpf, voidpf) { return 0; }

} // namespace

bool openCurrentZipEntry(unzFile zip, uint64_t maxBytes, uint64_t& size)
{
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
        || info.uncompressed_size > maxBytes)
        return false;
    // The declared size is believed only as far as the entry's bytes can
    // hold it: a stored entry is its bytes, and deflate cannot expand more
    // than kMaxDeflateRatio times.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return false;
    if (info.compression_method == 0 ? info.compressed_size != info.uncompressed_size
                                     : info.uncompressed_size > info.compressed_size * kMaxDeflateRatio)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    size = info.uncompressed_size;
    return true;
}

bool readCurrentZipEntry(unzFile zip, std::vector<unsigned char>& out, size_t maxBytes)
{
    uint64_t size = 0;
    if (!openCurrentZipEntry(zip, maxBytes, size))
        return false;
    out.clear();
    out.reserve(static_cast<size_t>(size));
    unsigned char chunk[64 * 1024];
    int n;
    bool ok = true;
    while ((n = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) {
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // unzCloseCurrentFile reports a CRC mismatch of an entry read to its end.
    // (only then: an entry whose data ends before its declared size is
    // caught by its count).
    const int closed = unzCloseCurrentFile(zip);
    return ok && n == 0 && closed == UNZ_OK && out.size() == size;
}

ZipFile* ZipFile::createWithBuffer(const void* buffer, long size)
{
    if (!buffer || size <= 0)
        return nullptr;
    auto* zip = new ZipFile();
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    zip->_memory.bytes.assign(bytes, bytes + size);

    zlib_filefunc64_def functions{};
    functions.zopen64_file = openMemory;
    functions.zread_file = readMemory;
    functions.zwrite_file = writeMemory;
    functions.ztell64_file = tellMemory;
    functions.zseek64_file = seekMemory;
    functions.zclose_file = closeMemory;
    functions.zerror_file = errorMemory;
    functions.opaque = &zip->_memory; // the archive is not copied or moved: the address stays
    zip->_zip = unzOpen2_64(&zip->_memory, &functions);
    if (!zip->_zip) {
        delete zip;
        return nullptr;
    }
    for (int status = unzGoToFirstFile(zip->_zip); status == UNZ_OK; status = unzGoToNextFile(zip->_zip)) {
        char name[4096];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip->_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        zip->_names.emplace_back(name);
    }
    return zip;
}

ZipFile::~ZipFile()
{
    if (_zip)
        unzClose(_zip);
}

std::string ZipFile::getFirstFilename()
{
    _next = 0;
    return getNextFilename();
}

std::string ZipFile::getNextFilename()
{
    if (_next >= _names.size())
        return std::string();
    return _names[_next++];
}

unsigned char* ZipFile::getFileData(const std::string& name, long* size)
{
    if (size)
        *size = 0;
    if (!_zip || unzLocateFile(_zip, name.c_str(), 1) != UNZ_OK)
        return nullptr;
    std::vector<unsigned char> bytes;
    if (!readCurrentZipEntry(_zip, bytes, kMaxEntryBytes))
        return nullptr;
    auto* out = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!out)
        return nullptr;
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    if (size)
        *size = static_cast<long>(bytes.size());
    return out;
}

} // namespace cc
