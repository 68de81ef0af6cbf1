#include <gtest/gtest.h>

#include <cstddef>

#include "cipher/fixed_permutation.h"
#include "testing/reference_cipher_test_support.h"

namespace {

// The table is typed in by hand; computing the S-box from its definition
// catches a wrong digit in any of the 256 entries.
TEST(FixedPermutation, IsTheAesSboxComputedFromItsDefinition)
{
    const auto sbox = reference_sbox();
    EXPECT_EQ(sbox[0x00], 0x63);
    EXPECT_EQ(sbox[0x53], 0xED);
    for (std::size_t n = 0; n < 256; ++n) EXPECT_EQ(fixed_permutation[n], sbox[n]) << "entry " << n;
}


}  // namespace
