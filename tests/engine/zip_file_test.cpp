// The ZIP reader, in memory and extracting to disk: entries read back, and
// declared sizes that the entry's bytes cannot hold, or that its data does
// not reach, refused.
#include <gtest/gtest.h>

#include "base/ZipFile.h"
#include "temp_folder.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes the low byte first, as ZIP stores its numbers, whatever the byte order of the machine:
// 0x4b50 becomes 50 4b.
void put16(std::string& out, uint32_t v)
{
    out += char(v & 0xff);
    out += char(v >> 8 & 0xff);
}

// The low half goes first as well, so 0x04034b50 becomes 50 4b 03 04.
void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// One-entry archive whose headers declare `declaredSize` for `bytes`, and
// the CRC of `content` (the reader checks it).
std::string archive(const std::string& name, uint16_t method, const std::string& bytes, uint32_t declaredSize,
                    const std::string& content = std::string())
{
    // Computed over the unpacked content, not over `bytes`, which may be deflated. A row that
    // passes no content gets the CRC of empty data.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size())));
    std::string out;
    put32(out, 0x04034b50);
    put16(out, 20), put16(out, 0), put16(out, method), put32(out, 0), put32(out, crc);
    // The packed size is the true one; only the unpacked size can be made to lie. The central
    // entry below repeats both, so the two headers agree with each other.
    put32(out, uint32_t(bytes.size())), put32(out, declaredSize);
    put16(out, uint16_t(name.size())), put16(out, 0);
    out += name + bytes;
    // Taken before the central entry is written, because the end record has to state where that
    // entry starts.
    const uint32_t central = uint32_t(out.size());
    put32(out, 0x02014b50);
    put16(out, 20), put16(out, 20), put16(out, 0), put16(out, method), put32(out, 0), put32(out, crc);
    put32(out, uint32_t(bytes.size())), put32(out, declaredSize);
    put16(out, uint16_t(name.size())), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
    // The second of these zeros is the offset of the local header, which is 0 because the archive
    // begins with it.
    put32(out, 0), put32(out, 0);
    out += name;
    const uint32_t centralSize = uint32_t(out.size()) - central;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0), put16(out, 1), put16(out, 1);
    put32(out, centralSize), put32(out, central), put16(out, 0);
    return out;
}

std::string deflateRaw(const std::string& text)
{
    z_stream zs{};
    // Negative window bits give a raw deflate stream without the zlib header and trailer, which is
    // the form ZIP entries use.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // With room for the worst case, a single deflate() call with Z_FINISH completes the stream.
    // The unused tail is cut off afterwards.
    std::string out(deflateBound(&zs, text.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = uInt(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The entry's bytes, or "<null>" when the reader refuses it.
std::string read(const std::string& zipBytes, const std::string& name)
{
    std::unique_ptr<cc::ZipFile> zip(cc::ZipFile::createWithBuffer(zipBytes.data(), long(zipBytes.size())));
    if (!zip)
        return "<no archive>";
    // Starts at -1 so that a refusal must set it to 0 itself. Otherwise the result is "<null with
    // size>", which no test expects.
    long size = -1;
    unsigned char* data = zip->getFileData(name, &size);
    if (!data)
        return size == 0 ? "<null>" : "<null with size>";
    // The caller owns the returned buffer, so it is copied into the string and then freed.
    std::string text(reinterpret_cast<char*>(data), size_t(size));
    std::free(data);
    return text;
}

// The entry's bytes as extraction to disk writes them, or "<null>" when it
// refuses the archive.
std::string extracted(const std::string& zipBytes, const std::string& name)
{
    TempFolder folder;
    folder.write("in.zip", zipBytes);
    const std::string out = folder.mkdirs("out");
    if (!cc::extractZipArchive(folder.file("in.zip"), out))
        return "<null>";
    std::ifstream in(out + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ZipFile, ReadsEntriesAndRefusesSizesTheirBytesCannotHold)
{
    // A run of one letter packs to under 64 bytes. Deflate reaches about 1032 to 1 at best, so
    // such data can never hold more than some 66,000 bytes, far below the 0xdc000000 declared in
    // one row.
    const std::string text(4000, 'a');
    const std::string packed = deflateRaw(text);
    ASSERT_LT(packed.size(), 64u);
    struct Case {
        const char* what;
        std::string zip;
        std::string expected;
    };
    // The last row passes the real text, so its CRC matches and only the size is off: 4001
    // declared for 4000 bytes.
    const Case cases[] = {
        {"stored", archive("a.lua", 0, "return 1", 8, "return 1"), "return 1"},
        {"deflated", archive("a.lua", Z_DEFLATED, packed, uint32_t(text.size()), text), text},
        {"stored, wrong CRC", archive("a.lua", 0, "return 1", 8, "return 2"), "<null>"},
        {"stored, declared larger than its bytes", archive("a.lua", 0, "return 1", 9), "<null>"},
        {"stored, declared near 4 GB", archive("a.lua", 0, "return 1", 0xfffffff0u), "<null>"},
        {"deflated, declared beyond any deflate ratio", archive("a.lua", Z_DEFLATED, packed, 0xdc000000u),
         "<null>"},
        {"deflated, declared one byte short", archive("a.lua", Z_DEFLATED, packed, uint32_t(text.size() - 1)),
         "<null>"},
        {"unknown method", archive("a.lua", 12, "return 1", 8, "return 1"), "<null>"},
        // The data ends (with its own checksum right) before the size declared.
        {"deflated, data shorter than declared", archive("a.lua", Z_DEFLATED, packed, uint32_t(text.size() + 1), text),
         "<null>"},
    };
    // Reading into memory and extracting to disk must give the same verdict on every archive.
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.zip, "a.lua"), c.expected) << c.what;
        EXPECT_EQ(extracted(c.zip, "a.lua"), c.expected) << c.what << ", extracted";
    }
    EXPECT_EQ(read(archive("a.lua", 0, "x", 1), "b.lua"), "<null>") << "missing name";
}

} // namespace
