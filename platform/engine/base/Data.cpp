// Data: an owned malloc'd byte buffer.
#include "base/Data.h"

#include <cstdlib>
#include <cstring>

namespace cc {

const Data Data::Null;

Data::Data(const Data& other)
{
    // The members already hold null and 0 from their initializers, so the clear() inside copy()
    // has nothing to free here.
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size)
{
    // Emptying the source leaves one owner; otherwise both destructors would free the same buffer.
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(const Data& other)
{
    if (this != &other)
        copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other) {
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size)
{
    if (!bytes || size <= 0) {
        clear();
        return;
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    // A failed allocation drops the old content too and leaves the object empty, with no other
    // sign to the caller.
    if (!buffer) {
        clear();
        return;
    }
    std::memcpy(buffer, bytes, static_cast<size_t>(size));
    // The old buffer is freed only after the bytes are copied, so the source may lie inside this
    // object's own buffer.
    clear();
    _bytes = buffer;
    _size = size;
}

void Data::fastSet(unsigned char* bytes, ssize_t size)
{
    // Passing the buffer already held changes only the size; going on to clear() would free the
    // very memory being kept.
    if (bytes == _bytes) {
        _size = bytes ? size : 0;
        return;
    }
    clear();
    _bytes = bytes;
    // A non-null buffer given with a size of zero or less is still owned and freed later, but
    // counts as empty.
    _size = bytes && size > 0 ? size : 0;
}

void Data::clear()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

unsigned char* Data::takeBuffer(ssize_t* size)
{
    unsigned char* buffer = _bytes;
    if (size)
        *size = _size;
    _bytes = nullptr;
    _size = 0;
    return buffer;
}

bool Data::operator==(const Data& other) const
{
    if (_size != other._size)
        return false;
    // Two empty buffers are equal whatever their pointers, and the size test keeps a null pointer
    // out of memcmp.
    return _size == 0 || std::memcmp(_bytes, other._bytes, static_cast<size_t>(_size)) == 0;
}

} // namespace cc
