// operator.cpp -- the operator's settings: their record types, defaults and file pair.
#include "truck/game/operator.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "truck/game/nvram2.h"
#include "truck/game/saveimage.h"

// Keeps one set of operator settings in memory and the same record in two files, so either file
// can supply it. The init registers the record layouts before it loads, because reads and writes
// find the layout by the type name "Oper". A load starts from the defaults, tries the files in
// turn and, when neither reads, writes the defaults to both. The language and volume setters
// change memory only; operator_Write is what stores the settings.
OperatorSettings Operator_stSettings;

namespace
{
bool s_loaded = false;
int s_volume = 0;
const char* const FILES[2] = {"Oper1.nvr", "Oper2.nvr"};

OperatorSettings Defaults()
{
  // The empty braces zero whatever is not set below, so the language starts at 0 and free play is
  // off, since 0 is not OPERATOR_FREE_PLAY.
  OperatorSettings d{};
  d.nStamp = OPERATOR_STAMP;
  d.stPricing.nScheme = 2; // "USA 3"
  d.nSetting68 = 60;
  d.aSetting6C[0] = 25;
  d.aSetting6C[1] = d.aSetting6C[2] = 100;
  d.aSetting78[0] = 128;
  d.aSetting78[1] = d.aSetting78[2] = 100;
  d.aSetting84[0] = 230;
  d.aSetting84[1] = d.aSetting84[2] = 175;
  d.nGameVolume = 60;
  d.nAttractVolume = 50;
  d.nSetting98 = 20;
  d.bFreeGameAward = 1;
  d.bMetricUnits = 1;
  d.nCatchUp = 10;
  d.bFrontEndSetting = 1;
  for (OperatorTrack& track : d.aTracks)
    track.aWords[0] = 20;
  return d;
}

} // namespace

void operator_RegisterTypes()
{
  // The example structures are static because the type database keeps a pointer to each and works
  // out field offsets from it. The field calls name no type, so they must follow the
  // nvram2_AddType they belong to.
  static OperatorTrack t;
  nvram2_AddType("OTrk", 1, sizeof t, &t);
  for (int32_t& word : t.aWords)
    nvram2_AddIntField(&word, 1);

  static OperatorPricing p;
  nvram2_AddType("Pric", 1, sizeof p, &p);
  nvram2_AddCharField(&p.bCustom, 1);
  for (int32_t& word : p.aCustom)
    nvram2_AddIntField(&word, 1);
  nvram2_AddIntField(&p.nRegion, 1);
  nvram2_AddIntField(&p.nCountry, 1);
  nvram2_AddIntField(&p.nScheme, 1);

  static OperatorSettings o;
  nvram2_AddType("Oper", 3, sizeof o, &o);
  // The last argument is the type version in which a field first appears: the stamp and language
  // came with 3, bSettingC0 with 2 and the rest with 1. A new field needs a higher type version
  // and that number here.
  nvram2_AddIntField(&o.nStamp, 3);
  nvram2_AddIntField(&o.nLanguage, 3);
  nvram2_AddIntField(&o.nFreePlay, 1);
  nvram2_AddTypeField(&o.stPricing, 1, "Pric");
  nvram2_AddIntField(&o.nSetting68, 1);
  for (int32_t* words : {o.aSetting6C, o.aSetting78, o.aSetting84})
    for (int i = 0; i < 3; ++i)
      nvram2_AddIntField(&words[i], 1);
  nvram2_AddIntField(&o.nGameVolume, 1);
  nvram2_AddIntField(&o.nAttractVolume, 1);
  nvram2_AddIntField(&o.nSetting98, 1);
  // Registered as a char although the slot is an int32_t, so the record describes one byte of it;
  // keep such flags to small values.
  nvram2_AddCharField(&o.bSetting9C, 1);
  nvram2_AddIntField(&o.nSettingA0, 1);
  nvram2_AddCharField(&o.bFreeGameAward, 1);
  nvram2_AddIntField(&o.nFreeGameAwardValue, 1);
  nvram2_AddCharField(&o.bMetricUnits, 1);
  nvram2_AddIntField(&o.nCatchUp, 1);
  nvram2_AddIntField(&o.nRaceSettingB4, 1);
  nvram2_AddIntField(&o.nRaceSettingB8, 1);
  nvram2_AddCharField(&o.bFrontEndSetting, 1);
  nvram2_AddCharField(&o.bSettingC0, 2);
  nvram2_AddTypeArrayField(o.aTracks, 1, "OTrk", OPERATOR_TRACKS);
  for (int32_t& word : o.aSpare)
    nvram2_AddIntField(&word, 1);
}

