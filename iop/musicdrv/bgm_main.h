// bgm_main.h -- the music and archive driver's module start and RPC service 0x12345.
//
// bgmStart is the module's entry (musicdrv_module.cpp); in-process tests call it directly.
// bgmDispatch serves one request and is what the RPC thread calls for every packet.
#pragma once

#include <cstdint>

namespace musicdrv
{
constexpr int BGM_RPC_PRIORITY = 42;

// Prints the version, starts the RPC thread; RESIDENT_END, or NO_RESIDENT_END when the
// thread cannot be made.
int bgmStart(int argc, char** argv);

// Serves command `function` with `size` bytes of packet data; returns the reply word's
// address (the word is left as the previous command left it by commands without a reply).
void* bgmDispatch(int function, const void* data, int size);

// The reply word the last command left.
uint32_t bgmLastReply();
} // namespace musicdrv
