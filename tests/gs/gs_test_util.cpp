// gs_test_util.cpp -- helpers shared by the GS tests.
#include "tests/gs/gs_test_util.h"

#include <cstring>

namespace gstest
{
// Sends two GIF writes: the transfer registers first, then the pixels as one IMAGE packet. TRXDIR
// goes last because writing it starts the transfer with whatever the other three registers hold.
void Upload(gs::Gs& g, uint32_t dbp, uint32_t dbw, uint32_t psm, uint32_t x, uint32_t y, uint32_t w,
            uint32_t h, const void* data, size_t bytes)
{
  gs::BitbltbufReg b;
  b.set_DBP(dbp);
  b.set_DBW(dbw);
  b.set_DPSM(psm);
  gs::TrxposReg p;
  p.set_DSAX(x);
  p.set_DSAY(y);
  gs::TrxregReg r;
  r.set_RRW(w);
  r.set_RRH(h);
  AdPacket pk;
  pk.Ad(gs::GS_BITBLTBUF, b.hex)
      .Ad(gs::GS_TRXPOS, p.hex)
      .Ad(gs::GS_TRXREG, r.hex)
      .Ad(gs::GS_TRXDIR, 0);
  pk.Send(g);
  // Rounds up to whole quadwords, so 33 bytes become 3; the zero-filled buffer pads the tail and
  // has 16 bytes more for the tag.
  const size_t qwc = (bytes + 15) / 16;
  std::vector<uint8_t> buf(qwc * 16 + 16, 0);
  gs::GifTag tag;
  tag.lo.set_NLOOP(qwc);
  tag.lo.set_EOP(1);
  tag.lo.set_FLG(gs::GIF_IMAGE);
  std::memcpy(buf.data(), &tag, 16);
  std::memcpy(buf.data() + 16, data, bytes);
  g.GifWrite(gs::Path::PATH3, buf.data(), qwc + 1);
}

std::vector<uint8_t> Download(gs::Gs& g, uint32_t sbp, uint32_t sbw, uint32_t psm, uint32_t x,
                              uint32_t y, uint32_t w, uint32_t h)
{
  gs::BitbltbufReg b;
  b.set_SBP(sbp);
  b.set_SBW(sbw);
  b.set_SPSM(psm);
  gs::TrxposReg p;
  p.set_SSAX(x);
  p.set_SSAY(y);
  gs::TrxregReg r;
  r.set_RRW(w);
  r.set_RRH(h);
  AdPacket pk;
  pk.Ad(gs::GS_BITBLTBUF, b.hex)
      .Ad(gs::GS_TRXPOS, p.hex)
      .Ad(gs::GS_TRXREG, r.hex)
      .Ad(gs::GS_TRXDIR, 1);
  pk.Send(g);
  // These formats move fewer bits per pixel than the word they are stored in, so the transfer size
  // can't come from bpp alone.
  unsigned bits = gs::GetPsmInfo(psm).bpp;
  if (psm == gs::PSMCT24 || psm == gs::PSMZ24)
    bits = 24;
  else if (psm == gs::PSMT8H)
    bits = 8;
  else if (psm == gs::PSMT4HL || psm == gs::PSMT4HH)
    bits = 4;
  // A 33 x 17 4-bit rectangle gives 280 bytes, padded to 288, or 18 quadwords.
  const size_t bytes = (static_cast<size_t>(w) * h * bits / 8 + 15) / 16 * 16;
  std::vector<uint8_t> out(bytes);
  g.ReadTransfer(out.data(), bytes / 16);
  return out;
}

// The two zeros hold the tag's place until Send knows the count.
AdPacket::AdPacket() : q{0, 0} {}

AdPacket& AdPacket::Ad(uint8_t reg, uint64_t value)
{
  q.push_back(value);
  q.push_back(reg);
  return *this;
}

void AdPacket::Send(gs::Gs& g, gs::Path path)
{
  gs::GifTag tag;
  // The tag's own pair isn't counted: four writes make ten words, so NLOOP is 4.
  tag.lo.set_NLOOP(q.size() / 2 - 1);
  tag.lo.set_EOP(1);
  tag.lo.set_FLG(gs::GIF_PACKED);
  tag.lo.set_NREG(1);
  tag.regs = gs::GIF_REG_AD;
  q[0] = tag.lo.hex;
  q[1] = tag.regs;
  g.GifWrite(path, q.data(), q.size() / 2);
  // Drops the writes but keeps the tag's place, so the packet can be refilled; a caller wanting to
  // send it twice must copy it first.
  q.resize(2);
}

std::vector<std::pair<uint32_t, uint64_t>>
ChainAdWrites(const std::vector<std::pair<uint64_t, uint64_t>>& q)
{
  std::vector<std::pair<uint32_t, uint64_t>> out;
  size_t i = 0;
  while (i < q.size())
  {
    // Bits 28-30 are the DMA tag's ID; 1 is cnt, whose data follows the tag directly.
    const uint32_t id = (q[i].first >> 28) & 7;
    const uint32_t qwc = q[i].first & 0xFFFF;
    if (id != 1)
    {
      ++i; // a reference tag: its data lies elsewhere
      continue;
    }
    size_t j = i + 1;
    const size_t end = i + 1 + qwc;
    while (j < end && j < q.size())
    {
      const uint64_t tag = q[j].first;
      // An NREG field of 0 means 16 registers.
      const uint32_t nloop = tag & 0x7FFF, nreg = (tag >> 60) ? uint32_t(tag >> 60) : 16;
      const uint32_t flg = (tag >> 58) & 3;
      const bool ad = flg == 0 && nreg == 1 && (q[j].second & 0xF) == 0xE;
      ++j;
      if (ad)
        for (uint32_t k = 0; k < nloop && j < end; ++k, ++j)
          out.emplace_back(static_cast<uint32_t>(q[j].second & 0xFF), q[j].first);
      else if (flg == 0)
        j += size_t{nloop} * nreg;
      else
        j += nloop;
    }
    i = end;
  }
  return out;
}
} // namespace gstest
