// audiodrv_lookup.cpp -- bank-entry lookups of the boat build: a sound's bank, number, length
// and loop flag through multi-part and alias entries.
#include "boat/game/audiodrv.h"
#include "port/sound_rpc_ee.h"

namespace
{
const SoundEntry* FromClient(uint32_t soundId)
{
  return sndGetSound(soundId, nullptr);
}

SoundEntryFinder s_find = FromClient;

float Seconds(const SoundEntry* e)
{
  return static_cast<float>(e->word[3]) / 1000.0f;
}
} // namespace

void audio_driver_SetEntryFinder(SoundEntryFinder finder)
{
  s_find = finder ? finder : FromClient;
}

float sndGetPartsLength(const uint32_t* parts)
{
  float seconds = 0;
  for (int k = 0; k < SOUND_PARTS; ++k)
    if (parts[k] != 0xFFFFFFFFu)
      if (const SoundEntry* e = s_find(parts[k]))
        seconds += Seconds(e);
  return seconds;
}

int sndNextPart(const uint32_t* parts, int after, const SoundEntry** entry)
{
  for (int k = after < -1 ? 0 : after + 1; k < SOUND_PARTS; ++k)
    if (parts[k] != 0xFFFFFFFFu)
      if (const SoundEntry* e = s_find(parts[k]))
      {
        *entry = e;
        return k;
      }
  return -1;
}

int sndLookupSound(uint32_t soundId, int* bank, int* sound, float* seconds, int* loops)
{
  *bank = static_cast<int>(soundId >> 16);
  *sound = static_cast<int>(soundId & 0xFFFF);
  const SoundEntry* e = s_find(soundId);
  if (!e)
    return 0;
  // One level of alias: an alias naming an alias is taken as that entry, never followed on.
  if (e->word[0] == SOUND_ALIAS)
  {
    e = s_find(e->word[4]);
    if (!e)
      return 0;
  }
  if (e->word[0] == SOUND_MULTIPART)
  {
    *loops = 0;
    *seconds = sndGetPartsLength(&e->word[4]);
  }
  else
  {
    *seconds = Seconds(e);
    *loops = (e->word[1] & SOUND_LOOPS) != 0;
  }
  return 1;
}
