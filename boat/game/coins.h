// coins.h -- the arcade machine's coin and credit accounting: coins from five slots turned into
// credits by a pricing record (a country's record from the table, or the operator's custom
// values), with a minimum, a bonus credit rule and a credit limit. The console has no coin slots
// and no coin meter (their hooks do nothing), so credits only change when coin_AddCoin is fed.
#pragma once

#include <cstdint>

constexpr int COIN_SLOTS = 5;
constexpr int COIN_REGIONS = 6;

// The live pricing: words 0-18 as the pricing adjustment's words 1-19, then the texts.
struct PricingRecord
{
  int32_t unitsPerCoin[COIN_SLOTS];
  int32_t unitsPerCredit;
  int32_t bonusUnits;   // every this many units (counted apart) make one more credit; 0: none
  int32_t minimumUnits; // the first count forms credits only once it holds this many
  int32_t creditsToStart;
  int32_t creditsToContinue;
  int32_t maximumCredits; // 0: no limit
  int32_t spare;
  int32_t showFractions; // 1: the credit display shows partial credits
  int32_t meterTicks[COIN_SLOTS];
  int32_t country;
  const char* pricingText; // lines separated by newlines, or null
  const char* name;
  const char* slotLabels;
};

// The credit state, cleared together.
struct CreditState
{
  int32_t credits;
  int32_t units;      // the first count
  int32_t bonusUnits; // the bonus count
  int32_t limitReached;
};

// Pricing adjustment words (adjustments 61-83): custom flag, the custom values, region, list,
// record.
enum : int
{
  COIN_ADJ_CUSTOM = 0,
  COIN_ADJ_VALUES = 1,
  COIN_ADJ_REGION = 20,
  COIN_ADJ_LIST = 21,
  COIN_ADJ_RECORD = 22,
};

// The table: its regions' list counts, a list's record count, a record (null when any index is
// outside the table).
int coin_ListCount(int region);
int coin_RecordCount(int region, int list);
const PricingRecord* coin_TableRecord(int region, int list, int record);

// Makes the live pricing from a 23-word pricing adjustment. A table selection outside the
// region's lists, or a custom pricing with no units per credit, falls back to the table's first
// record with a message; returns 0 then, else 1.
int coin_SelectPricing(const uint32_t* pricingAdjustment);
// coin_DefaultPricing: nvram.h.
const PricingRecord& coin_Pricing();

// Start-up table entry (coin bookkeeping): the credit state cleared. 1.
int coin_ModuleInit();
// A coin in slot 0..4 (any other number counts as slot 0).
void coin_AddCoin(int slot);
void coin_SpendCredits(int n);
int coin_GetCredits();
void coin_SetCredits(int n);
void coin_ClearCredits();
const CreditState& coin_State();
void coin_GetPartial(int* units, int* unitsPerCredit);
int coin_ShowsFractions();
int coin_GetCreditsToStart();
int coin_GetCreditsToContinue();
const char* coin_GetPricingText();

// The platform's coin meter: pulsed once per meter tick of a coin; nothing on the console.
void coin_PulseMeter();
