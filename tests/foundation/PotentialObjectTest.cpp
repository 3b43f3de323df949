/*
 * Checks PotentialObject, a holder whose object is constructed and destroyed on demand. Counted
 * keeps a tally of live objects, so a missed or doubled destruction shows up as a wrong count. The
 * tally is shared by the tests, so each must leave it at zero for the next.
 */
#include "foundation/PotentialObject.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct Counted {
    explicit Counted(std::string name, bool fail = false) : name(std::move(name)) {
        // Throws before counting, because the destructor does not run for an object whose
        // constructor failed.
        if (fail) {
            throw std::runtime_error("refused");
        }
        ++alive;
    }
    Counted(const Counted& other) : name(other.name) { ++alive; }
    ~Counted() { --alive; }
    std::string name;
    static inline int alive = 0;
};

}  // namespace

TEST(PotentialObjectTest, ConstructDestroyAndAccess) {
    {
        PotentialObject<Counted> holder;
        EXPECT_FALSE(holder.IsConstructed());
        holder.Construct("a");
        EXPECT_TRUE(holder.IsConstructed());
        EXPECT_EQ(holder->name, "a");
        holder.Destroy();
        // Destroying an empty holder does nothing; a second destructor call would take the count
        // to -1.
        holder.Destroy();
        EXPECT_EQ(Counted::alive, 0);
        holder.Construct("b");
    }
    EXPECT_EQ(Counted::alive, 0) << "the destructor destroys a held object";
}

TEST(PotentialObjectTest, ThrowingConstructorLeavesHolderEmpty) {
    PotentialObject<Counted> holder;
    EXPECT_THROW(holder.Construct("x", true), std::runtime_error);
    EXPECT_FALSE(holder.IsConstructed());
}

TEST(PotentialObjectTest, CopyAssignmentCopiesOrEmpties) {
    PotentialObject<Counted> full, empty;
    full.Construct("kept");
    PotentialObject<Counted> copy(full);
    EXPECT_EQ(copy->name, "kept");
    copy = copy;
    EXPECT_EQ(copy->name, "kept") << "self-assignment changes nothing";
    copy = empty;
    EXPECT_FALSE(copy.IsConstructed());
    // Two objects were alive before the assignment; emptying the copy destroyed one and left the
    // original.
    EXPECT_EQ(Counted::alive, 1);
}
