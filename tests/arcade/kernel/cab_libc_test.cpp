// cab_libc_test.cpp -- the image's C library: formatting against the host's, strings, rand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cabinet/libc/cab_libc.h"

namespace
{
// The text and length the host's formatting gives for the same literal and arguments.
#define ExpectAsHost(fmt, ...)                                                                     \
  do                                                                                               \
  {                                                                                                \
    char ours[128], host[128];                                                                     \
    const int n = libc::snprintf(ours, sizeof ours, fmt, __VA_ARGS__);                             \
    const int m = std::snprintf(host, sizeof host, fmt, __VA_ARGS__);                              \
    EXPECT_EQ(n, m) << fmt;                                                                        \
    EXPECT_STREQ(ours, host) << fmt;                                                               \
  } while (0)

TEST(CabLibc, IntegerConversions)
{
  ExpectAsHost("%d|%5d|%-5d|%05d|%+d|% d", 42, -42, 42, -42, 7, 7);
  ExpectAsHost("%u %x %X %o %#x %#o", 4000000000u, 0xBEEFu, 0xBEEFu, 8u, 255u, 8u);
  ExpectAsHost("%08X|%.3d|%.0d|%lld|%ld", 0x7CF0u, 5, 0, -9000000000LL, 123456789L);
  // The length modifiers cut the value down: 70000 prints as 70000 - 65536 = 4464, and 300 as 300
  // - 256 = 44.
  ExpectAsHost("%hd %hhu %c %%", 70000, 300, 'Z');
  ExpectAsHost("%s|%10s|%-10s|%.2s|%*d", "abc", "abc", "abc", "abc", 6, 9);
  // The lowest int, written as a subtraction because 2147483648 does not fit an int. Its magnitude
  // does not fit either, so the formatter cannot simply negate it.
  ExpectAsHost("%d", -2147483647 - 1);
}

TEST(CabLibc, FloatConversions)
{
  // 2.675 is stored slightly low and prints as 2.67. 0.25 and 2.5 are exact ties and go to the
  // even digit, 0.2 and +2.
  ExpectAsHost("%f|%.2f|%10.3f|%-8.1f|%+.0f", 3.14159, 2.675, -1.5, 0.25, 2.5);
  // %g turns to an exponent below 1e-4, so 0.0001 stays plain and 1e-5 does not.
  ExpectAsHost("%e|%.3E|%g|%g|%g|%G", 12345.678, 0.000123, 100000.0, 1e-5, 0.0001, 1e20);
  ExpectAsHost("%.3g|%g|%f|%e", 9.9999, 0.0, -0.0, 0.0);
  // Rounding that carries into the next power of ten, once.
  ExpectAsHost("%g|%g|%.3g|%g|%G", 999999.5, 1e300, 99.96, 9.9999996e-5, 9999995.0);
  // More digits than the exact conversion holds: the rest are zeros, never a digit written
  // outside the text.
  ExpectAsHost("%.17g|%.17g|%.17g|%.17g|%.17e|%.17f", 1.0, 7.0, 0.5, 4294967295.0, 0.25, 0.5);
  // Both products overflow to infinity, one of each sign.
  ExpectAsHost("%f %f", 1e300 * 1e300, -(1e300 * 1e300));
  ExpectAsHost("%.1f|%.10f", 0.05, 1.0 / 3.0);
}

// The result is the length the full text needs, 8, though only 5 characters and the terminator
// fit. A null buffer of size 0 therefore just measures.
TEST(CabLibc, TruncatesAndTerminates)
{
  char small[6];
  EXPECT_EQ(libc::snprintf(small, sizeof small, "%s", "abcdefgh"), 8);
  EXPECT_STREQ(small, "abcde");
  EXPECT_EQ(libc::snprintf(nullptr, 0, "%d", 12345), 5);
}

TEST(CabLibc, Strings)
{
  char buffer[8];
  // The buffer starts uninitialised, so a zero in its last byte shows that strncpy pads to the
  // full size.
  libc::strncpy(buffer, "ab", sizeof buffer);
  EXPECT_EQ(buffer[7], 0);
  EXPECT_EQ(libc::strlen("hello"), 5u);
  EXPECT_LT(libc::strcmp("abc", "abd"), 0);
  EXPECT_EQ(libc::strncmp("abcx", "abcy", 3), 0);
  EXPECT_STREQ(libc::strchr("a/b", '/'), "/b");
  char overlap[] = "123456";
  // The ranges overlap with the target higher, so the copy has to run from the end. Going forwards
  // would repeat the first character and give "111116".
  libc::memmove(overlap + 1, overlap, 4);
  EXPECT_STREQ(overlap, "112346");
}

// The values are those of the C standard's example generator: from seed 1, 1103515245 + 12345 =
// 1103527590, and dividing by 65536 gives 16838. Seeding again restarts the sequence.
TEST(CabLibc, RandIsTheStandardSequence)
{
  libc::srand(1);
  EXPECT_EQ(libc::rand(), 16838);
  EXPECT_EQ(libc::rand(), 5758);
  libc::srand(1);
  EXPECT_EQ(libc::rand(), 16838);
}
} // namespace
