// vif.h -- VIF1 and vector unit 1: the VIF code interpreter fed by the VIF1 DMA channel,
// VU1 data memory (1024 quadwords) with the TOP/TOPS double buffer, and microprograms.
//
// The console's microcode is not run: a program registers a C++ function for the image it
// uploads with MPG (matched by a hash of micro memory), and MSCAL/MSCALF/MSCNT call it. The
// function reads and writes VU1 data memory and sends GIF packets on PATH1 with XgKick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "console/hw/gs_regs.h"

namespace console::hw::gs
{
class Gs;
}

namespace console::ee
{
class Dmac;
class Vif1Pipe;
enum class PipeUse : uint8_t;

constexpr uint32_t VU1_MEM_QWORDS = 1024;
constexpr uint32_t VU1_MICRO_BYTES = 16384;

// VIF code commands (bits 24-30 of a code word; bit 31 asks for an interrupt).
enum VifCmd : uint32_t
{
  VIF_NOP = 0x00,
  VIF_STCYCL = 0x01,
  VIF_OFFSET = 0x02,
  VIF_BASE = 0x03,
  VIF_ITOP = 0x04,
  VIF_STMOD = 0x05,
  VIF_MSKPATH3 = 0x06,
  VIF_MARK = 0x07,
  VIF_FLUSHE = 0x10,
  VIF_FLUSH = 0x11,
  VIF_FLUSHA = 0x13,
  VIF_MSCAL = 0x14,
  VIF_MSCALF = 0x15,
  VIF_MSCNT = 0x17,
  VIF_STMASK = 0x20,
  VIF_STROW = 0x30,
  VIF_STCOL = 0x31,
  VIF_MPG = 0x4A,
  VIF_DIRECT = 0x50,
  VIF_DIRECTHL = 0x51,
  VIF_UNPACK = 0x60, // 0x60-0x7F: bit 4 mask, bits 2-3 vector count - 1, bits 0-1 element size
};

// A VIF code word: immediate, count, command.
#define EE_VIFCODE_FIELDS(FLD) FLD(IMM, 0, 16) FLD(NUM, 16, 8) FLD(CMD, 24, 7) FLD(I, 31, 1)
GS_REGISTER(VifCode, EE_VIFCODE_FIELDS);

// VIF1 register addresses (the ones programs touch).
enum VifRegAddr : uint32_t
{
  VIF1_STAT = 0x10003C00,
  VIF1_FBRST = 0x10003C10,
  VIF1_ERR = 0x10003C20,
  VIF1_MARK = 0x10003C30,
  VIF1_CYCLE = 0x10003C40,
  VIF1_MODE = 0x10003C50,
  VIF1_NUM = 0x10003C60,
  VIF1_MASK = 0x10003C70,
  VIF1_CODE = 0x10003C80,
  VIF1_ITOPS = 0x10003C90,
  VIF1_BASE = 0x10003CA0,
  VIF1_OFST = 0x10003CB0,
  VIF1_TOPS = 0x10003CC0,
  VIF1_ITOP = 0x10003CD0,
  VIF1_TOP = 0x10003CE0,
};
// FBRST: reset, force break, stop, cancel stall.
#define EE_FBRST_FIELDS(FLD) FLD(RST, 0, 1) FLD(FBK, 1, 1) FLD(STP, 2, 1) FLD(STC, 3, 1)
GS_REGISTER(FbrstReg, EE_FBRST_FIELDS);

// What a microprogram sees of VU1.
class Vu1
{
public:
  // Quadword `addr` of data memory (wraps at 1024) as four 32-bit words.
  uint32_t* Qword(uint32_t addr) { return m_mem + (addr & (VU1_MEM_QWORDS - 1)) * 4; }
  float* Floats(uint32_t addr) { return reinterpret_cast<float*>(Qword(addr)); }
  uint32_t Top() const { return m_top; }
  uint32_t Itop() const { return m_itop; }
  // Sends the GIF packet at data-memory address `addr` (quadwords) on PATH1.
  void XgKick(uint32_t addr);
  // Where the next MSCNT continues (a program's own notion of its next part).
  uint32_t next_pc = 0;

private:
  friend class Vif1;
  // Quadwords of the GIF packet at `addr` up to its end, at most a whole data memory.
  uint32_t PacketQwords(uint32_t addr);
  alignas(16) uint32_t m_mem[VU1_MEM_QWORDS * 4] = {};
  uint32_t m_top = 0, m_itop = 0;
  hw::gs::Gs* m_gs = nullptr;
  Vif1Pipe* m_pipe = nullptr;
};

// A microprogram: called at MSCAL/MSCALF with the start address (in 64-bit instruction units)
// and at MSCNT with vu.next_pc.
using Microprogram = void (*)(Vu1& vu, uint32_t pc, void* context);

class Vif1
{
public:
  explicit Vif1(hw::gs::Gs& gs);
  ~Vif1();
  Vif1(const Vif1&) = delete;
  Vif1& operator=(const Vif1&) = delete;

