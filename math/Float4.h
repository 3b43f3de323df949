#pragma once

#include <cstdint>
#include <cstring>

// Four floats handled as one value through the compiler's vector extension: one SIMD register
// where the machine has them (SSE on x86-64, NEON on ARM), lowered by the compiler to four
// scalar operations where it has not. Every arithmetic operation and comparison acts on each
// lane alone, exactly as the scalar operation on that float would, so code written with them
// rounds as the scalar code it replaces (contraction into fused multiply-adds stays off).
using Float4 = float __attribute__((vector_size(16)));
// A comparison's result: all bits set in the lanes where it holds, zero elsewhere.
using Mask4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 Splat(float value) {
    return Float4{value, value, value, value};
}

// Lane `Lane` of `v` in all four lanes: one shuffle of a value already loaded, where a splat
// of a float read from memory takes a load and a shuffle.
template <int Lane>
inline Float4 LaneOf(Float4 v) {
    return __builtin_shufflevector(v, v, Lane, Lane, Lane, Lane);
}

// Whether the comparison held in any lane.
inline bool AnyLane(Mask4 mask) {
    const Mask4 pairs = mask | __builtin_shufflevector(mask, mask, 2, 3, 0, 1);
    return (pairs[0] | pairs[1]) != 0;
}

inline Float4 LoadFloat4(const float* from) {
    Float4 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

inline void StoreFloat4(float* to, Float4 v) {
    std::memcpy(to, &v, sizeof v);
}
