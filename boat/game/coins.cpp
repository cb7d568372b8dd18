// coins.cpp -- coin and credit accounting over the pricing table or the operator's custom values.
#include "boat/game/coins.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "boat/game/nvram.h"

namespace
{
// A table record: words 0-18 of the pricing, its text and name.
struct PricingRow
{
  // Kept in the order of the first nineteen fields of PricingRecord, since FromRow copies them as
  // one block: units per coin for five slots, units per credit, bonus units, minimum units,
  // credits to start and to continue, maximum credits, a spare word, the fractions flag, five
  // meter tick counts and the country.
  int32_t words[19];
  const char* text;
  const char* name;
};
struct PricingList
{
  const PricingRow* rows;
  int count;
};
struct PricingRegion
{
  const PricingList* lists;
  int count;
};

// Every record allows 32 credits at most. Records of the same list differ in coins per credit,
// bonus and credits to start; the country word is the list's index.
constexpr PricingRow R0L0[] = {
    // USA
    {{1, 1, 0, 0, 4, 1, 0, 0, 2, 2, 32, 0, 1, 1, 1, 0, 0, 4, 0}, "1 CREDIT / 1 COIN", "USA 1"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 0}, "1 CREDIT / 1 COIN", "USA 2"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "USA 3"},
    {{1, 1, 0, 0, 4, 2, 4, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS\n3 CREDITS / 4 COINS",
     "USA 4"},
    {{3, 3, 0, 0, 12, 4, 12, 6, 2, 1, 32, 0, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS\n4 CREDITS / 4 COINS",
     "USA 5"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0}, "1 CREDIT / 3 COINS", "USA 6"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "USA 7"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 0}, "1 CREDIT / 1 COIN", "USA 8"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "USA 9"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0}, "1 CREDIT / 3 COINS", "USA 10"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "USA 11"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 0}, "1 CREDIT / 1 COIN", "USA 12"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "USA 13"},
    {{20, 5, 2, 1, 20, 5, 0, 0, 2, 2, 32, 0, 1, 20, 5, 2, 1, 20, 0},
     "1 CREDIT / 25 CENTS\n4 CREDITS / $1.00",
     "USA ECA"},
};
constexpr PricingRow R0L1[] = {
    // CANADA
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 1}, "1 CREDIT / 3 COINS", "CANADA"},
};
// The second text line comes from the bonus count: sixteen one-unit coins make 16 / 4 = 4 credits,
// and the sixteenth also fills the bonus of 16 units for a fifth.
constexpr PricingRow R1L0[] = {
    // ANTILLES
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "ANTILLES"},
};
// Slots 2 and 3 carry zero units in these rows, so a coin there still reaches nvram_CountCoin but
// brings no credit nearer.
constexpr PricingRow R2L0[] = {
    // AUSTRIA
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 0}, "1 CREDIT / 1 COIN", "AUSTRIA 1"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "AUSTRIA 2"},
};
constexpr PricingRow R2L1[] = {
    // BELGIUM
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 1}, "1 CREDIT / 3 COINS", "BELGIUM 1"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 1},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "BELGIUM 2"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 1}, "1 CREDIT / 1 COIN", "BELGIUM 3"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 1},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "BELGIUM ECA"},
};
constexpr PricingRow R2L2[] = {
    // DENMARK
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 2}, "1 CREDIT / 3 COINS", "DENMARK"},
};
constexpr PricingRow R2L3[] = {
    // FINLAND
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 3},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "FINLAND"},
};
constexpr PricingRow R2L4[] = {
    // FRANCE
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 4}, "1 CREDIT / 1 COIN", "FRANCE 1"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "FRANCE 2"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4}, "1 CREDIT / 3 COINS", "FRANCE 3"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "FRANCE 4"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 4}, "1 CREDIT / 1 COIN", "FRANCE 5"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "FRANCE 6"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4}, "1 CREDIT / 3 COINS", "FRANCE 7"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "FRANCE 8"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 4}, "1 CREDIT / 1 COIN", "FRANCE 9"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "FRANCE 10"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4}, "1 CREDIT / 3 COINS", "FRANCE 11"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "FRANCE 12"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 4}, "1 CREDIT / 1 COIN", "FRANCE ECA"},
};
constexpr PricingRow R2L5[] = {
    // FRANCE ECA
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "FRANCE ECA 1"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 3 COINS",
     "FRANCE ECA 2"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "FRANCE ECA 3"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 1 COIN",
     "FRANCE ECA 4"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "FRANCE ECA 5"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 3 COINS",
     "FRANCE ECA 6"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "FRANCE ECA 7"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 1 COIN",
     "FRANCE ECA 8"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "FRANCE ECA 9"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 3 COINS",
     "FRANCE ECA 10"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "FRANCE ECA 11"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 1 COIN",
     "FRANCE ECA 12"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "FRANCE ECA 13"},
};
constexpr PricingRow R2L6[] = {
    // GERMAN
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 6}, "1 CREDIT / 3 COINS", "GERMAN 1"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 6},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "GERMAN 2"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 6}, "1 CREDIT / 1 COIN", "GERMAN 3"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 6},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "GERMAN 4"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 6}, "1 CREDIT / 3 COINS", "GERMAN 5"},
    {{60, 24, 12, 0, 0, 10, 0, 0, 2, 2, 32, 0, 0, 5, 2, 1, 0, 0, 6},
     "1 CREDIT / 1DM\n2 CREDITS / 2DM\n6 CREDITS / 5DM",
     "GERMAN ECA"},
};
constexpr PricingRow R2L7[] = {
    // HUNGARY
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 7},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "HUNGARY"},
};
constexpr PricingRow R3L0[] = {
    // ITALY
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 0}, "1 CREDIT / 1 COIN", "ITALY"},
};
constexpr PricingRow R3L1[] = {
    // NETHERLANDS
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 1},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "NETHERLANDS"},
};
constexpr PricingRow R3L2[] = {
    // NORWAY
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 2}, "1 CREDIT / 3 COINS", "NORWAY"},
};
constexpr PricingRow R3L3[] = {
    // SPAIN
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 3},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "SPAIN 1"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 3}, "1 CREDIT / 1 COIN", "SPAIN 2"},
};
constexpr PricingRow R3L4[] = {
    // SWEDEN
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 4},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "SWEDEN"},
};
constexpr PricingRow R3L5[] = {
    // SWISS
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5}, "1 CREDIT / 3 COINS", "SWISS 1"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 5},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "SWISS 2"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 5}, "1 CREDIT / 1 COIN", "SWISS 3"},
};
// The last row has a minimum without a bonus: at 10 units per credit and a minimum of 30, one
// 15-unit coin gives nothing, and the second brings the count to 30 and forms 3 credits at once.
constexpr PricingRow R3L6[] = {
    // U.K.
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 6},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "U.K. 1 ECA"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 6},
     "1 CREDIT / 3 COINS",
     "U.K. 2 ECA"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 6},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "U.K. 3 ECA"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 6}, "1 CREDIT / 1 COIN", "U.K. 4"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 6},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "U.K. 5"},
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 6},
     "1 CREDIT / 3 COINS",
     "U.K. 6 ECA"},
    {{30, 15, 6, 3, 0, 10, 0, 30, 1, 1, 32, 0, 0, 10, 5, 2, 1, 0, 6},
     "3 CREDITS / L1.00",
     "U.K. 7 ECA"},
};
constexpr PricingRow R4L0[] = {
    // JAPAN
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "JAPAN 1"},
    {{2, 2, 0, 0, 0, 1, 0, 0, 2, 2, 32, 0, 1, 1, 1, 0, 0, 0, 0}, "2 CREDITS / 100 YEN", "JAPAN 2"},
};
constexpr PricingRow R5L0[] = {
    // AUSTRALIA
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 0, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 1 COIN",
     "AUSTRALIA 1"},
    {{1, 1, 0, 0, 4, 2, 8, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS\n5 CREDITS / 8 COINS",
     "AUSTRALIA 2"},
};
constexpr PricingRow R5L1[] = {
    // NEW ZEALAND
    {{1, 1, 0, 0, 4, 3, 0, 0, 1, 1, 32, 0, 1, 1, 1, 0, 0, 4, 1},
     "1 CREDIT / 3 COINS",
     "NEW ZEALAND 1"},
    {{1, 1, 0, 0, 4, 4, 16, 0, 2, 1, 32, 0, 1, 1, 1, 0, 0, 4, 1},
     "1 CREDIT / 4 COINS\n5 CREDITS / 16 COINS",
     "NEW ZEALAND 2"},
};
// Position in these arrays is the list number an operator's adjustment stores, so inserting a list
// anywhere but at the end would make stored selections point at another country.
constexpr PricingList REGION0[] = {{R0L0, 14}, {R0L1, 1}};
constexpr PricingList REGION1[] = {{R1L0, 1}};
// Each count is written by hand and must match its array: too large and a lookup reads past the
// rows, too small and the last rows cannot be chosen. R2L4 has twelve numbered rows and one ECA
// row, hence 13.
constexpr PricingList REGION2[] = {{R2L0, 2},  {R2L1, 4},  {R2L2, 1}, {R2L3, 1},
                                   {R2L4, 13}, {R2L5, 13}, {R2L6, 6}, {R2L7, 1}};
