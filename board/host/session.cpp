// session.cpp -- cab_board_start and cab_board_reset, and the reset by exec.
#include "board/host/session.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "board/host/board_settings.h"
#include "console/base/lifecycle.h"
#include "console/base/log.h"
#include "console/base/settings.h"

namespace board
{
void ExecReset(ResetKind /*kind*/, uint32_t /*error_epc*/)
{
  console::RunShutdownHooks();
  // Exec discards this process's memory, stdio buffers included, so unwritten output must go out
  // now, after the hooks have added theirs.
  std::fflush(nullptr);
  // The image's own arguments, as it was started.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<char*> argv;
  // The kernel separates the arguments with NUL bytes: "a\0-b\0" gives pointers at offsets 0 and
  // 2. They point into cmdline, which must stay alive and unchanged until execv.
  for (size_t at = 0; at < cmdline.size(); at += std::char_traits<char>::length(&cmdline[at]) + 1)
    argv.push_back(const_cast<char*>(&cmdline[at]));
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  // Reached only when execv fails, since a successful one never returns.
  console::Fatal("cannot start the image again: exec failed");
}
} // namespace board

void cab_board_start(int /*argc*/, char** /*argv*/)
{
  // The table goes in before the check, so that BOARD_* names are known when settings are judged.
  board::RegisterBoardSettings();
  console::RefuseBadSettings();
  board::MapRam();
  // The registers get their BRAM here, so this must come before anything that uses it through
  // them.
  board::Current().regs().AttachBram(board::MapBram());
}

void cab_board_reset()
{
  board::Board& b = board::Current();
  b.Reset(board::ResetKind::Requested, b.LastPc());
  console::StopProgram("board: the reset handler returned");
}

void cab_board_message(const char* text)
{
  std::fprintf(stderr, "board: retrace %llu: %s\n",
               static_cast<unsigned long long>(board::Current().Retraces()), text);
}

bool cab_fp_traps()
{
  return console::GetSetting("BOARD_FP_TRAPS") == "on";
}
