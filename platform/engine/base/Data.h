// An owned byte buffer (malloc'd; takeBuffer hands it to the caller, who
// frees it with free()).
#pragma once

#include <sys/types.h>

namespace cc {

class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();
    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }
    // Copies size bytes; a null source or a size of zero or less clears.
    void copy(const unsigned char* bytes, ssize_t size);
    // Takes ownership of a malloc'd buffer.
    void fastSet(unsigned char* bytes, ssize_t size);
    void clear();
    bool isNull() const { return _bytes == nullptr || _size == 0; }
    // Gives up the buffer: the caller frees it; size (when given) receives its size.
    unsigned char* takeBuffer(ssize_t* size = nullptr);

    bool operator==(const Data& other) const;
    bool operator!=(const Data& other) const { return !(*this == other); }

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

} // namespace cc
