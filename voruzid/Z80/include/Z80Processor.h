// Z80 interpreter: registers, execution with a cycle budget, interrupts, memory and ports.
#pragma once

#include <cstdint>

#include "voruzid/common/AddressSpace.h"

class Z80Processor
{
public:
  // Port callbacks installed by the machine. A write answers 1 when the value is also to be
  // latched; a read answers the value (0..255) or a negative number to let the latch answer.
  typedef int (*PortWriteFn)(uint8_t port, uint8_t value, uint16_t pc);
  typedef int (*PortReadFn)(uint8_t port, uint16_t pc);

  Z80Processor();
  Z80Processor(const Z80Processor&) = delete;
  Z80Processor& operator=(const Z80Processor&) = delete;

  // Makes this processor current and puts it at PC 0, interrupt mode 1, interrupts disabled,
  // IX 0xFFFF, not halted, with an empty budget. Other registers keep their values.
  void Reset();

  // Optionally takes an interrupt (mode 1: call to vector; mode 0: data is the next opcode;
  // force enables interrupts for the acceptance only), then runs until the budget, added to
  // what is left from the previous call, is negative.
  // A halted processor without a request would only run its HALT again, which drops the
  // budget: that is done here, without entering the interpreter (a machine calls Execute many
  // times a line). Memory banked in under the HALT since is run as it is.
  void Execute(int32_t cycles, bool interrupt, uint16_t vector, uint8_t data, bool force)
  {
    if (!interrupt && IsIdle())
    {
      m_spCurrentZ80 = this;
      m_nCycles += cycles;
      if (m_nCycles >= 0)
        m_nCycles = -1;
      m_F &= 0xD7; // as the unpacking and rebuilding of F would leave it
      return;
    }
    ExecuteInterpreted(cycles, interrupt, vector, data, force);
  }

  // Halted on a HALT still under PC with no opcode waiting: Execute without a request only
  // drops the budget, however it is divided.
  bool IsIdle() const
  {
    return m_bHalted && m_nPendingOpcode < 0 && m_AddressSpace.ReadByte(m_PC) == 0x76;
  }

  bool AreInterruptsEnabled() const { return (m_nInterruptEnable & 1) != 0; }

  // The alternate flags are kept in the same derived form as the main ones during a run;
  // these fold them into or out of an F' byte (used by state loaders and tests).
  uint8_t GetAlternateF() const;
  void SetAlternateF(uint8_t f);

  uint8_t m_nInterruptEnable; // bit 0 enables interrupts; EI sets bits 0 and 1, DI clears bit 0
  uint8_t m_A, m_F;           // F is current only between Execute calls
  uint8_t m_B, m_C, m_D, m_E;
  uint8_t m_AltA;
  uint8_t m_AltB, m_AltC, m_AltD, m_AltE;
  uint16_t m_HL, m_AltHL;
  uint16_t m_IX, m_IY;
  uint16_t m_SP, m_PC;
  uint8_t m_I;
  uint8_t m_R7; // bit 7 of R as loaded by LD R,A; the low bits follow the cycle counter

  // Alternate flag set, in the form the interpreter keeps flags in.
  uint8_t m_nAltSignSource;
  uint8_t m_nAltParitySource;
  uint8_t m_nAltHNMode; // bit 4 H, bit 1 N, bit 0: P/V is parity (1) or overflow (0)
  uint16_t m_nAltZeroSource;
  int32_t m_nAltCarrySource;
  int32_t m_nAltOverflowSource;

  uint8_t m_ParityTable[256]; // 4 (the P/V bit) for an even number of set bits

  int32_t m_nCycles;
  int32_t m_nInterruptMode;
  uint32_t m_nScratch;
  uint8_t m_nParitySource;
  int32_t m_bHalted;

  AddressSpace m_AddressSpace;
  uint8_t m_PortLatch[256];
  PortWriteFn m_pfnPortWrite;
  PortReadFn m_pfnPortRead;

  // Opcode supplied by a mode 0 interrupt and not fetched yet, or -1.
  int32_t m_nPendingOpcode;

  static Z80Processor* m_spCurrentZ80;

private:
  void ExecuteInterpreted(int32_t cycles, bool interrupt, uint16_t vector, uint8_t data,
                          bool force);
  int PortRead(uint8_t port, uint16_t pc);
  void PortWrite(uint8_t port, uint8_t value, uint16_t pc);
  void WriteByte(uint16_t address, uint8_t value);
  uint8_t ReadByte(uint16_t address) const { return m_AddressSpace.ReadByte(address); }
  void AcceptInterrupt(uint16_t vector, uint8_t data, bool force);
  bool IsFlatWindow() const;
  template <bool kFlat> bool Run();
};

// The processor that is executing or was reset last.
Z80Processor* GetCurrentZ80();
