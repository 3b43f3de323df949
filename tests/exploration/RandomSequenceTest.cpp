#include "exploration/RandomSequence.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The choices stay those of every earlier run, which drew from rand().
TEST(RandomSequenceTest, FollowsTheCLibrarysSequenceForTheSameSeed) {
    for (const unsigned seed : {0u, 1u, 7u, 4294967295u}) {
        RandomSequence sequence(seed);
        std::srand(seed);
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(sequence.Next(), std::rand()) << "seed " << seed << ", number " << i;
        }
    }
}

}  // namespace
