// vu1_fuzz_rig.h -- the machine the microprogram fuzz targets run each input on: a GS and VIF1
// with the program registered and uploaded through its own chain, put back before every input;
// and the inputs' memory form (VU1 data memory, a call's start, then VIF1 words). The target
// links with console_link_map, whose map names the program's object "vu1prog.cpp.o".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/ee/vif.h"
#include "console/hw/gs.h"
#include "tests/support/module_state.h"

namespace vu1rig
{
// What a microprogram gives its rig: its image, the function that runs it, and the DMA chain
// that uploads it (a tag, then chainWords words).
struct Program
{
  const void* code;
  size_t codeBytes;
  console::ee::Microprogram run;
  const void* chain;
  size_t chainWords;
};

struct Rig
{
  console::hw::gs::Gs gs;
  console::ee::Vif1 vif{gs};
  // The microprogram's registers last from one call to the next, as a unit's do.
  module_state::Snapshot registers;
  Program program;

  explicit Rig(const Program& p) : program(p)
  {
    vif.RegisterMicroprogram(p.code, p.codeBytes, p.run, nullptr);
    registers.AddObjects(MODULE_STATE_MAP, {"vu1prog.cpp.o"});
  }
  // Each input starts from the same machine: the GS's registers and paths, VU1's data memory
  // and the microprogram's registers.
  void Upload()
  {
    registers.Restore();
    gs.Reset();
    vif.Reset();
    std::memset(vif.vu().Qword(0), 0, console::ee::VU1_MEM_QWORDS * 16);
    vif.vu().next_pc = 0;
    const auto* chain = static_cast<const uint32_t*>(program.chain);
    vif.FeedTag(chain + 2);
    vif.Feed(chain + 4, program.chainWords);
  }
  // The memory form of an input: its first memoryBytes into VU1 data memory from address 0,
  // then the call's start, then the rest as VIF1 words.
  void RunMemoryForm(const uint8_t* data, size_t size, size_t memoryBytes,
                     const uint32_t callStart[4])
  {
    const size_t mem = size < memoryBytes ? size : memoryBytes;
    std::memcpy(vif.vu().Qword(0), data, mem);
    vif.Feed(callStart, 4);
    std::vector<uint32_t> words((size - mem) / 4);
    if (words.empty())
      return;
    std::memcpy(words.data(), data + mem, words.size() * 4);
    vif.Feed(words.data(), words.size());
  }
};
} // namespace vu1rig