constexpr PricingList REGION3[] = {{R3L0, 1}, {R3L1, 1}, {R3L2, 1}, {R3L3, 2},
                                   {R3L4, 1}, {R3L5, 3}, {R3L6, 7}};
constexpr PricingList REGION4[] = {{R4L0, 2}};
constexpr PricingList REGION5[] = {{R5L0, 2}, {R5L1, 2}};
constexpr PricingRegion REGIONS[COIN_REGIONS] = {{REGION0, 2}, {REGION1, 1}, {REGION2, 8},
                                                 {REGION3, 7}, {REGION4, 1}, {REGION5, 2}};

// All zero until coin_SelectPricing has run; with no units per coin and none per credit, coins fed
// before that form no credits.
PricingRecord s_pricing;
// Outlives a change of pricing: coin_SelectPricing leaves it alone, so units counted under one
// record are later divided by the new record's units per credit.
CreditState s_state;
PricingRecord s_tableRecord; // coin_TableRecord's answer

// Copies the 19 words as raw bytes, which works only while PricingRecord starts with 19 int32_t
// fields in the table's order. A field added before country would shift the values after it.
PricingRecord FromRow(const PricingRow& row)
{
  PricingRecord r{};
  std::memcpy(&r, row.words, sizeof(row.words));
  r.pricingText = row.text;
  r.name = row.name;
  r.slotLabels = nullptr;
  return r;
}

