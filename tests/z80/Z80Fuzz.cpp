// Fuzz target: random opcode streams and memory on a banked two-processor layout. Any crash,
// sanitizer report or store outside the emulated memory fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "voruzid/Kelvrin_Unit/include/BankManager.h"
#include "voruzid/common/AddressSpace.h"
#include "voruzid/common/MachineAssert.h"
#include "voruzid/Z80/include/Z80Processor.h"

namespace
{
Z80Processor* g_pMaster = nullptr;
Z80Processor* g_pSlave = nullptr;
BankManager* g_pMasterBanks = nullptr;
BankManager* g_pSlaveBanks = nullptr;

void Check(bool ok)
{
  if (!ok)
    std::abort();
}

// Write handlers see only 16-bit processor addresses.
int MasterDevice(uint32_t address, uint32_t value)
{
  Check(address <= 0xFFFF && value <= 0xFF);
  g_pMasterBanks->MasterBankSwitch(static_cast<int32_t>(value));
  return address & 1;
}

int SlaveDevice(uint32_t address, uint32_t value)
{
  Check(address <= 0xFFFF && value <= 0xFF);
  g_pSlaveBanks->SlaveBankSwitch(static_cast<int32_t>(value));
  return 0;
}

bool g_bFlatMaster = false;
bool g_bRemapped = false; // the flat master mapped a device block during the input

int MasterPortWrite(uint8_t port, uint8_t value, uint16_t)
{
  if (port == 0xF0 && !g_bFlatMaster)
    g_pMasterBanks->MasterBankSwitch(value);
  else if (port == 0xF0)
  {
    g_pMaster->m_AddressSpace.MapRegion(0xF000, 0xF3FF, &MasterDevice);
    g_bRemapped = true;
  }
  else if (port == 0xC9)
  {
    // The board's slave control: reset, or a short run with an interrupt.
    if (!(value & 1))
      g_pSlave->Reset();
    g_pSlave->Execute(15, (value & 4) == 0, (value & 2) ? 0x66 : 0x38, value, (value & 8) != 0);
  }
  return value & 1;
}

int MasterPortRead(uint8_t port, uint16_t pc)
{
  return static_cast<int>((port * 7u + pc) & 0x1FF) - 0x100;
}

void IgnoreReport(const char*, const char*, bool*, const char*, int) {}

void Fill(AddressSpace& space, uint32_t start, uint32_t end, const uint8_t* data, size_t size,
          size_t& at)
{
  for (uint32_t a = start; a <= end && at < size; ++a)
    *space.GetPointer(a) = data[at++];
}
// An address space as built: each input starts from a copy of it (the page table and write
// handlers as mapped, every block 0xFF again) instead of building it anew, which cost most of an
// input's time in fresh pages from the allocator.
struct Layout
{
  std::vector<uint8_t*> table;
  std::vector<AddressSpace::WriteHandler> handlers;
  std::vector<std::pair<uint8_t*, size_t>> blocks;
  bool built = false;
};

void Map(AddressSpace& space, Layout& layout, uint32_t start, uint32_t end,
         AddressSpace::WriteHandler handler)
{
  uint8_t* block = space.MapRegion(start, end, handler);
  layout.blocks.emplace_back(block, size_t{space.PageIndex(end) - space.PageIndex(start) + 1} *
                                        space.PageSize());
}

void Keep(const AddressSpace& space, Layout& layout)
{
  layout.table.assign(space.PageTable(), space.PageTable() + space.PageCount());
  layout.handlers.assign(space.WriteHandlers(), space.WriteHandlers() + space.PageCount());
  layout.built = true;
}

void Restore(AddressSpace& space, const Layout& layout)
{
  std::copy(layout.table.begin(), layout.table.end(), space.PageTable());
  std::copy(layout.handlers.begin(), layout.handlers.end(), space.WriteHandlers());
  for (const auto& [block, bytes] : layout.blocks)
    std::memset(block, 0xFF, bytes);
}

// Mode bit 6 gives the master one plain 64 KB of RAM (the interpreter's flat path), with device
// pages mapped over it by port writes; otherwise it gets the banked board layout.
void BuildMaster(AddressSpace& ms, Layout& layout, bool flat)
{
  layout = {};
  ms.Create(0x43FFF, 0x400);
  if (flat)
    Map(ms, layout, 0x0000, 0xFFFF, &AddressSpace::StoreHandler);
  else
  {
    Map(ms, layout, 0x0000, 0x1FFF, &AddressSpace::ReadOnlyHandler);
    Map(ms, layout, 0x2000, 0x9FFF, &AddressSpace::ReadOnlyHandler);
    Map(ms, layout, 0xA000, 0xDFFF, &AddressSpace::StoreHandler);
    Map(ms, layout, 0xE000, 0xEFFF, &AddressSpace::StoreHandler);
    Map(ms, layout, 0xF000, 0xF3FF, &MasterDevice);
  }
  Map(ms, layout, 0x10000, 0x3FFFF, &AddressSpace::ReadOnlyHandler);
  Map(ms, layout, 0x40000, 0x43FFF, &AddressSpace::StoreHandler);
  Keep(ms, layout);
}

void BuildSlave(AddressSpace& ss, Layout& layout)
{
  layout = {};
  ss.Create(0x7FFFF, 0x400);
  Map(ss, layout, 0x0000, 0x1FFF, &AddressSpace::ReadOnlyHandler);
  Map(ss, layout, 0x4000, 0xBFFF, &AddressSpace::ReadOnlyHandler);
  Map(ss, layout, 0xC000, 0xC3FF, &SlaveDevice);
  Map(ss, layout, 0xE000, 0xEFFF, &AddressSpace::StoreHandler);
  Map(ss, layout, 0x10000, 0x7FFFF, &AddressSpace::ReadOnlyHandler);
  Keep(ss, layout);
}

// A program that runs on both processors from address 0 (inputs: mode, calls, interrupt data,
// interrupt plan, then memory): stack, bank switches by port and by device write, stores into
// the store handler's window, the slave control port, calls, interrupts and their returns.
std::vector<uint8_t> Program(uint8_t mode)
{
  std::vector<uint8_t> v = {mode, 3, 0xFF, 0x05};
  const uint8_t code[] = {
      0x31, 0xF0, 0xEF,       // 00 LD SP,EFF0
      0x3E, 0x03,             // 03 LD A,3
      0xD3, 0xF0,             // 05 OUT (F0),A
      0x21, 0x00, 0xA0, 0x77, // 07 LD HL,A000; LD (HL),A
      0x21, 0x00, 0xE1, 0x77, // 0B LD HL,E100; LD (HL),A
      0x3C,                   // 0F INC A
      0x32, 0x00, 0xF0,       // 10 LD (F000),A
      0x32, 0x00, 0xC0,       // 13 LD (C000),A
      0xDB, 0x12,             // 16 IN A,(12)
      0x3E, 0x05, 0xD3, 0xC9, // 18 LD A,5; OUT (C9),A
      0xFB,                   // 1C EI
      0xCD, 0x30, 0x00,       // 1D CALL 0030
      0x10, 0xE1,             // 20 DJNZ 0003
      0xC3, 0x03, 0x00,       // 22 JP 0003
  };
  std::vector<uint8_t> memory(0x70, 0);
  std::memcpy(memory.data(), code, sizeof code);
  const uint8_t call[] = {0xF5, 0xED, 0x5B, 0x00,
                          0x10, 0xF1, 0xC9}; // PUSH AF; LD DE,(1000); POP AF; RET
  std::memcpy(memory.data() + 0x30, call, sizeof call);
  const uint8_t irq[] = {0xFB, 0xED, 0x4D}; // EI; RETI
  std::memcpy(memory.data() + 0x38, irq, sizeof irq);
  const uint8_t nmi[] = {0xED, 0x45}; // RETN
  std::memcpy(memory.data() + 0x66, nmi, sizeof nmi);
  v.insert(v.end(), memory.begin(), memory.end());
  return v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        fuzz_seeds::Write("banked_im1", Program(1 | 1 << 2)); // interrupt mode 1, enabled
        fuzz_seeds::Write("flat_im2_nmi",
                          Program(2 | 1 << 2 | 0x40 | 0x80)); // flat master, mode 2, NMIs
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 4)
    return 0;
  SetMachineAssertHandler(&IgnoreReport);
  BankManager::s_bForceMasterSwitch = true;
  BankManager::s_bForceSlaveSwitch = true;

