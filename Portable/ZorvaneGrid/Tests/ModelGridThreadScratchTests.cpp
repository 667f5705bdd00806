/*
 * Checks that scratch objects on one thread reuse a kept vector, while nested holders and other
 * threads get different ones.
 */
#include "ModelGridThreadScratch.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ZV
{
namespace
{

using Scratch = ModelGridThreadScratch<std::vector<int>>;

TEST(ModelGridThreadScratch, ReusesTheThreadsCopyAndNeverSharesATakenOne)
{
    std::vector<int>* first = nullptr;
    {
        const Scratch outer;
        outer->assign(100, 1);
        first = &*outer;
        const Scratch nested;  // as when a backend runs another item on this thread meanwhile
        EXPECT_NE(&*nested, first);
        EXPECT_TRUE(nested->empty());
    }
    const Scratch again;
    EXPECT_EQ(&*again, first) << "the thread's copy is kept, with its storage";
    EXPECT_GE(again->capacity(), 100u);

    // `again` still holds this thread's vector, so the other thread's cannot share its address;
    // only the pointers are compared.
    std::vector<int>* other = nullptr;
    std::thread([&other] { other = &*Scratch(); }).join();
    EXPECT_NE(other, first) << "each thread has its own copy";
}

} // namespace
} // namespace ZV
