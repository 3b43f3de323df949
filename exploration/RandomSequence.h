#pragma once

#include <array>
#include <cstdint>

// The production choices' random numbers: the sequence the GNU C library's rand() gives after
// srand(seed) (an additive lagged Fibonacci generator over 31 words), but held by its owner.
// rand()'s state is shared by the whole process, and the OpenGL driver draws from it on the
// render thread at moments that vary from run to run; a flight replays exactly only when no
// one else can take numbers from its sequence.
class RandomSequence {
public:
    // rand()'s sequence when srand is never called.
    static constexpr unsigned DefaultSeed = 1;
    static constexpr std::int32_t Max = 0x7fffffff;

    explicit RandomSequence(unsigned seed = DefaultSeed);

    // A number from 0 to Max.
    std::int32_t Next();

private:
    static constexpr int Words = 31;
    static constexpr int Separation = 3;

    std::array<std::uint32_t, Words> state{};
    int front = Separation;
    int rear = 0;
};
