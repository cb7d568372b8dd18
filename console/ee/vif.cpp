// vif.cpp -- the VIF1 code interpreter, UNPACK, the TOP/TOPS double buffer and microprograms.
#include "console/ee/vif.h"

#include <algorithm>
#include <cstring>

#include "console/base/log.h"
#include "console/ee/dma.h"
#include "console/ee/vif_pipe.h"
#include "console/hw/gs.h"

namespace console::ee
{
uint32_t Vu1::PacketQwords(uint32_t addr)
{
  // Tags until one with EOP, each followed by its data: NLOOP times NREG quadwords packed, half
  // as many (rounded up) as a register list, NLOOP as an image.
  uint32_t n = 0;
  while (n < VU1_MEM_QWORDS)
  {
    const uint32_t* q = Qword(addr + n);
    hw::gs::GifTag tag;
    std::memcpy(&tag.lo.hex, q, 8);
    n++;
    const uint32_t loops = tag.lo.NLOOP(), regs = tag.Nreg();
    const uint32_t flg = tag.lo.FLG();
    n += flg == hw::gs::GIF_PACKED    ? loops * regs
         : flg == hw::gs::GIF_REGLIST ? (loops * regs + 1) / 2
                                      : loops;
    if (tag.lo.EOP())
      break;
  }
  return std::min(n, VU1_MEM_QWORDS);
}

void Vu1::XgKick(uint32_t addr)
{
  if (m_pipe && m_pipe->IsOpen())
  {
    const uint32_t n = PacketQwords(addr), at = addr & (VU1_MEM_QWORDS - 1);
    const uint32_t first = std::min(n, VU1_MEM_QWORDS - at);
    m_pipe->Kick(Qword(at), first, Qword(0), n - first, addr);
    return;
  }
  // A packet runs until its EOP tag is done; a whole data memory without one is an error.
  for (uint32_t done = 0; done < VU1_MEM_QWORDS;)
  {
    // Runs up to the end of data memory, where the address wraps.
    const uint32_t at = (addr + done) & (VU1_MEM_QWORDS - 1);
    done += static_cast<uint32_t>(m_gs->GifKick(
        hw::gs::Path::PATH1, Qword(at), std::min(VU1_MEM_QWORDS - at, VU1_MEM_QWORDS - done)));
    if (m_gs->PathIdle(hw::gs::Path::PATH1))
      return;
  }
  Log("VU1: XGKICK at %u found no end of packet in data memory; PATH1 is reset", addr);
  m_gs->ResetPath(hw::gs::Path::PATH1);
}

Vif1::Vif1(hw::gs::Gs& gs) : m_gs(gs), m_pipe(std::make_unique<Vif1Pipe>(gs))
{
  m_vu.m_gs = &gs;
  m_vu.m_pipe = m_pipe.get();
}

Vif1::~Vif1() = default;

bool Vif1::OpenPipe()
{
  return m_gs.PathIdle(hw::gs::Path::PATH1) && m_pipe->Open();
}

void Vif1::ClosePipe()
{
  m_pipe->Close();
}

void Vif1::DrainPipe()
{
  if (m_pipe->IsOpen())
    m_pipe->Drain();
}

void Vif1::SetPipeUse(PipeUse use)
{
  m_pipe->SetUse(use);
}

void Vif1::GifOut(const void* data, size_t qwc)
{
  if (m_pipe->IsOpen())
    m_pipe->Write(hw::gs::Path::PATH2, data, qwc);
  else
    m_gs.GifWrite(hw::gs::Path::PATH2, data, qwc);
}

uint64_t Vif1::ImageHash(const void* image, size_t bytes)
{
  uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
  const uint8_t* p = static_cast<const uint8_t*>(image);
  for (size_t i = 0; i < bytes; i++)
    h = (h ^ p[i]) * 0x100000001b3ull;
  return h ^ bytes;
}

uint64_t Vif1::RegisterMicroprogram(const void* image, size_t bytes, Microprogram fn, void* context)
{
  const uint64_t h = ImageHash(image, std::min<size_t>(bytes, VU1_MICRO_BYTES));
  m_programs[h] = {fn, context};
  return h;
}

void Vif1::Reset()
{
  m_stage = Stage::CODE;
  m_left = m_index = 0;
  m_stalled = false;
  m_cl = m_wl = m_mode = m_mask = m_mark = 0;
  std::memset(m_row, 0, sizeof m_row);
  std::memset(m_col, 0, sizeof m_col);
  m_base = m_ofst = m_tops = m_itops = 0;
  m_dbf = false;
  m_vu.m_top = m_vu.m_itop = 0;
  m_up = Unpack{};
}

void Vif1::WriteReg(uint32_t addr, uint32_t value)
{
  if (addr == VIF1_FBRST)
  {
    const FbrstReg f{value};
    if (f.RST() || f.FBK() || f.STP())
    {
      // A forced break or reset drops the command in progress.
      m_stage = Stage::CODE;
      m_left = 0;
      m_stalled = false;
      if (f.RST())
        Reset();
    }
    if (f.STC())
      m_stalled = false;
    return;
  }
  if (addr == VIF1_MARK)
  {
    m_mark = value & 0xFFFF;
    return;
  }
  Log("VIF1: write to register 0x%08x ignored", addr);
}

uint32_t Vif1::ReadReg(uint32_t addr) const
{
  switch (addr)
  {
  case VIF1_STAT:
    // VPS: 0 idle, 1 waiting for data, 3 decoding; ER1 on a stopping error; FQC 0.
    return (m_stage == Stage::CODE ? 0u : 1u) | (m_stalled ? (1u << 13) : 0) |
           (m_dbf ? (1u << 7) : 0);
  case VIF1_MARK:
    return m_mark;
  case VIF1_CYCLE:
    return m_cl | (m_wl << 8);
  case VIF1_MODE:
    return m_mode;
  case VIF1_MASK:
    return m_mask;
  case VIF1_CODE:
    return static_cast<uint32_t>(m_code.hex);
  case VIF1_ITOPS:
    return m_itops;
  case VIF1_BASE:
    return m_base;
  case VIF1_OFST:
    return m_ofst;
  case VIF1_TOPS:
    return m_tops;
  case VIF1_ITOP:
    return m_vu.m_itop;
  case VIF1_TOP:
    return m_vu.m_top;
  default:
    return 0;
  }
}

void Vif1::FeedTag(const uint32_t* codes)
{
  m_words_seen = ((m_words_seen + 3) & ~uint64_t{3}) + 2;
  Feed(codes, 2);
}

void Vif1::Feed(const uint32_t* words, size_t count)
{
  for (size_t i = 0; i < count; i++, m_words_seen++)
  {
    if (m_stalled)
      return;
    const uint32_t w = words[i];
    switch (m_stage)
    {
    case Stage::CODE:
      Code(w);
      break;
    case Stage::ALIGN:
      if (w != 0)
      {
        DrainPipe();
        WarnOnce("VIF1: non-zero padding before quadword-aligned data");
      }
      if ((m_words_seen + 1) % (m_after_align == Stage::MPG ? 2 : 4) == 0)
        m_stage = m_after_align;
      break;
    case Stage::STMASK:
      m_mask = w;
      m_stage = Stage::CODE;
      break;
    case Stage::STROW:
    case Stage::STCOL:
      (m_stage == Stage::STROW ? m_row : m_col)[m_index++] = w;
      if (m_index == 4)
        m_stage = Stage::CODE;
      break;
    case Stage::MPG:
    {
      const uint32_t at = (m_mpg_addr * 8 + m_index * 4) % VU1_MICRO_BYTES;
      std::memcpy(m_micro + at, &w, 4);
      m_code_end = std::max(m_code_end, at + 4);
      m_hash_valid = false;
      m_index++;
      if (--m_left == 0)
        m_stage = Stage::CODE;
      break;
    }
    case Stage::DIRECT:
    {
      // Whole quadwords straight from the stream when they are there.
      if ((m_index & 3) == 0 && count - i >= 4 && m_left >= 4)
      {
        const size_t q = std::min<size_t>((count - i) / 4, m_left / 4);
        GifOut(words + i, q);
        i += q * 4 - 1;
        m_words_seen += q * 4 - 1;
        m_left -= static_cast<uint32_t>(q * 4);
      }
      else
      {
        m_qbuf[m_index & 3] = w;
        m_index++;
        m_left--;
        if ((m_index & 3) == 0)
          GifOut(m_qbuf, 1);
      }
      if (m_left == 0)
        m_stage = Stage::CODE;
      break;
    }
    case Stage::UNPACK:
    {
      // V4-32 without a mask, whole vectors straight from the stream (what mesh packets send).
      Unpack& u = m_up;
      const size_t n =
          u.vn == 3 && u.vl == 0 && !u.masked && u.buf_fill == 0 &&
                  (m_wl ? m_wl : 1) <= (m_cl ? m_cl : 1)
              ? std::min<size_t>({(count - i) / 4, m_left / 4, u.data_vectors - u.data_done})
              : 0;
      if (n == 0)
      {
        UnpackWord(w);
        break;
      }
      size_t k = 0;
      if (m_mode == 0 && (m_wl ? m_wl : 1) == (m_cl ? m_cl : 1))
      {
        // Every vector lands after the last: runs up to where data memory wraps.
        while (k < n)
        {
          const uint32_t at = (u.addr + u.done) & (VU1_MEM_QWORDS - 1);
          const uint32_t run = static_cast<uint32_t>(std::min<size_t>(n - k, VU1_MEM_QWORDS - at));
          std::memcpy(m_vu.Qword(at), words + i + k * 4, size_t{run} * 16);
          k += run;
          u.done += run;
          u.data_done += run;
        }
      }
      for (; k < n; k++)
      {
        uint32_t* q = m_vu.Qword(UnpackAddr());
        const uint32_t* src = words + i + k * 4;
        if (m_mode == 0)
          std::memcpy(q, src, 16);
        else
          for (int e = 0; e < 4; e++)
          {
            if (m_mode == 2)
              m_row[e] += src[e];
            q[e] = m_mode == 2 ? m_row[e] : m_mode == 1 ? src[e] + m_row[e] : src[e];
          }
        u.done++;
        u.data_done++;
      }
      i += n * 4 - 1;
      m_words_seen += n * 4 - 1;
      m_left -= static_cast<uint32_t>(n * 4);
      if (m_left == 0)
      {
        while (u.done < u.num)
          UnpackVector(nullptr);
        m_stage = Stage::CODE;
      }
      break;
    }
    }
  }
}

void Vif1::StartProgram(uint32_t pc, bool cont)
{
  m_vu.m_top = m_tops;
  m_vu.m_itop = m_itops;
  m_dbf = !m_dbf;
  m_tops = m_base + (m_dbf ? m_ofst : 0);
  // The image is hashed again only after an MPG changed it (a mesh pass starts thousands).
  if (!m_hash_valid)
  {
    m_hash = ImageHash(m_micro, m_code_end);
    m_hash_valid = true;
  }
  const uint64_t h = m_hash;
  auto it = m_programs.find(h);
  if (it == m_programs.end())
  {
    DrainPipe();
    if (m_unknown_reported.insert(h).second)
      Log("VIF1: no microprogram is registered for the uploaded image (%u bytes, hash "
          "0x%016llx); MSCAL/MSCNT do nothing",
          m_code_end, static_cast<unsigned long long>(h));
    return;
  }
  if (!cont)
    m_vu.next_pc = pc;
  it->second.first(m_vu, cont ? m_vu.next_pc : pc, it->second.second);
}

void Vif1::Code(uint32_t word)
{
  m_code.hex = word;
  const uint32_t cmd = m_code.CMD(), num = m_code.NUM(), imm = m_code.IMM();
  if ((cmd & 0x60) == 0x60)
  {
    Unpack& u = m_up;
    u = Unpack{};
    u.vn = (cmd >> 2) & 3;
    u.vl = cmd & 3;
    u.masked = (cmd >> 4) & 1;
    u.usn = (imm >> 14) & 1;
    u.addr = (imm & 0x3FF) + (((imm >> 15) & 1) ? m_tops : 0);
    u.num = num ? num : 256;
    if (u.vl == 3 && u.vn != 3)
    {
      DrainPipe();
      Log("VIF1: UNPACK format 0x%02x is not defined; the transfer stops here", cmd);
      m_stalled = true;
      m_errors++;
      return;
    }
    u.vec_bytes = u.vl == 3 ? 2 : ((32u >> u.vl) / 8) * (u.vn + 1);
    const uint32_t cl = m_cl ? m_cl : 1, wl = m_wl ? m_wl : 1;
    u.data_vectors = wl <= cl ? u.num : (u.num / wl) * cl + std::min(u.num % wl, cl);
    m_left = (u.data_vectors * u.vec_bytes + 3) / 4; // words of data, padded to a word
    m_index = 0;
    if (m_left == 0)
      return;
    m_stage = Stage::UNPACK;
    return;
  }
  switch (cmd)
  {
  case VIF_NOP:
  case VIF_FLUSHE: // everything runs to completion at once: nothing to wait for
  case VIF_FLUSH:
  case VIF_FLUSHA:
    break;
  case VIF_STCYCL:
    m_cl = imm & 0xFF;
    m_wl = imm >> 8;
    break;
  case VIF_OFFSET:
    m_ofst = imm & 0x3FF;
    m_dbf = false;
    m_tops = m_base;
    break;
  case VIF_BASE:
    m_base = imm & 0x3FF;
    break;
  case VIF_ITOP:
    m_itops = imm & 0x3FF;
    break;
  case VIF_STMOD:
    m_mode = imm & 3;
    break;
  case VIF_MSKPATH3:
    DrainPipe(); // unmasking sends the held PATH3 data
    if (m_dmac)
      m_dmac->SetPath3Masked((imm >> 15) & 1);
    break;
  case VIF_MARK:
    m_mark = imm;
    break;
  case VIF_MSCAL:
  case VIF_MSCALF:
    StartProgram(imm, false);
    break;
  case VIF_MSCNT:
    StartProgram(0, true);
    break;
  case VIF_STMASK:
    m_stage = Stage::STMASK;
    break;
  case VIF_STROW:
  case VIF_STCOL:
    m_stage = cmd == VIF_STROW ? Stage::STROW : Stage::STCOL;
    m_index = 0;
    break;
  case VIF_MPG:
    m_mpg_addr = imm;
    m_left = (num ? num : 256) * 2;
    m_index = 0;
    m_stage = Stage::MPG;
    if ((m_words_seen + 1) % 2 != 0)
    {
      m_after_align = Stage::MPG;
      m_stage = Stage::ALIGN;
    }
    break;
  case VIF_DIRECT:
  case VIF_DIRECTHL:
    m_left = (imm ? imm : 65536) * 4;
    m_index = 0;
    m_stage = Stage::DIRECT;
    if ((m_words_seen + 1) % 4 != 0)
    {
      m_after_align = Stage::DIRECT;
      m_stage = Stage::ALIGN;
    }
    break;
  default:
    DrainPipe();
    Log("VIF1: unknown code 0x%08x; VIF1 stops until it is reset", word);
    m_stalled = true;
    m_errors++;
    break;
  }
}

uint32_t Vif1::UnpackAddr() const
{
  const Unpack& u = m_up;
  const uint32_t cl = m_cl ? m_cl : 1, wl = m_wl ? m_wl : 1;
  if (wl <= cl)
    return (u.addr + (u.done / wl) * cl + (u.done % wl)) & (VU1_MEM_QWORDS - 1);
  return (u.addr + u.done) & (VU1_MEM_QWORDS - 1);
}

void Vif1::UnpackWord(uint32_t word)
{
  Unpack& u = m_up;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&word);
  for (int i = 0; i < 4 && u.data_done < u.data_vectors; i++)
  {
    u.buf[u.buf_fill++] = b[i];
    if (u.buf_fill == u.vec_bytes)
    {
      UnpackVector(u.buf);
      u.buf_fill = 0;
      u.data_done++;
    }
  }
  if (--m_left == 0)
  {
    // Filling mode: vectors past the last data ones.
    while (u.done < u.num)
      UnpackVector(nullptr);
    m_stage = Stage::CODE;
  }
}