void UseFirstRecord()
{
  s_pricing = FromRow(REGIONS[0].lists[0].rows[0]);
}
} // namespace

int coin_ListCount(int region)
{
  return region >= 0 && region < COIN_REGIONS ? REGIONS[region].count : 0;
}

// The list test also proves the region valid: a region outside the table has 0 lists, so no list
// number passes and REGIONS is not indexed with it.
int coin_RecordCount(int region, int list)
{
  if (list < 0 || list >= coin_ListCount(region))
    return 0;
  return REGIONS[region].lists[list].count;
}

// Returns a pointer to one shared record that the next successful call overwrites, so a caller
// comparing two records must copy the first. The live pricing is not touched.
const PricingRecord* coin_TableRecord(int region, int list, int record)
{
  if (record < 0 || record >= coin_RecordCount(region, list))
    return nullptr;
  s_tableRecord = FromRow(REGIONS[region].lists[list].rows[record]);
  return &s_tableRecord;
}

// Replaces the live pricing on every path, even when it returns 0. Credits and partial counts are
// kept.
int coin_SelectPricing(const uint32_t* adjustment)
{
  const uint32_t region = adjustment[COIN_ADJ_REGION];
  // A region of 6 or more goes to the custom values below even when the custom flag is 0; only an
  // in-range region with the flag clear reads the table.
  if (adjustment[COIN_ADJ_CUSTOM] == 0 && region < COIN_REGIONS)
  {
    const uint32_t list = adjustment[COIN_ADJ_LIST];
    const uint32_t record = adjustment[COIN_ADJ_RECORD];
    // The unsigned comparison also rejects a stored negative number, which reads as a huge value.
    // The list is checked first because the record's limit is read from it.
    if (list < static_cast<uint32_t>(REGIONS[region].count) &&
        record < static_cast<uint32_t>(REGIONS[region].lists[list].count))
    {
      s_pricing = FromRow(REGIONS[region].lists[list].rows[record]);
      return 1;
    }
    std::printf("COIN: no pricing %u/%u/%u, using %s\n", region, list, record,
                REGIONS[0].lists[0].rows[0].name);
    UseFirstRecord();
    return 0;
  }
  PricingRecord custom{};
  // Takes adjustment words 1 to 19 as they are; the only value tested afterwards is the units per
  // credit, so coin_AddCoin has to cope with negative or huge ones.
  std::memcpy(&custom, &adjustment[COIN_ADJ_VALUES], 19 * sizeof(uint32_t));
  // Without at least one unit a credit could never be formed from the units counted.
  if (custom.unitsPerCredit < 1)
  {
    std::printf("COIN: custom pricing with %d units per credit, using %s\n", custom.unitsPerCredit,
                REGIONS[0].lists[0].rows[0].name);
    UseFirstRecord();
    return 0;
  }
  custom.name = "CUSTOM";
  custom.pricingText = nullptr;
  custom.slotLabels = nullptr;
  s_pricing = custom;
  return 1;
}

// Fills an adjustment that coin_SelectPricing resolves to USA 1: flag, region, list and record are
// all 0. The value words get the same record's numbers, so turning only the custom flag on keeps
// the same prices.
void coin_DefaultPricing(uint32_t* pricing)
{
  const PricingRow& first = REGIONS[0].lists[0].rows[0];
  std::memset(pricing, 0, COIN_PRICING_WORDS * sizeof(uint32_t));
  for (int i = 0; i < 19; ++i)
    pricing[COIN_ADJ_VALUES + i] = static_cast<uint32_t>(first.words[i]);
}

