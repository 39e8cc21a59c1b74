// Growth of the cjson text buffer.
#include "cjson_buffer.h"

#include <cstdio>
#include <cstdlib>

namespace cjson {

JsonBuffer::~JsonBuffer()
{
    std::free(data_);
}

void JsonBuffer::grow(std::size_t n)
{
    std::size_t wanted = size_ + n;
    // The unsigned sum wrapped if it is smaller than size_.
    if (wanted < size_) {
        std::fputs("Out of memory\n", stderr);
        std::abort();
    }
    // Doubling from 1024 turns a need of 3000 into 4096; where doubling would itself wrap, the
    // exact need is taken.
    std::size_t capacity = capacity_ ? capacity_ : 1024;
    while (capacity < wanted)
        capacity = capacity * 2 > capacity ? capacity * 2 : wanted;
    auto* data = static_cast<char*>(std::realloc(data_, capacity));
    if (!data) {
        std::fputs("Out of memory\n", stderr);
        std::abort();
    }
    data_ = data;
    capacity_ = capacity;
}

} // namespace cjson
