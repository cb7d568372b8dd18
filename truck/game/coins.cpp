// coins.cpp -- COINS (the pricing database, coins into credits, the coin sound) and MONEY (a
// game start or continue, free play).
#include "truck/game/coins.h"

#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"
#include "truck/game/audits.h"
#include "truck/game/controls.h"
#include "truck/game/operator.h"
#include "truck/game/pads.h"
#include "truck/sim/racer_calls.h"

namespace ee = console::ee;

namespace
{
// Turns coins into credits by a pricing scheme and decides when a game or a continue may begin. A
// scheme is looked up by region, country and index, or taken from the operator's custom words, and
// copied into s_settings, where the later price lookups find it. coins_CoinIn, installed as the
// coin handler, adds units, changes them into credits and tells the audits; coins_Update plays the
// sound afterwards. The money functions hold the price and timer of the current prompt.
// coins_ModuleInit must run before money_ModuleInit, or its default scheme would replace the
// operator's choice.
struct Country
{
  const PricingScheme* schemes;
  int count;
};

// Words 0-4 units per coin of slots 1-5, 5 units per credit, 6 units per bonus credit, 7 the
// minimum before any credit, 8 credits to start, 9 to continue, 10 the maximum, 11 the divisor,
// 12 a flag, 13-17 face values, 18 the currency.
const PricingScheme R0_USA[] = {
    {{1, 1, 0, 0, 4, 1, 0, 0, 2, 2, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 1 COIN",
     "USA 1",
     ".25\t.25\t-\t-\t$1.00"},
    {{3, 3, 0, 0, 12, 3, 0, 0, 3, 1, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 1 COIN",
     "USA 2",
     ".25\t.25\t-\t-\t$1.00"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 1 COIN",
     "USA 3",
     ".25\t.25\t-\t-\t$1.00"},
    {{2, 2, 0, 0, 8, 2, 8, 0, 2, 1, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 1 COIN\n5 CREDITS / 4 COINS",
     "USA 4",
     ".25\t.25\t-\t-\t$1.00"},
    {{3, 3, 0, 0, 12, 4, 12, 6, 2, 1, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS\n4 CREDITS / 4 COINS",
     "USA 5",
     ".25\t.25\t-\t-\t$1.00"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 1 COIN",
     "USA 6",
     ".25\t.25\t-\t-\t$1.00"},
    {{2, 2, 0, 0, 8, 4, 0, 0, 2, 2, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS",
     "USA 7",
     ".25\t.25\t-\t-\t$1.00"},
    {{3, 3, 0, 0, 12, 3, 15, 0, 3, 1, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 1 COIN\n6 CREDITS / 5 COINS",
     "USA 8",
     ".25\t.25\t-\t-\t$1.00"},
    {{1, 1, 0, 0, 4, 2, 0, 0, 1, 1, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS",
     "USA 9",
     ".25\t.25\t-\t-\t$1.00"},
    {{1, 1, 0, 0, 4, 1, 0, 0, 3, 3, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 1 COIN",
     "USA 10",
     ".25\t.25\t-\t-\t$1.00"},
    {{3, 3, 0, 0, 12, 6, 0, 0, 3, 2, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS",
     "USA 11",
     ".25\t.25\t-\t-\t$1.00"},
    {{1, 1, 0, 0, 4, 1, 3, 0, 1, 1, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 1 COIN\n4 CREDITS / 3 COINS",
     "USA 12",
     ".25\t.25\t-\t-\t$1.00"},
    {{2, 2, 0, 0, 8, 4, 0, 0, 2, 2, 32, 4, 0, 1, 1, 0, 0, 4, 0},
     "1 CREDIT / 2 COINS",
     "USA 13",
     ".25\t.25\t-\t-\t$1.00"},
    {{20, 5, 2, 1, 20, 5, 0, 0, 2, 2, 32, 20, 1, 20, 5, 2, 1, 20, 0},
     "4 CREDITS / 1 COIN",
     "USA ECA",
     ".25\t.25\t-\t-\t$1.00"},
};
// In the last scheme a coin is 2 units, a credit 2 and a bonus credit 8, so four coins give 4
// credits and 1 bonus, the 5 CREDITS / 4 COINS of its text.
const PricingScheme R0_CANADA[] = {
    {{2, 2, 0, 0, 8, 4, 0, 0, 2, 2, 32, 4, 0, 1, 1, 0, 0, 4, 1},
     "1 CREDIT / 2 COINS",
     "CANADA 1",
     ".25\t.25\t-\t-\t$1.00"},
    {{3, 3, 0, 0, 12, 3, 0, 0, 3, 1, 32, 4, 0, 1, 1, 0, 0, 4, 1},
     "1 CREDIT / 1 COIN",
     "CANADA 2",
     ".25\t.25\t-\t-\t$1.00"},
    {{1, 1, 0, 0, 4, 2, 0, 0, 1, 1, 32, 4, 0, 1, 1, 0, 0, 4, 1},
     "1 CREDIT / 2 COINS",
     "CANADA 3",
     ".25\t.25\t-\t-\t$1.00"},
    {{2, 2, 0, 0, 8, 2, 8, 0, 2, 1, 32, 4, 1, 1, 1, 0, 0, 4, 1},
     "1 CREDIT / 1 COIN\n5 CREDITS / 4 COINS",
     "CANADA ECA",
     ".25\t.25\t-\t-\t$1.00"},
};
const PricingScheme R1_ANTILLES[] = {
    {{2, 2, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 1, 0, 0, 0, 2},
     "1 CREDIT / 2 COINS",
     "ANTILLES",
     "1 FL\t1 FL\t-\t-\t-"},
};
// In the first scheme the smaller coin gives 10 units, 2 credits at 4 each with 2 units kept; a
// second one makes 12 units and 3 credits, so two coins bring 5.
const PricingScheme R2_AUSTRIA[] = {
    {{10, 20, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 5, 10, 0, 0, 0, 3},
     "2 CREDITS / 1 COIN",
     "AUSTRIA 1",
     "5 S\t10 S\t-\t-\t-"},
    {{15, 30, 0, 0, 0, 3, 0, 0, 3, 1, 32, 1, 0, 5, 10, 0, 0, 0, 3},
     "5 CREDITS / 1 COIN",
     "AUSTRIA 2",
     "5 S\t10 S\t-\t-\t-"},
};
const PricingScheme R2_BELGIUM[] = {
    {{2, 10, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 5, 0, 0, 0, 4},
     "1 CREDIT / 2 COINS",
     "BELGIUM 1",
     "20 BF\t50 BF\t-\t-\t-"},
    {{3, 15, 0, 0, 0, 3, 0, 0, 3, 1, 32, 1, 0, 1, 5, 0, 0, 0, 4},
     "1 CREDIT / 1 COIN",
     "BELGIUM 2",
     "20 BF\t50 BF\t-\t-\t-"},
    {{1, 5, 0, 0, 0, 2, 0, 0, 1, 1, 32, 1, 0, 1, 5, 0, 0, 0, 4},
     "1 CREDIT / 2 COINS",
     "BELGIUM 3",
     "20 BF\t50 BF\t-\t-\t-"},
    {{2, 10, 0, 0, 0, 2, 8, 0, 2, 1, 32, 1, 1, 1, 5, 0, 0, 0, 4},
     "1 CREDIT / 1 COIN\n5 CREDITS / 4 COINS",
     "BELGIUM ECA",
     "20 BF\t50 BF\t-\t-\t-"},
};
const PricingScheme R2_DENMARK[] = {
    {{2, 10, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 5, 0, 0, 0, 5},
     "1 CREDIT / 2 COINS",
     "DENMARK",
     "5 KR\t10 KR\t-\t-\t-"},
};
const PricingScheme R2_FINLAND[] = {
    {{2, 10, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 5, 0, 0, 0, 5},
     "1 CREDIT / 2 COINS",
     "FINLAND",
     "1 MK\t5 MK\t-\t-\t-"},
};
// FRANCE 8 shows the bonus count: five first-slot coins are 15 units, 5 credits at 3 each, and the
// same 15 units reach the bonus price of 15 for a sixth.
const PricingScheme R2_FRANCE[] = {
    {{2, 4, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE 1",
     "5 F\t10 F\t-\t-\t-"},
    {{3, 6, 0, 0, 0, 3, 0, 0, 3, 1, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 1 COIN",
     "FRANCE 2",
     "5 F\t10 F\t-\t-\t-"},
    {{1, 2, 0, 0, 0, 2, 0, 0, 1, 1, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE 3",
     "5 F\t10 F\t-\t-\t-"},
    {{2, 4, 0, 0, 0, 2, 8, 0, 2, 1, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 1 COIN\n5 CREDITS / 4 COINS",
     "FRANCE 4",
     "5 F\t10 F\t-\t-\t-"},
    {{3, 6, 0, 0, 0, 6, 0, 6, 3, 2, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE 5",
     "5 F\t10 F\t-\t-\t-"},
    {{1, 2, 0, 0, 0, 1, 0, 0, 1, 1, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 1 COIN",
     "FRANCE 6",
     "5 F\t10 F\t-\t-\t-"},
    {{2, 4, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE 7",
     "5 F\t10 F\t-\t-\t-"},
    {{3, 6, 0, 0, 0, 3, 15, 0, 3, 1, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 1 COIN\n6 CREDITS / 5 COINS",
     "FRANCE 8",
     "5 F\t10 F\t-\t-\t-"},
    {{1, 2, 0, 0, 0, 2, 0, 0, 1, 1, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE 9",
     "5 F\t10 F\t-\t-\t-"},
    {{2, 4, 0, 0, 0, 2, 0, 2, 2, 1, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 1 COIN",
     "FRANCE 10",
     "5 F\t10 F\t-\t-\t-"},
    {{3, 6, 0, 0, 0, 6, 0, 0, 3, 2, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE 11",
     "5 F\t10 F\t-\t-\t-"},
    {{1, 2, 0, 0, 0, 1, 3, 0, 1, 1, 32, 1, 0, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 1 COIN\n4 CREDITS / 3 COINS",
     "FRANCE 12",
     "5 F\t10 F\t-\t-\t-"},
    {{2, 4, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 1, 1, 2, 0, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE ECA",
     "5 F\t10 F\t-\t-\t-"},
};
// The unit counts match the list above in the first two slots, but slot 1 is now the 1 F coin and
// a third slot takes 10 F. Two slot 1 coins still buy the credit of the first scheme, which is 2 F
// here against 10 F there.
const PricingScheme R2_FRANCE_ECA[] = {
    {{2, 4, 20, 0, 0, 4, 0, 0, 2, 2, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE ECA 1",
     "1 F\t2 F\t10 F\t-\t-"},
    {{3, 6, 30, 0, 0, 3, 0, 0, 3, 1, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 1 COIN",
     "FRANCE ECA 2",
     "1 F\t2 F\t10 F\t-\t-"},
    {{1, 2, 10, 0, 0, 2, 0, 0, 1, 1, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE ECA 3",
     "1 F\t2 F\t10 F\t-\t-"},
    {{2, 4, 20, 0, 0, 2, 8, 0, 2, 1, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 1 COIN\n5 CREDITS / 4 COINS",
     "FRANCE ECA 4",
     "1 F\t2 F\t10 F\t-\t-"},
    {{3, 6, 30, 0, 0, 6, 0, 6, 3, 2, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE ECA 5",
     "1 F\t2 F\t10 F\t-\t-"},
    {{1, 2, 10, 0, 0, 1, 0, 0, 1, 1, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 1 COIN",
     "FRANCE ECA 6",
     "1 F\t2 F\t10 F\t-\t-"},
    {{2, 4, 20, 0, 0, 4, 0, 0, 2, 2, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE ECA 7",
     "1 F\t2 F\t10 F\t-\t-"},
    {{3, 6, 30, 0, 0, 3, 15, 0, 3, 1, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 1 COIN\n6 CREDITS / 5 COINS",
     "FRANCE ECA 8",
     "1 F\t2 F\t10 F\t-\t-"},
    {{1, 2, 10, 0, 0, 2, 0, 0, 1, 1, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE ECA 9",
     "1 F\t2 F\t10 F\t-\t-"},
    {{2, 4, 20, 0, 0, 2, 0, 2, 2, 1, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 1 COIN",
     "FRANCE ECA 10",
     "1 F\t2 F\t10 F\t-\t-"},
    {{3, 6, 30, 0, 0, 6, 0, 0, 3, 2, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE ECA 11",
     "1 F\t2 F\t10 F\t-\t-"},
    {{1, 2, 10, 0, 0, 1, 3, 0, 1, 1, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 1 COIN\n4 CREDITS / 3 COINS",
     "FRANCE ECA 12",
     "1 F\t2 F\t10 F\t-\t-"},
    {{2, 4, 20, 0, 0, 4, 0, 0, 2, 2, 32, 1, 1, 1, 2, 10, 0, 0, 6},
     "1 CREDIT / 2 COINS",
     "FRANCE ECA 13",
     "1 F\t2 F\t10 F\t-\t-"},
};
// In GERMAN 2 the 5 DM coin is 30 units, 6 credits at 5 each, and exactly the 30 units of a bonus
// credit, so one coin gives 7, as five 1 DM coins do.
const PricingScheme R2_GERMAN[] = {
    {{2, 10, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 5, 0, 0, 0, 7},
     "1 CREDIT / 2 COINS",
     "GERMAN 1",
     "1 DM\t5 DM\t-\t-\t-"},
    {{6, 30, 0, 0, 0, 5, 30, 0, 2, 1, 32, 1, 0, 1, 5, 0, 0, 0, 7},
     "1 CREDIT / 1 COIN\n7 CREDITS / 5 COINS",
     "GERMAN 2",
     "1 DM\t5 DM\t-\t-\t-"},
    {{1, 5, 0, 0, 0, 2, 0, 0, 1, 1, 32, 1, 0, 1, 5, 0, 0, 0, 7},
     "1 CREDIT / 2 COINS",
     "GERMAN 3",
     "1 DM\t5 DM\t-\t-\t-"},
    {{2, 10, 0, 0, 0, 2, 8, 0, 2, 1, 32, 1, 0, 1, 5, 0, 0, 0, 7},
     "1 CREDIT / 1 COIN\n5 CREDITS / 4 COINS",
     "GERMAN 4",
     "1 DM\t5 DM\t-\t-\t-"},
    {{3, 15, 0, 0, 0, 6, 0, 6, 3, 2, 32, 1, 0, 1, 5, 0, 0, 0, 7},
     "1 CREDIT / 2 COINS",
     "GERMAN 5",
     "1 DM\t5 DM\t-\t-\t-"},
    {{1, 5, 0, 0, 0, 1, 0, 0, 1, 1, 32, 1, 1, 1, 5, 0, 0, 0, 7},
     "1 CREDIT / 1 COIN",
     "GERMAN ECA 1",
     "1 DM\t5 DM\t-\t-\t-"},
    {{2, 10, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 1, 1, 5, 0, 0, 0, 7},
     "1 CREDIT / 2 COINS",
     "GERMAN ECA 2",
     "1 DM\t5 DM\t-\t-\t-"},
    {{3, 15, 0, 0, 0, 3, 15, 0, 3, 1, 32, 1, 1, 1, 5, 0, 0, 0, 7},
     "1 CREDIT / 1 COIN\n6 CREDITS / 5 COINS",
     "GERMAN ECA 3",
     "1 DM\t5 DM\t-\t-\t-"},
};
const PricingScheme R2_HUNGARY[] = {
    {{2, 4, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 2, 0, 0, 0, 8},
     "1 CREDIT / 2 COINS",
     "HUNGARY",
     "20 FT\t50 FT\t-\t-\t-"},
};
const PricingScheme R3_ITALY[] = {
    {{2, 4, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 2, 0, 0, 0, 9},
     "1 CREDIT / 2 COINS",
     "ITALY",
     "500 L\t1000 L\t-\t-\t-"},
};
const PricingScheme R3_NETHERLANDS[] = {
    {{2, 10, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 5, 0, 0, 0, 4},
     "1 CREDIT / 2 COINS",
     "NETHERLANDS",
     "1 HFL\t5 HFL\t-\t-\t-"},
};
const PricingScheme R3_NORWAY[] = {
    {{2, 10, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 5, 0, 0, 0, 5},
     "1 CREDIT / 2 COINS",
     "NORWAY",
     "5 KR\t10 KR\t-\t-\t-"},
};
const PricingScheme R3_SPAIN[] = {
    {{2, 10, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 5, 0, 0, 0, 9},
     "1 CREDIT / 2 COINS",
     "SPAIN 1",
     "25 PTS\t100 PTS\t-\t-\t-"},
    {{3, 15, 0, 0, 0, 3, 0, 0, 3, 1, 32, 1, 0, 1, 5, 0, 0, 0, 9},
     "1 CREDIT / 1 COIN",
     "SPAIN 2",
     "25 PTS\t100 PTS\t-\t-\t-"},
};
const PricingScheme R3_SWEDEN[] = {
    {{2, 10, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 5, 0, 0, 0, 5},
     "1 CREDIT / 2 COINS",
     "SWEDEN",
     "5 KR\t10 KR\t-\t-\t-"},
};
const PricingScheme R3_SWISS[] = {
    {{2, 4, 10, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 2, 5, 0, 0, 10},
     "1 CREDIT / 2 COINS",
     "SWISS 1",
     "1 SF\t2 SF\t5 SF\t-\t-"},
    {{3, 6, 15, 0, 0, 3, 0, 0, 3, 1, 32, 1, 0, 1, 2, 5, 0, 0, 10},
     "1 CREDIT / 1 COIN",
     "SWISS 2",
     "1 SF\t2 SF\t5 SF\t-\t-"},
    {{1, 2, 5, 0, 0, 2, 0, 0, 1, 1, 32, 1, 0, 1, 2, 5, 0, 0, 10},
     "1 CREDIT / 2 COINS",
     "SWISS 3",
     "1 SF\t2 SF\t5 SF\t-\t-"},
};
// U.K. 7 ECA has a minimum of 30 units above its credit price of 10: one slot 2 coin, 15 units,
// gives nothing yet, and the second makes 30 units and 3 credits at once.
const PricingScheme R3_UK[] = {
    {{20, 10, 4, 2, 40, 4, 0, 0, 2, 2, 32, 10, 1, 10, 5, 2, 1, 20, 11},
     "5 CREDITS / 1 COIN",
     "U.K. 1 ECA",
     "10P\t5P\t20P\t-\t50P"},
    {{30, 15, 6, 3, 60, 3, 0, 0, 3, 1, 32, 10, 1, 10, 5, 2, 1, 20, 11},
     "10 CREDITS / 1 COIN",
     "U.K. 2 ECA",
     "10P\t5P\t20P\t-\t50P"},
    {{10, 5, 2, 1, 20, 2, 0, 0, 1, 1, 32, 10, 1, 10, 5, 2, 1, 20, 11},
     "5 CREDITS / 1 COIN",
     "U.K. 3 ECA",
     "10P\t5P\t20P\t-\t50P"},
    {{20, 10, 4, 2, 40, 2, 8, 0, 2, 1, 32, 10, 0, 10, 5, 2, 1, 20, 11},
     "10 CREDITS / 1 COIN\n5 CREDITS / 1 COIN",
     "U.K. 4",
     "10P\t5P\t20P\t-\t50P"},
    {{30, 15, 6, 3, 60, 6, 0, 6, 3, 2, 32, 10, 0, 10, 5, 2, 1, 20, 11},
     "5 CREDITS / 1 COIN",
     "U.K. 5",
     "10P\t5P\t20P\t-\t50P"},
    {{10, 5, 2, 1, 20, 1, 0, 0, 1, 1, 32, 10, 1, 10, 5, 2, 1, 20, 11},
     "10 CREDITS / 1 COIN",
     "U.K. 6 ECA",
     "10P\t5P\t20P\t-\t50P"},
    {{30, 15, 6, 3, 60, 10, 0, 30, 1, 1, 32, 10, 1, 10, 5, 2, 1, 20, 11},
     "3 CREDITS / 1 COIN",
     "U.K. 7 ECA",
     "10P\t5P\t20P\t-\t50P"},
    {{30, 15, 6, 3, 60, 3, 15, 0, 3, 1, 32, 10, 1, 10, 5, 2, 1, 20, 11},
     "10 CREDITS / 1 COIN\n6 CREDITS / 1 COIN",
     "U.K. 8 ECA",
     "10P\t5P\t20P\t-\t50P"},
};
// Only slot 1 is worth units. A coin in another slot adds 0, yet coins_CoinIn still counts it,
// sets the coin flag and has the sound played.
const PricingScheme R4_JAPAN[] = {
    {{2, 0, 0, 0, 0, 4, 0, 0, 2, 2, 32, 1, 0, 1, 0, 0, 0, 0, 12},
     "1 CREDIT / 2 COINS",
     "JAPAN 1",
     "100 YEN\t-\t-\t-\t-"},
    {{3, 0, 0, 0, 0, 3, 0, 0, 3, 1, 32, 1, 0, 1, 0, 0, 0, 0, 12},
     "1 CREDIT / 1 COIN",
     "JAPAN 2",
     "100 YEN\t-\t-\t-\t-"},
};
const PricingScheme R5_AUSTRALIA[] = {
    {{2, 4, 0, 0, 0, 4, 0, 0, 2, 2, 32, 5, 0, 1, 2, 0, 0, 0, 0},
     "1 CREDIT / 2 COINS",
     "AUSTRALIA 1",
     "$1\t$2\t-\t-\t-"},
    {{3, 6, 0, 0, 0, 3, 0, 0, 3, 1, 32, 5, 0, 1, 2, 0, 0, 0, 0},
     "1 CREDIT / 1 COIN",
     "AUSTRALIA 2",
     "$1\t$2\t-\t-\t-"},
};
// Same words as the Australian schemes; only the names differ, so a price change has to be made in
// both to keep them equal.
const PricingScheme R5_NEW_ZEALAND[] = {
    {{2, 4, 0, 0, 0, 4, 0, 0, 2, 2, 32, 5, 0, 1, 2, 0, 0, 0, 0},
     "1 CREDIT / 2 COINS",
     "NEW ZEALAND 1",
     "$1\t$2\t-\t-\t-"},
    {{3, 6, 0, 0, 0, 3, 0, 0, 3, 1, 32, 5, 0, 1, 2, 0, 0, 0, 0},
     "1 CREDIT / 1 COIN",
     "NEW ZEALAND 2",
     "$1\t$2\t-\t-\t-"},
};
// Counts are written by hand and must equal the array lengths: a larger one would let coins_Scheme
// return a pointer past the array, a smaller one hides the last schemes. The order matters as
// well, since settings choose a country and scheme by index.
const Country REGION0[] = {{R0_USA, 14}, {R0_CANADA, 4}};
const Country REGION1[] = {{R1_ANTILLES, 1}};
// France has two entries here, so its ECA list is chosen as a country of its own.
const Country REGION2[] = {{R2_AUSTRIA, 2}, {R2_BELGIUM, 4},     {R2_DENMARK, 1}, {R2_FINLAND, 1},
                           {R2_FRANCE, 13}, {R2_FRANCE_ECA, 13}, {R2_GERMAN, 8},  {R2_HUNGARY, 1}};
const Country REGION3[] = {{R3_ITALY, 1},  {R3_NETHERLANDS, 1}, {R3_NORWAY, 1}, {R3_SPAIN, 2},
                           {R3_SWEDEN, 1}, {R3_SWISS, 3},       {R3_UK, 8}};
const Country REGION4[] = {{R4_JAPAN, 2}};
const Country REGION5[] = {{R5_AUSTRALIA, 2}, {R5_NEW_ZEALAND, 2}};

struct Region
{
  const Country* countries;
  int count;
};
const Region REGIONS[COINS_REGIONS] = {{REGION0, 2}, {REGION1, 1}, {REGION2, 8},
                                       {REGION3, 7}, {REGION4, 1}, {REGION5, 2}};

// The fall-back: region 0, country 0, scheme 2.
constexpr int FALLBACK_SCHEME = 2;
// The default applied at power-on: "USA 10".
constexpr int DEFAULT_SCHEME = 9;
constexpr int FRAMES_PER_SECOND = 60;

struct CoinState
{
  int credits;
  int bonusCredits;
  // Kept below the credit price after each coin, unless the minimum still holds the first credit
  // back.
  int units;
  // Counts the same coins a second time towards bonus credits and is reduced on its own.
  int bonusUnits;
  // Stays set once the maximum has cut the credits, until coins_ClearState.
  int capped;
  int coinInserted;
  int inUse;
};

CoinState s_state{};
int32_t s_settings[PRICE_WORDS] = {};
char s_name[32] = "";
// Set by coins_CoinIn and used up by coins_Update, so several coins between two updates give one
// sound.
int s_coinSound = 0;
// Until coins_ModuleInit puts a value above 0 here, Lock and Unlock do nothing.
int s_sema = -1;

struct MoneyState
{
  int creditsNeeded;
  int freePlay;
  // A flag and not a count: set for a continue, 0 for a new game.
  int continueTimer;
  // Falls by one per money_CheckCredits call without a button press and stops at 0.
  int countdown;
  int minimum;
};
MoneyState s_money{};

void Lock()
{
  if (s_sema > 0)
    ee::WaitSema(s_sema);
}

void Unlock()
{
  if (s_sema > 0)
    ee::SignalSema(s_sema);
}

// Copies the words and the name, so the settings no longer depend on the scheme passed in; a name
// over 31 characters is cut.
void UseScheme(const PricingScheme& scheme)
{
  std::memcpy(s_settings, scheme.words, sizeof s_settings);
  std::snprintf(s_name, sizeof s_name, "%s", scheme.name);
}

constexpr int32_t MAX_UNITS = 1000;

bool InRange(int32_t v, int32_t low, int32_t high)
{
  return v >= low && v <= high;
}

// Tests just the words the coin and price functions calculate with. The unit price of a credit
// starts at 1, since 0 would never give a credit; elsewhere 0 is allowed, and for the bonus,
// minimum and maximum it means there is none.
bool CustomHolds(const int32_t* words)
{
  for (int slot = 0; slot < COINS_SLOTS; ++slot)
    if (!InRange(words[PRICE_UNITS0 + slot], 0, MAX_UNITS))
      return false;
  return InRange(words[PRICE_UNITS_PER_CREDIT], 1, MAX_UNITS) &&
         InRange(words[PRICE_BONUS_UNITS], 0, MAX_UNITS) &&
         InRange(words[PRICE_MINIMUM_UNITS], 0, MAX_UNITS) &&
         InRange(words[PRICE_START], 0, MAX_UNITS) &&
         InRange(words[PRICE_CONTINUE], 0, MAX_UNITS) &&
         InRange(words[PRICE_MAXIMUM], 0, MAX_UNITS);
}

// Called with the lock held, so the four values belong together.
void TellAudits()
{
  audits_SetCoinState(s_state.credits, s_state.units, s_state.bonusCredits, s_state.inUse);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Database
// ---------------------------------------------------------------------------------------------
int coins_CountryCount(int region)
{
  // A region out of range has 0 countries, which lets the two lookups below refuse it without a
  // test of their own.
  return region >= 0 && region < COINS_REGIONS ? REGIONS[region].count : 0;
}

int coins_SchemeCount(int region, int country)
{
  if (country < 0 || country >= coins_CountryCount(region))
    return 0;
  return REGIONS[region].countries[country].count;
}

// Null for any index out of range, so a caller with stored numbers must check the result.
const PricingScheme* coins_Scheme(int region, int country, int scheme)
{
  if (scheme < 0 || scheme >= coins_SchemeCount(region, country))
    return nullptr;
  return &REGIONS[region].countries[country].schemes[scheme];
}

// Sums the table itself, so it follows any change there; with the lists above it gives 85.
int coins_TotalSchemes()
{
  int n = 0;
  for (int r = 0; r < COINS_REGIONS; ++r)
    for (int c = 0; c < coins_CountryCount(r); ++c)
      n += coins_SchemeCount(r, c);
  return n;
}

// ---------------------------------------------------------------------------------------------
// COINS
// ---------------------------------------------------------------------------------------------
void coins_ClearState()
{
  s_state = CoinState{};
}

// Leaves s_settings with a full scheme whatever the operator's values are: the chosen table entry,
// the custom words if they pass CustomHolds, or else USA 3. Credits and units already held are not
// touched.
void coins_ApplyPricing(const OperatorPricing* pricing)
{
  if (!pricing->bCustom)
  {
    const PricingScheme* scheme =
        coins_Scheme(pricing->nRegion, pricing->nCountry, pricing->nScheme);
    if (scheme != nullptr)
    {
      UseScheme(*scheme);
      return;
    }
    std::printf("coins: no pricing scheme %d of country %d in region %d; using \"%s\"\n",
                static_cast<int>(pricing->nScheme), static_cast<int>(pricing->nCountry),
                static_cast<int>(pricing->nRegion), coins_Scheme(0, 0, FALLBACK_SCHEME)->name);
    UseScheme(*coins_Scheme(0, 0, FALLBACK_SCHEME));
    return;
  }
  // A custom scheme that never turns units into a credit would count coins for ever, and one
  // with unit counts no coin mechanism has would overflow the counters.
  if (!CustomHolds(pricing->aCustom))
  {
    std::printf("coins: the custom pricing gives no credit for any coins; using \"%s\"\n",
                coins_Scheme(0, 0, FALLBACK_SCHEME)->name);
    UseScheme(*coins_Scheme(0, 0, FALLBACK_SCHEME));
    return;
  }
  std::memcpy(s_settings, pricing->aCustom, sizeof s_settings);
  std::snprintf(s_name, sizeof s_name, "CUSTOM");
}

int coins_ModuleInit()
{
  // Zeroed fields mean region 0, country 0 and not custom; only the scheme is chosen. This gives
  // the coin handler prices to work with before the operator's are applied.
  OperatorPricing pricing{};
  pricing.nScheme = DEFAULT_SCHEME;
  coins_ApplyPricing(&pricing);
  coins_ClearState();
  input_SetCoinHandler(coins_CoinIn);
  // A second init keeps the semaphore it has. One count makes it a plain mutual lock.
  if (s_sema <= 0)
    s_sema = ee::CreateSema(ee::SemaParam{1, 1});
  s_coinSound = 0;
  return 1;
}

// Adds the slot's units to both counts, turns what it can into credits, then applies the maximum.
// The whole change is made under the lock, as coins_TakeCoinFlag and coins_SetInUse touch the same
// state. A slot out of range is ignored before the lock is taken.
void coins_CoinIn(int slot)
{
  if (slot < 0 || slot >= COINS_SLOTS)
    return;
  Lock();
  audits_CountCoin(slot);
  const int add = s_settings[PRICE_UNITS0 + slot];
  s_state.units += add;
  s_state.bonusUnits += add;
  s_coinSound = 1;
  int credits = 0, bonus = 0;
  // The minimum holds back only the first credit.
  const bool started = s_state.credits + s_state.bonusCredits > 0;
  const int perCredit = s_settings[PRICE_UNITS_PER_CREDIT];
  // With USA 5 (3 units a coin, 4 a credit, minimum 6, bonus at 12) the first coin gives nothing,
  // the second makes 6 units, 1 credit and 2 left, the third 5 units, 1 credit and 1 left, the
  // fourth 4 units and 1 credit, while bonusUnits reaches 12 for a bonus: 4 credits for 4 coins.
  if (perCredit > 0 && (started || s_state.units >= s_settings[PRICE_MINIMUM_UNITS]))
  {
    credits = s_state.units / perCredit;
    s_state.units -= credits * perCredit;
  }
  const int perBonus = s_settings[PRICE_BONUS_UNITS];
  // A bonus price of 0 turns the bonus off, and the test also keeps the division from dividing by
  // zero.
  if (perBonus >= 1)
  {
    bonus = s_state.bonusUnits / perBonus;
    s_state.bonusUnits -= bonus * perBonus;
  }
  s_state.credits += credits;
  s_state.bonusCredits += bonus;
  s_state.coinInserted = 1;
  const int maximum = s_settings[PRICE_MAXIMUM];
  // A maximum of 0 means no limit. Paid credits are kept before bonus ones: at a maximum of 32, 30
  // credits and 4 bonus become 30 and 2, while 34 credits and 1 bonus become 32 and 0.
  if (maximum > 0 && s_state.credits + s_state.bonusCredits > maximum)
  {
    if (s_state.credits >= maximum)
    {
      s_state.credits = maximum;
      s_state.bonusCredits = 0;
    }
    else
    {
      s_state.bonusCredits = maximum - s_state.credits;
    }
    // The pending units go too, so nothing waits to be added to a full count.
    s_state.units = 0;
    s_state.bonusUnits = 0;
    s_state.capped = 1;
  }
  // A face value would pulse the cabinet's coin meter: this console has none.
  TellAudits();
  Unlock();
}

void coins_Update()
{
  if (!s_coinSound)
    return;
  s_coinSound = 0;
  sound_Spawn(COINS_SOUND, 255, 128, 255, 1, nullptr);
}

int coins_GetCredits()
{
  return s_state.credits + s_state.bonusCredits;
}

void coins_GetUnits(int* units, int* unitsPerCredit)
{
  if (units)
    *units = s_state.units;
  if (unitsPerCredit)
    *unitsPerCredit = s_settings[PRICE_UNITS_PER_CREDIT];
}

int coins_CreditsToStart()
{
  return s_settings[PRICE_START];
}

int coins_CreditsToContinue()
{
  return s_settings[PRICE_CONTINUE];
}

// Tells the audits only on a change; the flag lets audits_UpdateTime count active seconds.
void coins_SetInUse(int flag)
{
  Lock();
  if (flag != s_state.inUse)
  {
    s_state.inUse = flag;
    TellAudits();
  }
  Unlock();
}

// Reads and clears in one locked step, so a coin landing in between is not lost. The flag goes to
// the first caller that asks.
int coins_TakeCoinFlag()
{
  Lock();
  const int flag = s_state.coinInserted;
  s_state.coinInserted = 0;
  Unlock();
  return flag;
}

// Takes nothing off, so the credits counted stay as they are after a start or continue.
int coins_TakeCredits(int)
{
  // On the console a game never waits for credits.
  return 1;
}

// Gives the live array, whose contents change with the next coins_ApplyPricing.
const int32_t* coins_Settings()
{
  return s_settings;
}

const char* coins_SchemeName()
{
  return s_name;
}

int coins_Capped()
{
  return s_state.capped;
}

// ---------------------------------------------------------------------------------------------
// MONEY
// ---------------------------------------------------------------------------------------------
void money_ModuleReset() {}

// Must follow coins_ApplyPricing, because the start price is read once and kept; a later change of
// pricing is not seen until the next call.
void money_PrepareNewGame()
{
  s_money.creditsNeeded = coins_CreditsToStart();
  controls_TakeButtons(&Controls.pressed, CTRL_START | CTRL_ACTION);
  s_money.continueTimer = 0;
  s_money.countdown = 0;
  s_money.minimum = 0;
}

// Starts a countdown of 1200 calls of money_CheckCredits, with 600 as the level a coin can lift it
// back to.
void money_PrepareContinue()
{
  s_money.creditsNeeded = coins_CreditsToContinue();
  controls_TakeButtons(&Controls.pressed, CTRL_START | CTRL_ACTION);
  s_money.continueTimer = 1;
  s_money.minimum = 10 * FRAMES_PER_SECOND;
  s_money.countdown = 20 * FRAMES_PER_SECOND;
}

int money_ModuleInit()
{
  money_ModuleReset();
  coins_ApplyPricing(&Operator_stSettings.stPricing);
  money_PrepareNewGame();
  s_money.freePlay = Operator_stSettings.nFreePlay == OPERATOR_FREE_PLAY ? 1 : 0;
  return 1;
}

// Returns 1 when one of the buttons was pressed and play may begin; such a press ends the call
// before the countdown moves.
int money_CheckCredits()
{
  const uint32_t pressed = pads_Port(0).pressed;
  if (pressed & (PADS_CROSS | PADS_START | PADS_R1))
  {
    if (s_money.freePlay)
    {
      // Free play books a used credit here, although none is taken from the coin state.
      audits_CountCredit();
      return 1;
    }
    return coins_TakeCredits(s_money.creditsNeeded) ? 1 : 0;
  }
  if (s_money.countdown > 0)
    --s_money.countdown;
  // continueTimer is tested first so that a coin flag is not used up outside a continue. A coin at
  // 450 lifts the countdown to 600; at 900 it changes nothing, though the flag is spent.
  if (s_money.continueTimer && coins_TakeCoinFlag() && s_money.countdown < s_money.minimum)
    s_money.countdown = s_money.minimum;
  return 0;
}

int money_CreditsNeeded()
{
  // With a price of 3 and 1 credit held it gives 2; more credits than needed give 0.
  const int left = s_money.creditsNeeded - coins_GetCredits();
  return left > 0 ? left : 0;
}

int money_IsFreePlay()
{
  return s_money.freePlay;
}
