// target_main_qemu.cpp -- the cases on the board's processor under a user-mode emulator: the
// program's own start-up, and write and exit through the system's calls, with nothing of a C
// library but the image's own.
#include "tests/arcade/target/qemu_sys.h"
#include "tests/arcade/target/target_cases.h"

extern "C" int cab_target_main();

int cab_target_main()
{
  const int failed = RunTargetCases(QemuWrite);
  QemuExit(failed ? 1 : 0);
}
