// The pricing adjustment from the operator's record: any 23 words, then a run of coins and
// spends from the rest of the input. The selection always ends with a pricing that can form
// credits, and the credits stay within 0 and the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "boat/game/coins.h"
#include "boat/game/nvram.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  uint32_t adjustment[COIN_PRICING_WORDS] = {};
  const size_t head = sizeof(adjustment) < size ? sizeof(adjustment) : size;
  if (head > 0)
    std::memcpy(adjustment, data, head);
  coin_SelectPricing(adjustment);
  const PricingRecord& pricing = coin_Pricing();
  if (pricing.unitsPerCredit < 1 || pricing.name == nullptr)
    std::abort();
  coin_ModuleInit();
  for (size_t i = head; i < size; ++i)
  {
    if (data[i] & 0x80)
      coin_SpendCredits(data[i] & 0x7f);
    else
      coin_AddCoin(data[i] % 7 - 1);
    const int credits = coin_GetCredits();
    if (credits < 0 || (pricing.maximumCredits > 0 && credits > pricing.maximumCredits))
      std::abort();
    int units = 0;
    coin_GetPartial(&units, nullptr);
    if (units < 0)
      std::abort();
  }
  return 0;
}
