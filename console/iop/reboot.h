// reboot.h -- rebooting the I/O processor, as the main processor's SIF library asks for it.
#pragma once

#include <cstdint>

namespace console::iop
{
// Reboots with an update image: command is "rom0:UDNL " followed by the image's path (or
// empty for a plain reboot). A missing or empty image refuses the reboot (false) and leaves
// the I/O processor as it was. Otherwise every thread, semaphore, handler, service, open file
// and module goes, RAM is cleared, sysmem holds only the kernel and the image, and the
// callbacks of AddRebootHook run. From a main-processor or host thread.
bool RebootIop(const char* command);

// Reboots done since the process started.
uint64_t RebootCount();

// Runs fn(context) after every reboot (the main processor's libraries re-bind their services).
void AddRebootHook(void (*fn)(void* context), void* context);
} // namespace console::iop
