// sound_banks.h -- the car racer's nine sound banks served by the port tests' stand-in server:
// each bank's header where the game's image holds it, its samples under the server's folder.
#pragma once

#include <cstdio>

#include "tests/port/rpc/fake_server.h"
#include "tools/mkkeshdata/kesh_sounds.h"

namespace sound_banks
{
inline void Serve()
{
  for (int bank = 0; bank < 9; ++bank)
  {
    const mksndbank::Bank b = kesh_sounds::BuildBank(bank);
    fake_server::AddFile(kesh_sounds::BankPath(bank, "sh"), b.sh, true);
    // The stand-in server reads sample data under its own folder's name.
    char sb[32];
    std::snprintf(sb, sizeof(sb), "loader\\bnk_%02d_00.sb", bank);
    fake_server::AddFile(sb, b.sb, false);
  }
}
} // namespace sound_banks