void Vif1::UnpackVector(const uint8_t* bytes)
{
  Unpack& u = m_up;
  const uint32_t cl = m_cl ? m_cl : 1, wl = m_wl ? m_wl : 1;
  // In filling mode, cycle positions past CL take no data.
  while (wl > cl && bytes && (u.done % wl) >= cl && u.done < u.num)
    UnpackVector(nullptr);
  if (u.done >= u.num)
    return;
  uint32_t elem[4] = {0, 0, 0, 0};
  bool have[4] = {false, false, false, false};
  if (bytes)
  {
    const uint32_t n = u.vn + 1;
    if (u.vl == 3)
    {
      uint16_t c;
      std::memcpy(&c, bytes, 2);
      elem[0] = (c & 0x1F) << 3;
      elem[1] = ((c >> 5) & 0x1F) << 3;
      elem[2] = ((c >> 10) & 0x1F) << 3;
      elem[3] = ((c >> 15) & 1) << 7;
      have[0] = have[1] = have[2] = have[3] = true;
    }
    else
    {
      for (uint32_t i = 0; i < n; i++)
      {
        uint32_t v;
        if (u.vl == 0)
          std::memcpy(&v, bytes + i * 4, 4);
        else if (u.vl == 1)
        {
          uint16_t h;
          std::memcpy(&h, bytes + i * 2, 2);
          v = u.usn ? h : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(h)));
        }
        else
          v = u.usn ? bytes[i]
                    : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
        elem[i] = v;
        have[i] = true;
      }
      if (u.vn == 0) // S: one value in all four fields
      {
        elem[1] = elem[2] = elem[3] = elem[0];
        have[1] = have[2] = have[3] = true;
      }
    }
  }
  uint32_t* q = m_vu.Qword(UnpackAddr());
  const uint32_t cycle_row = std::min<uint32_t>(u.done % wl, 3);
  for (int i = 0; i < 4; i++)
  {
    uint32_t mode = 0; // 0 data, 1 row, 2 column, 3 protected
    if (u.masked)
      mode = (m_mask >> (cycle_row * 8 + i * 2)) & 3;
    else if (!bytes)
      mode = 1;
    if (mode == 0 && !have[i])
      continue; // V2/V3 leave the missing fields alone
    switch (mode)
    {
    case 0:
    {
      uint32_t v = elem[i];
      if (m_mode == 1)
        v += m_row[i];
      else if (m_mode == 2)
      {
        m_row[i] += v;
        v = m_row[i];
      }
      q[i] = v;
      break;
    }
    case 1:
      q[i] = m_row[i];
      break;
    case 2:
      q[i] = m_col[cycle_row];
      break;
    default:
      break;
    }
  }
  u.done++;
}
} // namespace console::ee
