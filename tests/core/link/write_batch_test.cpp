/*
 * Checks that WriteBatch lets one register write out at a time and waits for its exact echo before
 * the next. start() hands out the first pair, and acknowledge() then says whether to send another,
 * wait for a follow-up or stop. Block writes are tracked beside the queue and end by refusal in
 * these tests.
 */
#include "core/link/write_batch.h"

#include <gtest/gtest.h>

using namespace mvr::link;

TEST(WriteBatch, LastAppendedLeavesFirstAndOnlyMatchingEchoesCount) {
    WriteBatch b;
    // The pairs leave from the back of the list: 0x02, then 0x01, then 0x06.
    const auto first = b.start({{0x06, 30}, {0x01, 25}, {0x02, 8}}, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (RegisterWrite{0x02, 8}));
    RegisterWrite next;
    // Wrong register, wrong value: neither releases the next pair.
    EXPECT_EQ(b.acknowledge({0x01, 8}, &next), WriteBatch::Ack::Ignored);
    EXPECT_EQ(b.acknowledge({0x02, 9}, &next), WriteBatch::Ack::Ignored);
    EXPECT_EQ(b.acknowledge({0x02, 8}, &next), WriteBatch::Ack::SendNext);
    EXPECT_EQ(next, (RegisterWrite{0x01, 25}));
    EXPECT_EQ(b.acknowledge({0x01, 25}, &next), WriteBatch::Ack::SendNext);
    EXPECT_EQ(next, (RegisterWrite{0x06, 30}));
    EXPECT_EQ(b.acknowledge({0x06, 30}, &next), WriteBatch::Ack::Complete);
    // A stray echo with nothing outstanding is not a second success.
    EXPECT_EQ(b.acknowledge({0x06, 30}, &next), WriteBatch::Ack::Ignored);
}

TEST(WriteBatch, CapacityFollowUpTimeOutAndLimits) {
    WriteBatch b;
    RegisterWrite next;
    ASSERT_TRUE(b.start({{0x44, 3}}, true));
    EXPECT_EQ(b.acknowledge({0x44, 3}, &next), WriteBatch::Ack::FollowUpLater);
    EXPECT_FALSE(b.writeOutstanding());
    // The wait for Timer6 is not a write in flight: no time-out runs.
    EXPECT_FALSE(b.advance(10000, 3000));
    const auto follow = b.followUp();
    ASSERT_TRUE(follow);
    EXPECT_EQ(*follow, kCapacityFollowUp);
    EXPECT_EQ(b.queue().slot(0), kCapacityFollowUp);
    // The follow-up is handed out once; a second call finds none waiting.
    EXPECT_FALSE(b.followUp());
    EXPECT_FALSE(b.advance(2999, 3000));
    // 2999 + 1 reaches the limit of 3000. The earlier 10000 did not count, as no write was
    // outstanding then.
    EXPECT_TRUE(b.advance(1, 3000));
    EXPECT_FALSE(b.writeOutstanding());
    EXPECT_EQ(b.acknowledge(kCapacityFollowUp, &next), WriteBatch::Ack::Ignored);

    std::vector<RegisterWrite> many(399, RegisterWrite{0x30, 1});
    EXPECT_TRUE(b.start(many, false));
    // top() is a zero-based index, so 399 pairs end at 398. One pair more is refused, and the
    // queue is left empty.
    EXPECT_EQ(b.queue().top(), 398u);
    many.push_back({0x30, 1});
    EXPECT_FALSE(b.start(many, false));
    EXPECT_TRUE(b.queue().empty());
    EXPECT_FALSE(b.start({}, false));
}

TEST(WriteBatch, BlockWritesAndRefusals) {
    WriteBatch b;
    b.startBlock({0x01, 0x64, 0x00, 0x03, 0x01, 0x07, 0x02});
    // Matched by function and the byte after 01, here 07; the 02 behind it is no match.
    EXPECT_TRUE(b.blockOutstanding(0x64, 7));
    EXPECT_FALSE(b.blockOutstanding(0x64, 2));
    EXPECT_FALSE(b.refuse(0x47));
    EXPECT_TRUE(b.refuse(0x64));
    EXPECT_FALSE(b.anyBlockOutstanding());
    // LastWriteFrame stays for the snapshot even after the write ended.
    EXPECT_EQ(b.lastWriteFrame().size(), 7u);

    b.startBlock({0x01, 0x47, 0x00, 0x02, 0x02, 0x00});
    // For 0x47 the number compared is the first data byte, not the second as for 0x64.
    EXPECT_TRUE(b.blockOutstanding(0x47, 2));
    b.startBlock({0x01, 0x41, 0x00, 0x02, 0x03, 0x03});
    EXPECT_TRUE(b.blockOutstanding(0x41, 3));

    ASSERT_TRUE(b.start({{0x42, 1}}, false));
    // Register writes go out as function 0x06, so a refusal of 0x04 leaves this one outstanding.
    EXPECT_FALSE(b.refuse(0x04));
    EXPECT_TRUE(b.refuse(0x06));
    EXPECT_FALSE(b.writeOutstanding());
}
