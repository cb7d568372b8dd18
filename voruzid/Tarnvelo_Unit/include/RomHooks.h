// RomHooks.h -- the board's watch on the program's subroutine calls: a JSR whose target or call
// site is in the table runs a native handler and continues where the entry says.
#pragma once

#include <cstdint>

constexpr int ROM_HOOKS = 16;

struct RomHook
{
  uint32_t address;         // type 1: the hooked call target; type 2: the call site
  uint32_t value;           // type 1: where the call continues instead
  int (*handler)(int type); // result ignored
  uint32_t type;            // 0 free (ends the table), 1 replace the target, 2 notify
};
extern RomHook g_romHooks[ROM_HOOKS];

// Where the JSR at callSite to target continues; at most one handler runs. The interpreter's
// JSR hook.
uint32_t BoardCheckRomHook(uint32_t callSite, uint32_t target);
// The sound records to their reset values and the hook table filled (entries 0-14).
void BoardResetHooks();
// 1 to the word at 0x900F04 and bit 7 of the graphics processor's host control word cleared.
void GspHostAcknowledge();