  const bool flatMaster = (data[0] & 0x40) != 0;
  static Z80Processor flatMasterCpu, bankedMasterCpu, slave;
  static Layout masterLayouts[2], slaveLayout;
  Z80Processor& master = flatMaster ? flatMasterCpu : bankedMasterCpu;
  BankManager masterBanks, slaveBanks;
  g_pMaster = &master;
  g_pSlave = &slave;
  g_pMasterBanks = &masterBanks;
  g_pSlaveBanks = &slaveBanks;
  g_bFlatMaster = flatMaster;

  AddressSpace& ms = master.m_AddressSpace;
  Layout& ml = masterLayouts[flatMaster];
  // A device block the flat master mapped in the last input is not in the copy: build again.
  if (!ml.built || (flatMaster && g_bRemapped))
    BuildMaster(ms, ml, flatMaster);
  else
    Restore(ms, ml);
  if (flatMaster)
    g_bRemapped = false;
  AddressSpace& ss = slave.m_AddressSpace;
  if (!slaveLayout.built)
    BuildSlave(ss, slaveLayout);
  else
    Restore(ss, slaveLayout);

  // Header: interrupt mode and enable, how many calls, the interrupt data byte.
  const uint8_t mode = data[0];
  // At most four slices of 2,000 cycles a processor: long enough for the programs an input
  // makes to loop and bank-switch, short enough to run a thousand inputs a second.
  const int calls = 1 + (data[1] & 3);
  const uint8_t irqData = data[2];
  const uint8_t irqPlan = data[3];
  size_t at = 4;
  Fill(ms, 0x0000, 0x1FFF, data, size, at);
  Fill(ms, 0x10000, 0x1FFFF, data, size, at);
  at = 4;
  Fill(ss, 0x0000, 0x1FFF, data, size, at);
  Fill(ss, 0x10000, 0x1FFFF, data, size, at);

