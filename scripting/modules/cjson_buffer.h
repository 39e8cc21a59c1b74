// Growable text buffer of the cjson encoder and decoder. Appends are inline;
// callers reserve first and then write through the unchecked forms. A failed
// allocation ends the process with "Out of memory", as lua-cjson's buffer does.
#pragma once

#include <cstddef>
#include <cstring>

namespace cjson {

class JsonBuffer {
public:
    JsonBuffer() = default;
    JsonBuffer(const JsonBuffer&) = delete;
    JsonBuffer& operator=(const JsonBuffer&) = delete;
    ~JsonBuffer();

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

    // Makes room for n more bytes.
    void reserve(std::size_t n)
    {
        if (capacity_ - size_ < n)
            grow(n);
    }

    // Unchecked: the caller reserved the room.
    char* tail() { return data_ + size_; }
    void commit(std::size_t n) { size_ += n; }
    void putUnchecked(char c) { data_[size_++] = c; }
    void appendUnchecked(const char* s, std::size_t n)
    {
        if (n == 0) // data_ may still be null
            return;
        std::memcpy(data_ + size_, s, n);
        size_ += n;
    }

    void put(char c)
    {
        reserve(1);
        putUnchecked(c);
    }
    void append(const char* s, std::size_t n)
    {
        reserve(n);
        appendUnchecked(s, n);
    }

private:
    void grow(std::size_t n);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace cjson