  // MSKPATH3 goes to the DMA controller.
  void SetDmac(Dmac* dmac) { m_dmac = dmac; }

  // Feeds 32-bit words of the VIF1 DMA stream; commands may span calls.
  void Feed(const uint32_t* words, size_t count);
  // Feeds the two VIF codes of a DMA tag (its upper half, quadword words 2 and 3).
  void FeedTag(const uint32_t* codes);
  // True between commands (not inside a command's data) and not stopped by an error.
  bool Idle() const { return m_stage == Stage::CODE && !m_stalled; }
  // The VIF1 and VU1 state to power-on, keeping VU1 memory and registered programs.
  void Reset();
  void WriteReg(uint32_t addr, uint32_t value);
  uint32_t ReadReg(uint32_t addr) const;

  // Registers fn for a microprogram image; returns the hash MSCAL matches it by.
  uint64_t RegisterMicroprogram(const void* image, size_t bytes, Microprogram fn, void* context);
  static uint64_t ImageHash(const void* image, size_t bytes);

  // While open (a VIF1 transfer), XGKICK packets and DIRECT data go to the GS on a thread of
  // its own, in order, so that it draws while VIF1 and the microprogram go on (vif_pipe.h). The
  // DMA controller opens it for each VIF1 transfer it runs untraced, and closes it, waiting for
  // the GS, at the transfer's end. Open is false where the host has one processor.
  bool OpenPipe();
  void ClosePipe();
  // Waits until the GS has taken what the pipe holds (before a message, so it follows the GS's).
  void DrainPipe();
  // When the pipe opens (tests compare ALWAYS with NEVER).
  void SetPipeUse(PipeUse use);

  Vu1& vu() { return m_vu; }
  uint32_t Tops() const { return m_tops; }
  uint32_t Top() const { return m_vu.m_top; }
  uint64_t Errors() const { return m_errors; }

private:
  enum class Stage
  {
    CODE,
    STMASK,
    STROW,
    STCOL,
    MPG,
    DIRECT,
    UNPACK,
    ALIGN, // padding before DIRECT or MPG data
  };
  void Code(uint32_t word);
  void StartProgram(uint32_t pc, bool cont);
  void UnpackWord(uint32_t word);
  void UnpackVector(const uint8_t* bytes);
  uint32_t UnpackAddr() const;
  void GifOut(const void* data, size_t qwc);

  hw::gs::Gs& m_gs;
  std::unique_ptr<Vif1Pipe> m_pipe;
  Dmac* m_dmac = nullptr;
  Vu1 m_vu;
  alignas(16) uint8_t m_micro[VU1_MICRO_BYTES] = {};
  uint32_t m_code_end = 0; // bytes of micro memory written since reset
  uint64_t m_hash = 0;     // ImageHash of the image, while m_hash_valid
  bool m_hash_valid = false;
  std::map<uint64_t, std::pair<Microprogram, void*>> m_programs;
  std::set<uint64_t> m_unknown_reported;

  Stage m_stage = Stage::CODE, m_after_align = Stage::CODE;
  uint64_t m_words_seen = 0; // stream position, for quadword alignment
  uint32_t m_left = 0;       // words still to take in the current stage
  uint32_t m_index = 0;      // words taken in the current stage
  VifCode m_code;
  uint32_t m_qbuf[4] = {};
  bool m_stalled = false;
  uint64_t m_errors = 0;

  // Registers.
  uint32_t m_cl = 0, m_wl = 0, m_mode = 0, m_mask = 0, m_mark = 0;
  uint32_t m_row[4] = {}, m_col[4] = {};
  uint32_t m_base = 0, m_ofst = 0, m_tops = 0, m_itops = 0;
  bool m_dbf = false;
  uint32_t m_mpg_addr = 0;

  // UNPACK in progress.
  struct Unpack
  {
    uint32_t vn = 0, vl = 0, addr = 0, num = 0, done = 0, cycle = 0;
    uint32_t vec_bytes = 0, data_vectors = 0, data_done = 0;
    bool usn = false, masked = false;
    uint8_t buf[16] = {};
    uint32_t buf_fill = 0;
  } m_up;
};
} // namespace console::ee
