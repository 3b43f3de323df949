#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The 64-bit FNV-1a digest: quick, and the same for the same bytes in every run and on every
// machine, which addresses and standard library hashes are not. Not meant against forgery.
class Fnv1a {
public:
    void Add(const void* bytes, std::size_t count) {
        const auto* byte = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < count; ++i) {
            value = (value ^ byte[i]) * prime;
        }
    }
    void Add(std::string_view text) { Add(text.data(), text.size()); }
    // The object's bytes: only for values without padding (numbers and arrays of them), whose
    // bytes are all set.
    template <class Value>
    void AddValue(const Value& v) {
        Add(&v, sizeof v);
    }
    std::uint64_t Value() const { return value; }

private:
    static constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t prime = 0x100000001b3ull;

    std::uint64_t value = offsetBasis;
};
