// sound_rpc_iop.h -- the sound command group (0x0003xxxx, 0x8003xxxx): SPU2 set-up, voice
// commands, bank loads, master mute, the effect settings, and the commit that writes a
// request's key-on and key-off changes and reads the end flags.
#pragma once

#include <cstdint>

#include "iop/portserver/rpc_iop.h"

// SPU2 set-up at the init command; effectCore carries the effect (1).
void sndIopInitSpu(int effectCore);

// Executes one sound command; false when its word is unknown in this build.
bool sndRpcRecvCommand(IopCommandRecord* rec);

// Key changes for the next commit.
void sndIopMarkKeyOn(int core, int voice);
void sndIopMarkKeyOff(int core, int voice);
void sndIopMarkKeyOnMask(int core, uint32_t mask);
void sndIopMarkKeyOffMask(int core, uint32_t mask);
void sndIopEffectOn(int core, int voice);
void sndIopEffectOff(int core, int voice);

// Writes the key-on then the key-off masks of core 0 and core 1, reads the end flags, applies
// pending effect settings. After every RPC request and when the music starts or stops.
void sndIopCommit();

// Word n of the sound state: 0 and 1 are the end flags of cores 0 and 1.
uint32_t sndIopGetStatusWord(int n);

// Test support: sees every switch write of the commit (entry word, mask).
using SndSwitchHook = void (*)(uint16_t entry, uint32_t mask);
void sndIopSetSwitchHook(SndSwitchHook hook);
