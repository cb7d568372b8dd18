// sys.h -- the engine's start-up and shut-down: the level heap on main's first block, the
// sample memory on its second, the world-file state, the generators and the 26 start-up
// entries in order (the first failure shuts the engine down again).
#pragma once

#include <cstdint>

constexpr uint32_t SYS_LEVEL_HEAP_BYTES = 11010048;
constexpr uint32_t SYS_SAMPLE_BYTES = 8912896;
constexpr int SYS_STARTUP_ENTRIES = 26;

struct SysStartupEntry
{
  const char* name;
  int (*init)();
};

// 1 on success, 0 on failure.
int sys_Init(void* heapBase, uint32_t heapSize, void* sampleBase, uint32_t sampleSize);
void sys_Shutdown();
bool sys_IsStarted();
// The start-up table, in the order it runs.
const SysStartupEntry* sys_StartupTable();
// The list module's entry: nothing to set up.
int list_EngineInit();
