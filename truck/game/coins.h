// coins.h -- coins into credits by a pricing scheme of the built-in database (85 schemes in six
// regions) or the operator's custom one; the money checks a game start and a continue make.
#pragma once

#include <cstdint>

struct OperatorPricing;

// A scheme's settings (words 0-18 of a database record).
enum : int
{
  PRICE_UNITS0 = 0, // coin units of slots 1-5: words 0-4
  PRICE_UNITS_PER_CREDIT = 5,
  PRICE_BONUS_UNITS = 6,
  PRICE_MINIMUM_UNITS = 7,
  PRICE_START = 8,
  PRICE_CONTINUE = 9,
  PRICE_MAXIMUM = 10,
  PRICE_DIVISOR = 11,
  PRICE_FLAG = 12,
  PRICE_FACE0 = 13, // face values of slots 1-5: words 13-17
  PRICE_CURRENCY = 18,
  PRICE_WORDS = 19,
};

struct PricingScheme
{
  int32_t words[PRICE_WORDS];
  const char* description; // lines separated by line feeds
  const char* name;
  const char* coinNames; // tab-separated, "-" for an empty slot
};

constexpr int COINS_REGIONS = 6;
constexpr int COINS_SLOTS = 5;
constexpr uint32_t COINS_SOUND = 0x6E67FF6F;

// The database: countries of a region, schemes of a country; null past the lists.
int coins_CountryCount(int region);
int coins_SchemeCount(int region, int country);
const PricingScheme* coins_Scheme(int region, int country, int scheme);
int coins_TotalSchemes();

int coins_ModuleInit();
void coins_ApplyPricing(const OperatorPricing* pricing);
void coins_CoinIn(int slot);
void coins_Update();
int coins_GetCredits();
void coins_GetUnits(int* units, int* unitsPerCredit);
int coins_CreditsToStart();
int coins_CreditsToContinue();
void coins_SetInUse(int flag);
int coins_TakeCoinFlag();
int coins_TakeCredits(int credits);
void coins_ClearState();
// The scheme in force: its settings and name.
const int32_t* coins_Settings();
const char* coins_SchemeName();
int coins_Capped();

int money_ModuleInit();
void money_ModuleReset();
void money_PrepareNewGame();
void money_PrepareContinue();
int money_CheckCredits();
int money_CreditsNeeded();
int money_IsFreePlay();
