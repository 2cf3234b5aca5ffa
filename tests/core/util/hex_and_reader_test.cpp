/*
 * Checks the byte helpers against fixed values: big-endian reads that keep failing after an
 * overrun, hex text to bytes and back, and SHA-256 digests.
 */
#include <gtest/gtest.h>

#include "core/util/byte_reader.h"
#include "tests/support/hex.h"

using mvr::test::Hex;

TEST(ByteReader, ReadsBigEndianAndStopsAtTheEnd) {
    const auto data = Hex("01 02 03 04 05");
    mvr::util::ByteReader r(data);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16be(), 0x0203);
    EXPECT_EQ(r.u32be(), std::nullopt);  // only two bytes left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), std::nullopt);  // poisoned after an overrun
    // Hex takes small letters and a bar between bytes; ToHex writes capitals and spaces.
    EXPECT_EQ(mvr::test::ToHex(Hex("0a|FF")), "0A FF");
}

#include "core/util/sha256.h"

TEST(Sha256, PublishedVectors) {
    // The 56-byte message needs a second block, as padding and length no longer fit in 64 bytes.
    const struct {
        const char* in;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) EXPECT_EQ(mvr::util::Sha256Hex(c.in), c.digest) << c.in;
}