  masterBanks.Create(&ms, 0x44000, true);
  if (!flatMaster)
    masterBanks.RotateBankSets();
  slaveBanks.Create(&ss, 0x80000, false);
  slaveBanks.RotateBankSets();
  slaveBanks.RotateBankSets();

  master.m_pfnPortWrite = &MasterPortWrite;
  master.m_pfnPortRead = &MasterPortRead;
  master.Reset();
  slave.Reset();
  master.m_nInterruptMode = mode % 3;
  master.m_nInterruptEnable = (mode >> 2) & 3;
  master.m_I = static_cast<uint8_t>(mode);

  for (int i = 0; i < calls; ++i)
  {
    const bool irq = (irqPlan >> i) & 1;
    master.Execute(2000, irq, (irqPlan & 0x80) ? 0x66 : 0x38, irqData, (mode & 0x80) != 0);
    slave.Execute(2000, irq, 0x38, irqData, false);
    Check(master.m_nCycles < 0 && slave.m_nCycles < 0);
  }

  // Unmapped pages share one blank page; nothing may ever have been stored into it. Compared as
  // whole pages: a loop here pays a comparison hook on every byte.
  static const std::vector<uint8_t> blank(ms.PageSize(), 0xFF);
  Check(ms.PageSize() == blank.size() && ss.PageSize() == blank.size() &&
        std::memcmp(ms.BlankPage(), blank.data(), blank.size()) == 0 &&
        std::memcmp(ss.BlankPage(), blank.data(), blank.size()) == 0);

  masterBanks.GetBanker().Release();
  slaveBanks.GetBanker().Release();
  SetMachineAssertHandler(nullptr);
  return 0;
}
