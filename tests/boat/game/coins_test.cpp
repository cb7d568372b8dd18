// The coin accounting over the pricing table: the telling records' coins and credits, the credit
// limit, custom pricings and selections outside the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "boat/engine/flow.h"
#include "boat/game/coins.h"
#include "boat/game/nvram.h"

namespace
{
// The pricing adjustment selecting a table record by name.
void Select(const char* name)
{
  // The loops are bounded by the module's own counts because coin_TableRecord gives null outside
  // the table and its result is read here without a check. The first record with the name wins.
  for (int region = 0; region < COIN_REGIONS; ++region)
    for (int list = 0; list < coin_ListCount(region); ++list)
      for (int record = 0; record < coin_RecordCount(region, list); ++record)
        if (std::string(coin_TableRecord(region, list, record)->name) == name)
        {
          // Zeroed words leave COIN_ADJ_CUSTOM at 0, so the region, list and record words set
          // below choose the pricing.
          uint32_t adjustment[COIN_PRICING_WORDS] = {};
          adjustment[COIN_ADJ_REGION] = static_cast<uint32_t>(region);
          adjustment[COIN_ADJ_LIST] = static_cast<uint32_t>(list);
          adjustment[COIN_ADJ_RECORD] = static_cast<uint32_t>(record);
          // A fatal failure returns from this helper only; the test that called Select carries on
          // with whatever pricing is in force.
          ASSERT_EQ(coin_SelectPricing(adjustment), 1);
          coin_ModuleInit();
          return;
        }
  FAIL() << "no record " << name;
}

TEST(Coins, TableHoldsEveryListAndRecordWithLimit32)
{
  const int lists[COIN_REGIONS] = {2, 1, 8, 7, 1, 2};
  int records = 0;
  for (int region = 0; region < COIN_REGIONS; ++region)
  {
    EXPECT_EQ(coin_ListCount(region), lists[region]);
    // The running total is stepped along with the record index, so it counts across all lists and
    // regions.
    for (int list = 0; list < coin_ListCount(region); ++list)
      for (int record = 0; record < coin_RecordCount(region, list); ++record, ++records)
      {
        const PricingRecord* r = coin_TableRecord(region, list, record);
        EXPECT_EQ(r->maximumCredits, 32) << r->name;
        EXPECT_GE(r->unitsPerCredit, 1) << r->name;
      }
  }
  EXPECT_EQ(records, 79);
  EXPECT_STREQ(coin_TableRecord(0, 0, 13)->name, "USA ECA");
  EXPECT_STREQ(coin_TableRecord(3, 6, 6)->name, "U.K. 7 ECA");
  EXPECT_STREQ(coin_TableRecord(2, 6, 5)->name, "GERMAN ECA");
  EXPECT_STREQ(coin_TableRecord(4, 0, 1)->name, "JAPAN 2");
  // Region 0 has lists 0 and 1, so list 2 is the first outside it; a bad index has to give null.
  EXPECT_EQ(coin_TableRecord(0, 2, 0), nullptr);
  EXPECT_EQ(coin_TableRecord(6, 0, 0), nullptr);
}

// Coins dropped one after another into slot 1 (index 0): the credits after each.
struct CoinRun
{
  const char* name;
  // Index handed to coin_AddCoin, counted from 0: 4 is the slot-5 coin.
  int slot;
  // Running totals, not the gain of each coin: {0, 1, 1, 3} means the fourth coin added 2.
  int after[4];
  int start, cont;
};
TEST(Coins, TellingRecordsGiveTheCreditsTheirTextsSay)
{
  const CoinRun runs[] = {
      {"USA 1", 0, {1, 2, 3, 4}, 2, 2},
      {"USA 4", 0, {0, 1, 1, 3}, 1, 1},   // 2 from the first count and 1 bonus
      {"USA 5", 0, {0, 1, 1, 4}, 2, 1},   // one coin is below the minimum of 6 units
      {"USA 5", 4, {4, 8, 12, 16}, 2, 1}, // the slot-5 coin: 3 credits and a bonus
      {"USA ECA", 1, {1, 2, 3, 4}, 2, 2},
      {"U.K. 7 ECA", 0, {3, 6, 9, 12}, 1, 1},
      {"GERMAN ECA", 2, {1, 2, 3, 4}, 2, 2},
      {"JAPAN 2", 0, {2, 4, 6, 8}, 2, 2},
  };
  for (const CoinRun& run : runs)
  {
    // Each run expects its totals to count from zero, so the credits of the run before must not
    // carry over.
    Select(run.name);
    EXPECT_EQ(coin_GetCreditsToStart(), run.start) << run.name;
    EXPECT_EQ(coin_GetCreditsToContinue(), run.cont) << run.name;
    for (int coin = 0; coin < 4; ++coin)
    {
      coin_AddCoin(run.slot);
      EXPECT_EQ(coin_GetCredits(), run.after[coin]) << run.name << " coin " << coin + 1;
    }
  }
  Select("USA 5");
  coin_AddCoin(0);
  coin_AddCoin(0);
  // Neither value can be a real answer, so a call that left one unwritten would show up.
  int units = -1;
  int perCredit = -1;
  coin_GetPartial(&units, &perCredit);
  // Two coins make 6 units, which reaches the minimum; one credit takes 4 and 2 stay. A third coin
  // brings 5, below 6, so no credit; the fourth brings 8, giving 2 credits and the bonus, 4 in
  // all.
  EXPECT_EQ(units, 2);
  EXPECT_EQ(perCredit, 4);
  coin_GetPartial(nullptr, nullptr);
  EXPECT_FALSE(coin_ShowsFractions());
  EXPECT_STREQ(coin_GetPricingText(), "1 CREDIT / 2 COINS\n4 CREDITS / 4 COINS");
}

TEST(Coins, LimitOf32ClearsTheCountsUntilCreditsAreSpent)
{
  Select("USA 1");
  coin_SetCredits(32);
  // Already at the limit, this coin adds no credit and leaves no units behind for later.
  coin_AddCoin(0);
  EXPECT_EQ(coin_GetCredits(), 32);
  EXPECT_EQ(coin_State().units, 0);
  EXPECT_EQ(coin_State().bonusUnits, 0);
  EXPECT_EQ(coin_State().limitReached, 1);
  coin_SpendCredits(3);
  EXPECT_EQ(coin_GetCredits(), 29);
  EXPECT_EQ(coin_State().limitReached, 0);
  coin_SpendCredits(40);
  EXPECT_EQ(coin_GetCredits(), 0) << "never below 0";
  // A slot number outside 1..4 counts as slot 0.
  coin_AddCoin(7);
  coin_AddCoin(-1);
  // USA 1 gives one credit for a slot 0 coin, so two coins from zero make 2.
  EXPECT_EQ(coin_GetCredits(), 2);
}

TEST(Coins, DefaultPricingIsUsa1AndCustomValuesHaveNoText)
{
  uint32_t adjustment[COIN_PRICING_WORDS];
  coin_DefaultPricing(adjustment);
  EXPECT_EQ(coin_SelectPricing(adjustment), 1);
  EXPECT_STREQ(coin_Pricing().name, "USA 1");
  // Word 1 + i pairs with the i-th number of the record counted from unitsPerCoin[0], so the field
  // order of PricingRecord and the word order must change together.
  for (int i = 0; i < 19; ++i)
    EXPECT_EQ(static_cast<int32_t>(adjustment[1 + i]), (&coin_Pricing().unitsPerCoin[0])[i]) << i;

  // The region, list and record words still point at USA 1; the custom flag overrides them.
  adjustment[COIN_ADJ_CUSTOM] = 1;
  adjustment[1 + 5] = 3; // units per credit
  EXPECT_EQ(coin_SelectPricing(adjustment), 1);
  EXPECT_STREQ(coin_Pricing().name, "CUSTOM");
  EXPECT_EQ(coin_GetPricingText(), nullptr);
  EXPECT_EQ(coin_Pricing().slotLabels, nullptr);
  EXPECT_EQ(coin_Pricing().unitsPerCredit, 3);
  // A region of 6 or more takes the custom values too.
  adjustment[COIN_ADJ_CUSTOM] = 0;
  adjustment[COIN_ADJ_REGION] = 6;
  EXPECT_EQ(coin_SelectPricing(adjustment), 1);
  EXPECT_STREQ(coin_Pricing().name, "CUSTOM");
}

TEST(Coins, PricingsThatCannotWorkFallBackToUsa1)
{
  struct Bad
  {
    // unitsPerCredit counts only in the custom rows; the others hold a valid 1 so that the indices
    // alone are at fault.
    uint32_t custom, unitsPerCredit, region, list, record;
  };
  const Bad bad[] = {
      {1, 0, 0, 0, 0},           // custom, no units per credit
      {1, 0xffffffffu, 0, 0, 0}, // custom, negative units per credit
      {0, 1, 0, 2, 0},           // region 0 has two lists
      {0, 1, 2, 4, 13},          // FRANCE has 13 records
      {0, 1, 4, 0xffffffffu, 0}, {0, 1, 5, 1, 0xffffffffu},
  };
  for (const Bad& b : bad)
  {
    uint32_t adjustment[COIN_PRICING_WORDS];
    // Refilled for each case, so only the five words set below differ from a working pricing.
    coin_DefaultPricing(adjustment);
    adjustment[COIN_ADJ_CUSTOM] = b.custom;
    adjustment[1 + 5] = b.unitsPerCredit;
    adjustment[COIN_ADJ_REGION] = b.region;
    adjustment[COIN_ADJ_LIST] = b.list;
    adjustment[COIN_ADJ_RECORD] = b.record;
    // 0 reports the refusal, yet USA 1 is in force afterwards and coins still work.
    EXPECT_EQ(coin_SelectPricing(adjustment), 0) << b.region << "/" << b.list << "/" << b.record;
    EXPECT_STREQ(coin_Pricing().name, "USA 1");
    coin_ModuleInit();
    coin_AddCoin(0);
    // One credit on each pass, not a growing total, as the counts start afresh.
    EXPECT_EQ(coin_GetCredits(), 1);
  }
}
} // namespace
