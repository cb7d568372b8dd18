// shadow.h -- the cars' blob shadows and the effect draw list: one black "SHADBLUR" quad under
// each car's corners, computed in a hidden label, copied into a prebuilt textured fan packet of
// the car (one a packet buffer) and queued on the draw list that every view draws.
//
// Main thread: fx_InstallShadow at race set-up, fx_ShadowUpdate as the racer's effect slot 11,
// fx_DrawModels per view and fx_ResetDrawList after the last view from the renderer.
#pragma once

#include <cstdint>

#include "car/core/obj.h"

struct EffectAttachment;

constexpr int SHADOW_CARS = 6, SHADOW_PACKETS = 3, FX_DRAW_LIST = 7;

// Laid out as one-mesh objects for rend_DrawModel: the shadow picture, the car's packet.
extern ObjectRecord g_shadowModels[SHADOW_CARS][SHADOW_PACKETS];
extern uint32_t g_shadowPackets[SHADOW_CARS][SHADOW_PACKETS];
extern uint8_t g_shadowColour[4]; // black; the alpha each update writes, at most 192
extern ObjectRecord* g_fxDrawList[FX_DRAW_LIST];
extern int32_t g_fxDrawCount;

void fx_InstallShadow(int racer);
void fx_ShadowUpdate(EffectAttachment* slot, int16_t mode);
// The shadow packets' pointers cleared, once a program run (before any race builds them).
void fx_ClearShadowPackets();
// The racer's three packets freed.
void fx_FreeShadowPackets(int racer);
void fx_DrawModels();
void fx_ResetDrawList();
