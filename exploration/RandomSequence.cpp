#include "exploration/RandomSequence.h"

namespace {

// The seed spreads over the state with the minimal standard generator (16807 modulo 2^31 - 1,
// in Schrage's form), and the first ten rounds of the state are thrown away.
constexpr std::int64_t Multiplier = 16807;
constexpr std::int64_t Modulus = 2147483647;
constexpr std::int64_t Quotient = 127773;
constexpr std::int64_t Remainder = 2836;
constexpr int DiscardedRounds = 10;

}  // namespace

RandomSequence::RandomSequence(unsigned seed) {
    // The seed is taken as a signed 32-bit word, as the library takes it.
    std::int64_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
    state[0] = static_cast<std::uint32_t>(word);
    for (int i = 1; i < Words; ++i) {
        const std::int64_t hi = word / Quotient;
        const std::int64_t lo = word % Quotient;
        word = Multiplier * lo - Remainder * hi;
        if (word < 0) {
            word += Modulus;
        }
        state[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(word);
    }
    for (int i = 0; i < DiscardedRounds * Words; ++i) {
        Next();
    }
}

std::int32_t RandomSequence::Next() {
    std::uint32_t& word = state[static_cast<std::size_t>(front)];
    word += state[static_cast<std::size_t>(rear)];
    const auto result = static_cast<std::int32_t>(word >> 1);
    front = (front + 1) % Words;
    rear = (rear + 1) % Words;
    return result;
}
