/*
 * Covers a list of coded messages: filling in defaults, refusing a repeated code, sorting by
 * severity and reusing slots after a clear. Severity 2 is an error and 1 a warning, so sorting
 * puts the higher number first.
 */
#include "ZorvaneCore/ResultMessages.h"

#include <gtest/gtest.h>

namespace
{

TEST(ResultMessagesTest, AddAndUniqueErrors)
{
    ZV::ResultMessages messages;
    // A value of 0 means that no value was given, so HasValue stays false.
    messages.AddMessage(5, ZV::ResultMessage::Warning, "careful", 0);
    // Null text is stored as an empty string, and the code defaults to 0.
    messages.AddError(nullptr, 99);
    ZV::ResultMessages::AddUniqueError(&messages, 1, "first");
    // Uniqueness looks at the code alone: different text does not help, and a warning holding code
    // 5 also blocks an error with that code.
    ZV::ResultMessages::AddUniqueError(&messages, 1, "second");
    ZV::ResultMessages::AddUniqueError(&messages, 5, "code taken by the warning");
    ZV::ResultMessages::AddUniqueError(nullptr, 2, "no list");

    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].Code, 5);
    EXPECT_EQ(messages[0].Severity, 1);
    EXPECT_EQ(messages[0].Text, "careful");
    EXPECT_FALSE(messages[0].HasValue);
    EXPECT_EQ(messages[1].Code, 0);
    EXPECT_EQ(messages[1].Severity, 2);
    EXPECT_EQ(messages[1].Text, "");
    EXPECT_TRUE(messages[1].HasValue);
    EXPECT_EQ(messages[1].Value, 99u);
    EXPECT_EQ(messages[2].Text, "first");
    EXPECT_EQ(ZV::ResultMessage().Severity, 2);
}

TEST(ResultMessagesTest, SortPutsErrorsFirst)
{
    ZV::ResultMessages messages;
    messages.AddMessage(0, 1, "warning a");
    messages.AddError("error a");
    messages.AddMessage(0, 1, "warning b");
    messages.AddError("error b");
    // Sorting works in place and returns the same list.
    const ZV::ResultMessages& sorted = messages.SortBySeverity();
    EXPECT_EQ(&sorted, &messages);
    const int expected[] = {2, 2, 1, 1};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(messages[i].Severity, expected[i]);
}

TEST(ResultMessagesTest, ReusedSlotsCarryNothingOver)
{
    ZV::ResultMessages messages;
    // Long text and a nonzero value would show up in the next message if Clear left its slot half
    // reset.
    messages.AddError("an error with a value long enough to need its own storage", 7);
    messages.Clear();
    EXPECT_TRUE(messages.empty());
    messages.AddMessage(3, 1, "short");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "short");
    EXPECT_FALSE(messages[0].HasValue);
    EXPECT_EQ(messages[0].Value, 0u);
    EXPECT_EQ(messages[0].Code, 3);
}

} // namespace
