// fog.h -- the fog state last handed to the drawing layer (on/off, colour, 64-entry table), the
// blend of two sectors' records, and fog calls issued only on change.
#pragma once

#include <cstdint>

struct FogSettings
{
  float red, green, blue; // 0..1
  uint8_t table[64];      // density per depth step, in the drawing layer's table order
};
static_assert(sizeof(FogSettings) == 76);

int fog_Init();
uint32_t fog_IsEnabled();
// Sets the flag (mode 2 on a change to on, mode 0 on a change to off); returns the previous one.
uint32_t fog_Enable(uint32_t on);
// Applies a at t = 0, b at t = 1, a when the two are equal, else their blend.
void fog_Blend(const FogSettings* a, const FogSettings* b, int force, float t);
// Hands the record over: everything when forced, else only a changed colour and table.
void fog_Apply(const FogSettings* record, int force);
void fog_ClearSettings(FogSettings* record);
int fog_LoadStoredWord();

// The colour and table last handed over (tests).
const FogSettings& fog_Current();
// The module word fog_LoadStoredWord copies (kept by the operator record).
extern uint32_t fog_StoredWord;