namespace
{
// One file: 1 when it read and its stamp holds (a wrong stamp is replaced and written back).
bool ReadOne(const char* file)
{
  if (!nvram2_ReadFile(file, "Oper", &Operator_stSettings))
    return false;
  if (Operator_stSettings.nStamp != OPERATOR_STAMP)
  {
    // The stamp is checked only after the read has filled the global, so the whole record is
    // reset, not just the stamp. The write refreshes both files, and the caller still sees
    // success.
    operator_SetDefaults();
    operator_Write();
  }
  return true;
}
} // namespace

void operator_SetDefaults()
{
  Operator_stSettings = Defaults();
}

int operator_Read()
{
  operator_SetDefaults();
  // Set before the first read because ReadOne may call operator_Write, which does nothing while
  // this is false.
  s_loaded = true;
  if (ReadOne(FILES[0]))
    return 1;
  std::printf("** operator.c: Something went wrong.  Trying second file...\n");
  // Starts afresh so that nothing left by the failed first read mixes with the second file.
  operator_SetDefaults();
  if (ReadOne(FILES[1]))
    return 1;
  std::printf("** operator.c: Something is very wrong.  Using default values...\n");
  operator_SetDefaults();
  operator_Write();
  return 0;
}

int operator_Write()
{
  if (!s_loaded)
    return 0;
  // A failed file is reported and the loop goes on to the other, so a result of 1 means the writes
  // were tried, not that both succeeded.
  for (const char* file : FILES)
    if (!nvram2_WriteFile(file, "Oper", &Operator_stSettings))
      std::printf("** operator.c: Error writing '%s'!\n", file);
  return 1;
}

int operator_SetLanguage(int language)
{
  const int previous = Operator_stSettings.nLanguage;
  // Languages run from 0 to 4. A value outside that range changes nothing and still returns the
  // current language, so the result does not show a refusal.
  if (language >= 5 || language < 0)
    return previous;
  Operator_stSettings.nLanguage = language;
  return previous;
}

void operator_SetVolumeMode(int mode)
{
  // Copies the volume, so a later change to the settings is not heard until this is called again.
  // With the defaults, mode 1 gives 60, mode 0 gives 50 and other modes give 0.
  s_volume = mode == 1   ? Operator_stSettings.nGameVolume
             : mode == 0 ? Operator_stSettings.nAttractVolume
                         : 0;
}

int operator_GetVolume()
{
  return s_volume;
}

int operator_FeedbackSetting()
{
  return Operator_stSettings.nSetting68;
}

int operator_ModuleInit()
{
  s_loaded = false;
  operator_RegisterTypes();
  saveimage_Start();
  const GameOptionInfo& own = g_stGameOptionInfo[SAVEIMAGE_OPTION_RECORD];
  std::printf("g_stGameOptionInfo.vibration : %d\n", own.vibration);
  std::printf("g_stGameOptionInfo.pad_config : %d\n", own.pad_config);
  std::printf("g_stGameOptionInfo.autosave : %d\n", own.autosave);
  SaveImage_bValid = 1;
  operator_Load();
  return 1;
}

void operator_Load()
{
  operator_Read();
  // A stored language of 7, say, becomes 0 in memory; the files keep the old value until the next
  // write.
  if (Operator_stSettings.nLanguage >= 5 || Operator_stSettings.nLanguage < 0)
    Operator_stSettings.nLanguage = 0;
  operator_SetLanguage(Operator_stSettings.nLanguage);
  operator_SetVolumeMode(0);
}