const PricingRecord& coin_Pricing()
{
  return s_pricing;
}

int coin_ModuleInit()
{
  coin_ClearCredits();
  return 1;
}

void coin_PulseMeter() {}

// Feeds each coin into two separate counts, one for ordinary credits and one for the bonus. For
// USA 5 (3 units a coin, 4 a credit, minimum 6, bonus 12) four coins give 0, 1, 0 and 3 credits:
// the first count runs 3, 6 leaving 2, 5 (under 6), 8 leaving 0, and the bonus count reaches 12 on
// the fourth coin.
void coin_AddCoin(int slot)
{
  if (slot < 1 || slot > 4)
    slot = 0;
  // Custom values come from the operator's record: negative units count as none, and the
  // counts work in 64 bits so that no value can overflow them.
  const int64_t units = s_pricing.unitsPerCoin[slot] > 0 ? s_pricing.unitsPerCoin[slot] : 0;
  const int ticks = s_pricing.meterTicks[slot];
  // Passed as 1 to 5, and called before any credit is worked out, so the coin is counted whatever
  // its worth or the credit limit.
  nvram_CountCoin(slot + 1);

  int64_t first = static_cast<int64_t>(s_state.units) + units;
  int64_t bonus = static_cast<int64_t>(s_state.bonusUnits) + units;
  int64_t credits = 0;
  // The minimum is tested against the running count at each coin, so it holds back later credits
  // as well as the first. The units-per-credit test guards the division while the pricing is still
  // zero.
  if (first >= s_pricing.minimumUnits && s_pricing.unitsPerCredit > 0)
  {
    credits += first / s_pricing.unitsPerCredit;
    first %= s_pricing.unitsPerCredit;
  }
  // Zero bonus units means no bonus rule and would otherwise divide by zero. Units already turned
  // into ordinary credits above still count here, which is why this count is kept apart.
  if (s_pricing.bonusUnits > 0)
  {
    credits += bonus / s_pricing.bonusUnits;
    bonus %= s_pricing.bonusUnits;
  }
  int64_t total = static_cast<int64_t>(s_state.credits) + credits;
  s_state.units = static_cast<int32_t>(first > INT32_MAX ? INT32_MAX : first);
  s_state.bonusUnits = static_cast<int32_t>(bonus > INT32_MAX ? INT32_MAX : bonus);
  // Reaching the limit exactly is not passing it: with a limit of 32, going from 31 to 32 leaves
  // the flag and the partial units alone, while 33 is cut to 32, drops both counts and sets the
  // flag.
  if (s_pricing.maximumCredits > 0 && total > s_pricing.maximumCredits)
  {
    total = s_pricing.maximumCredits;
    s_state.units = 0;
    s_state.bonusUnits = 0;
    s_state.limitReached = 1;
  }
  s_state.credits = static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);

  // At most 64 pulses, so a huge custom tick count cannot hold up the caller; zero or negative
  // ticks give none.
  for (int i = 0; i < ticks && i < 64; ++i)
    coin_PulseMeter();
}

// Stops at 0 without telling the caller that credits were short, so one that needs the full amount
// has to look at coin_GetCredits first. The limit flag is cleared even when n is 0.
void coin_SpendCredits(int n)
{
  const int64_t left = static_cast<int64_t>(s_state.credits) - n;
  s_state.credits = static_cast<int32_t>(left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : left);
  s_state.limitReached = 0;
}

int coin_GetCredits()
{
  return s_state.credits;
}

// Replaces only the credit count; the partial units, the bonus count and the limit flag stay as
// they were, and the maximum is not applied.
void coin_SetCredits(int n)
{
  s_state.credits = n;
}

void coin_ClearCredits()
{
  s_state = CreditState{};
}

const CreditState& coin_State()
{
  return s_state;
}

// Either pointer may be null. The units can exceed one credit's worth while the minimum is unmet:
// after three USA 5 coins the answer is 5 units of 4.
void coin_GetPartial(int* units, int* unitsPerCredit)
{
  if (units)
    *units = s_state.units;
  if (unitsPerCredit)
    *unitsPerCredit = s_pricing.unitsPerCredit;
}

int coin_ShowsFractions()
{
  return s_pricing.showFractions == 1;
}

int coin_GetCreditsToStart()
{
  return s_pricing.creditsToStart;
}

int coin_GetCreditsToContinue()
{
  return s_pricing.creditsToContinue;
}

// Null while custom values are live, since no text describes them, and also before any pricing has
// been selected, so callers must expect it.
const char* coin_GetPricingText()
{
  return s_pricing.pricingText;
}
