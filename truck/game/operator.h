// operator.h -- the operator's settings (language, free play, pricing, volumes, per-track
// settings) kept as the typed record files "Oper1.nvr" and "Oper2.nvr"; its init starts the
// save data.
#pragma once

#include <cstddef>
#include <cstdint>

// The pricing record inside the settings: a custom scheme's words or a database scheme.
struct OperatorPricing
{
  uint8_t bCustom; // a char field in a 4-byte slot
  uint8_t pad[3];
  int32_t aCustom[19]; // the custom scheme's settings
  int32_t nRegion;
  int32_t nCountry;
  int32_t nScheme;
};
static_assert(sizeof(OperatorPricing) == 92);

struct OperatorTrack
{
  int32_t aWords[3]; // 0 a percentage read by the car AI, 2 the extended-time base
};
static_assert(sizeof(OperatorTrack) == 12);

constexpr int OPERATOR_TRACKS = 19;

struct OperatorSettings
{
  int32_t nStamp;
  int32_t nLanguage;
  int32_t nFreePlay;
  OperatorPricing stPricing;
  int32_t nSetting68;
  int32_t aSetting6C[3];
  int32_t aSetting78[3];
  int32_t aSetting84[3];
  int32_t nGameVolume;
  int32_t nAttractVolume;
  int32_t nSetting98;
  int32_t bSetting9C;
  int32_t nSettingA0;
  int32_t bFreeGameAward;
  int32_t nFreeGameAwardValue;
  int32_t bMetricUnits;
  int32_t nCatchUp;
  int32_t nRaceSettingB4;
  int32_t nRaceSettingB8;
  int32_t bFrontEndSetting;
  int32_t bSettingC0;
  OperatorTrack aTracks[OPERATOR_TRACKS];
  int32_t aSpare[8];
};
static_assert(sizeof(OperatorSettings) == 456);
static_assert(offsetof(OperatorSettings, nSetting68) == 0x68);
static_assert(offsetof(OperatorSettings, bSettingC0) == 0xC0);

constexpr int32_t OPERATOR_STAMP = 3;
// nFreePlay holding this word turns free play on.
constexpr int32_t OPERATOR_FREE_PLAY = 0x46524545; // "FREE"

extern OperatorSettings Operator_stSettings;

int operator_ModuleInit();
// The types "OTrk", "Pric" and "Oper" (the init's first step).
void operator_RegisterTypes();
// The init's last steps: read the settings, a language of 5 or more becomes 0, apply it, the
// attract volume.
void operator_Load();
int operator_Read();
int operator_Write();
void operator_SetDefaults();
int operator_SetLanguage(int language);
void operator_SetVolumeMode(int mode);
int operator_GetVolume();
// The controls' feedback percentage (nSetting68).
int operator_FeedbackSetting();
