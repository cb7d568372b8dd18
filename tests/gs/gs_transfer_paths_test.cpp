// gs_transfer_paths_test.cpp -- host-to-local uploads with the fast transfer paths on and off
// over the same graphics memory must leave every byte of it identical, local-to-host reads
// must return the same bytes either way, however the reads are split, and local copies move
// whole rectangles.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

#include "tests/gs/gs_test_util.h"

namespace
{
using namespace gstest;

unsigned Bits(uint32_t psm)
{
  switch (psm)
  {
  case gs::PSMCT24:
  case gs::PSMZ24:
    return 24;
  case gs::PSMT8H:
    return 8;
  case gs::PSMT4HL:
  case gs::PSMT4HH:
    return 4;
  default:
    return gs::GetPsmInfo(psm).bpp;
  }
}

struct Upload
{
  uint32_t psm, bp, bw, x, y, w, h;
};

// Sends the transfer's set-up, then its data in pieces of the given quadword counts (the last
// piece takes the rest), each piece a GIF write of its own.
void Send(gs::Gs& g, const Upload& u, const std::vector<uint8_t>& data,
          const std::vector<size_t>& pieces)
{
  gs::BitbltbufReg b;
  b.set_DBP(u.bp);
  b.set_DBW(u.bw);
  b.set_DPSM(u.psm);
  gs::TrxposReg p;
  p.set_DSAX(u.x);
  p.set_DSAY(u.y);
  gs::TrxregReg r;
  r.set_RRW(u.w);
  r.set_RRH(u.h);
  AdPacket pk;
  pk.Ad(gs::GS_BITBLTBUF, b.hex)
      .Ad(gs::GS_TRXPOS, p.hex)
      .Ad(gs::GS_TRXREG, r.hex)
      .Ad(gs::GS_TRXDIR, 0);
  pk.Send(g);
  const size_t qwc = data.size() / 16;
  std::vector<uint8_t> packet(16 + data.size());
  gs::GifTag tag;
  tag.lo.set_NLOOP(static_cast<uint32_t>(qwc));
  tag.lo.set_EOP(1);
  tag.lo.set_FLG(gs::GIF_IMAGE);
  std::memcpy(packet.data(), &tag, 16);
  std::memcpy(packet.data() + 16, data.data(), data.size());
  size_t at = 0;
  for (size_t i = 0; at < qwc + 1; i++)
  {
    const size_t n = i < pieces.size() ? std::min(pieces[i], qwc + 1 - at) : qwc + 1 - at;
    g.GifWrite(gs::Path::PATH3, packet.data() + at * 16, n);
    at += n;
  }
}

void ExpectSameMemory(const Upload& u, const std::vector<uint8_t>& image,
                      const std::vector<uint8_t>& data, const std::vector<size_t>& pieces,
                      const char* what)
{
  auto fast = std::make_unique<gs::Gs>();
  auto slow = std::make_unique<gs::Gs>();
  slow->SetFastTransfers(false);
  std::memcpy(fast->Memory().Bytes(), image.data(), image.size());
  std::memcpy(slow->Memory().Bytes(), image.data(), image.size());
  Send(*fast, u, data, pieces);
  Send(*slow, u, data, pieces);
  const uint8_t* a = fast->Memory().Bytes();
  const uint8_t* b = slow->Memory().Bytes();
  size_t differing = 0, first = 0, changed = 0;
  for (size_t i = 0; i < gs::LOCAL_MEMORY_SIZE; i++)
  {
    if (a[i] != b[i] && differing++ == 0)
      first = i;
    changed += b[i] != image[i];
  }
  EXPECT_EQ(differing, 0u) << what << " " << gs::PsmName(u.psm) << " bp " << u.bp << " bw " << u.bw
                           << " at (" << u.x << ", " << u.y << ") " << u.w << "x" << u.h
                           << ": first byte 0x" << std::hex << first;
  EXPECT_GT(changed, 0u) << what << " " << gs::PsmName(u.psm) << ": the upload wrote nothing";
}

const uint32_t FORMATS[] = {gs::PSMCT32, gs::PSMCT24, gs::PSMCT16, gs::PSMCT16S, gs::PSMT8,
                            gs::PSMT4,   gs::PSMT8H,  gs::PSMT4HL, gs::PSMT4HH,  gs::PSMZ32,
                            gs::PSMZ24,  gs::PSMZ16,  gs::PSMZ16S};

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n)
{
  std::vector<uint8_t> v(n);
  for (auto& b : v)
    b = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> DataFor(std::mt19937& rng, const Upload& u)
{
  const size_t bytes = (static_cast<uint64_t>(u.w) * u.h * Bits(u.psm) + 7) / 8;
  return RandomBytes(rng, (bytes + 15) / 16 * 16);
}

TEST(GsTransferPaths, FastUploadsMatchThePixelPath)
{
  std::mt19937 rng(99);
  const std::vector<uint8_t> image = RandomBytes(rng, gs::LOCAL_MEMORY_SIZE);
  // Edges the fast paths must get right: whole aligned pages, odd offsets and sizes, 4-bit
  // rows ending mid-byte, rows wider than the buffer (later rows overwrite earlier ones), width
  // 0, the 2048-pixel wrap and the top of memory.
  // clang-format off
  const Upload fixed[] = {
      {gs::PSMT8, 0x2320, 16, 0, 0, 1024, 448},   // the framework's layer texture
      {gs::PSMT8, 0x100, 3, 5, 7, 250, 61},       // odd width rounds up to whole pages
      {gs::PSMT4, 0x100, 2, 1, 3, 33, 17},        // rows of 16.5 bytes
      {gs::PSMCT32, 0, 1, 40, 0, 100, 40},        // wider than the buffer
      {gs::PSMCT16, 0x40, 0, 0, 0, 32, 16},       // buffer width 0
      {gs::PSMCT32, 0x100, 4, 2000, 10, 100, 20}, // wraps at x 2048
      {gs::PSMCT24, 0x100, 4, 3, 2040, 64, 16},   // wraps at y 2048
      {gs::PSMT8, 0x3F80, 8, 0, 0, 512, 128},     // runs past the top of memory
      {gs::PSMZ16S, 0x200, 10, 16, 8, 640, 64},
      {gs::PSMCT24, 0x200, 10, 0, 0, 640, 48},
      {gs::PSMCT32, 0, 10, 0, 0, 640, 448},       // a whole screen, in bands on the pool
      {gs::PSMZ32, 0x800, 10, 3, 5, 600, 120},    // whole blocks between unaligned edges
  };
  // clang-format on
  for (const Upload& u : fixed)
    ExpectSameMemory(u, image, DataFor(rng, u), {}, "fixed");
  // Random rectangles of every mode, their data split at random quadwords.
  for (int round = 0; round < 6; round++)
    for (uint32_t psm : FORMATS)
    {
      Upload u;
      u.psm = psm;
      u.bp = static_cast<uint32_t>(rng() % 0x3000);
      u.bw = 1 + static_cast<uint32_t>(rng() % 12);
      const bool aligned = round % 2 == 0;
      const uint32_t page_w = gs::GetPsmInfo(psm).page_w, page_h = gs::GetPsmInfo(psm).page_h;
      u.x = aligned ? page_w / 4 * static_cast<uint32_t>(rng() % 4)
                    : static_cast<uint32_t>(rng() % 200);
      u.y =
          aligned ? page_h * static_cast<uint32_t>(rng() % 3) : static_cast<uint32_t>(rng() % 200);
      u.w = aligned ? page_w * (1 + static_cast<uint32_t>(rng() % 3))
                    : 1 + static_cast<uint32_t>(rng() % 300);
      u.h = aligned ? page_h * (1 + static_cast<uint32_t>(rng() % 3))
                    : 1 + static_cast<uint32_t>(rng() % 150);
      const std::vector<uint8_t> data = DataFor(rng, u);
      std::vector<size_t> pieces;
      if (round >= 2)
        for (int i = 0; i < 8; i++)
          pieces.push_back(1 + rng() % (data.size() / 16 / 4 + 2));
      ExpectSameMemory(u, image, data, pieces, aligned ? "aligned" : "random");
    }
}

TEST(GsTransferPaths, DataPastTheEndIsDroppedAsBefore)
{
  // Two quadwords more than a 16 x 2 8-bit rectangle needs: the pixels land, the rest is
  // dropped, and the next transfer starts clean.
  for (bool fast : {true, false})
  {
    gs::Gs g;
    g.SetFastTransfers(fast);
    Upload u{gs::PSMT8, 0x100, 1, 0, 0, 16, 2};
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); i++)
      data[i] = static_cast<uint8_t>(i + 1);
    Send(g, u, data, {});
    for (uint32_t i = 0; i < 32; i++)
      EXPECT_EQ(g.Memory().ReadPixel(gs::PSMT8, i % 16, i / 16, 0x100, 1), i + 1) << fast;
    EXPECT_TRUE(g.PathIdle(gs::Path::PATH3));
    Upload v{gs::PSMT8, 0x100, 1, 0, 2, 16, 1};
    Send(g, v, std::vector<uint8_t>(16, 0xEE), {});
    EXPECT_EQ(g.Memory().ReadPixel(gs::PSMT8, 15, 2, 0x100, 1), 0xEEu) << fast;
    EXPECT_EQ(g.Memory().ReadPixel(gs::PSMT8, 15, 1, 0x100, 1), 32u) << fast;
  }
}

// Starts a local-to-host transfer of `u` and reads it in calls of the given quadword counts (the
// last count repeats until the transfer ends; each may ask for one quadword more than is left);
// returns everything read.
std::vector<uint8_t> Read(gs::Gs& g, const Upload& u, const std::vector<size_t>& pieces)
{
  gs::BitbltbufReg b;
  b.set_SBP(u.bp);
  b.set_SBW(u.bw);
  b.set_SPSM(u.psm);
  gs::TrxposReg p;
  p.set_SSAX(u.x);
  p.set_SSAY(u.y);
  gs::TrxregReg r;
  r.set_RRW(u.w);
  r.set_RRH(u.h);
  AdPacket pk;
  pk.Ad(gs::GS_BITBLTBUF, b.hex)
      .Ad(gs::GS_TRXPOS, p.hex)
      .Ad(gs::GS_TRXREG, r.hex)
      .Ad(gs::GS_TRXDIR, 1);
  pk.Send(g);
  const size_t qwc = (static_cast<uint64_t>(u.w) * u.h * Bits(u.psm) / 8 + 15) / 16;
  std::vector<uint8_t> out((qwc + 1) * 16, 0xCD); // one quadword more than the transfer holds
  size_t at = 0;
  for (size_t i = 0; at < qwc; i++)
  {
    const size_t want = pieces[std::min(i, pieces.size() - 1)];
    const size_t ask = std::min(want, qwc + 1 - at);
    const size_t got = g.ReadTransfer(out.data() + at * 16, ask);
    at += got;
    if (got < ask)
      break;
  }
  EXPECT_EQ(at, qwc) << gs::PsmName(u.psm) << " " << u.w << "x" << u.h << ": quadwords read";
  return out;
}

TEST(GsTransferPaths, FastReadsMatchThePixelPathInAnyPieces)
{
  std::mt19937 rng(7);
  const std::vector<uint8_t> image = RandomBytes(rng, gs::LOCAL_MEMORY_SIZE);
  auto fast = std::make_unique<gs::Gs>();
  auto slow = std::make_unique<gs::Gs>();
  slow->SetFastTransfers(false);
  std::memcpy(fast->Memory().Bytes(), image.data(), image.size());
  std::memcpy(slow->Memory().Bytes(), image.data(), image.size());
  // Rows ending mid-quadword and mid-byte, 24-bit pixels split across quadwords, odd 4-bit
  // counts (the last byte half padding), width 0, the 2048-pixel wrap, the top of memory.
  // clang-format off
  std::vector<Upload> cases = {
      {gs::PSMT8, 0x3D00, 4, 0, 0, 256, 320},     // the hand-off block's read-back
      {gs::PSMT8, 0x100, 3, 5, 7, 250, 61},
      {gs::PSMT4, 0x100, 2, 1, 3, 33, 17},
      {gs::PSMT4, 0x100, 2, 0, 0, 7, 3},
      {gs::PSMCT24, 0x200, 10, 3, 1, 17, 5},
      {gs::PSMZ24, 0x200, 10, 0, 0, 640, 8},
      {gs::PSMCT32, 0, 1, 40, 0, 100, 40},
      {gs::PSMCT16, 0x40, 0, 0, 0, 32, 16},
      {gs::PSMCT32, 0x100, 4, 2000, 10, 100, 20},
      {gs::PSMCT24, 0x100, 4, 3, 2040, 64, 16},
      {gs::PSMT8, 0x3F80, 8, 0, 0, 512, 128},
      {gs::PSMZ16S, 0x200, 10, 16, 8, 640, 64},
  };
  // clang-format on
  for (uint32_t psm : FORMATS)
    cases.push_back({psm, static_cast<uint32_t>(rng() % 0x3000),
                     1 + static_cast<uint32_t>(rng() % 12), static_cast<uint32_t>(rng() % 200),
                     static_cast<uint32_t>(rng() % 200), 1 + static_cast<uint32_t>(rng() % 300),
                     1 + static_cast<uint32_t>(rng() % 150)});
  const std::vector<size_t> whole = {size_t{1} << 20}, one = {1}, odd = {3, 1, 7, 2, 5};
  for (const Upload& u : cases)
  {
    const std::vector<uint8_t> want = Read(*slow, u, whole);
    for (const auto* pieces : {&whole, &one, &odd})
    {
      EXPECT_EQ(Read(*fast, u, *pieces), want)
          << gs::PsmName(u.psm) << " bp " << u.bp << " bw " << u.bw << " at (" << u.x << ", " << u.y
          << ") " << u.w << "x" << u.h << " in pieces of " << pieces->front() << " (fast)";
      EXPECT_EQ(Read(*slow, u, *pieces), want) << gs::PsmName(u.psm) << " " << u.w << "x" << u.h
                                               << " in pieces of " << pieces->front() << " (slow)";
    }
  }
  // The read-back leaves memory alone.
  EXPECT_EQ(std::memcmp(fast->Memory().Bytes(), image.data(), image.size()), 0);
}

// A local-to-local copy reads its whole source before it writes: here the destination overlaps
// the source two pixels on, across the wrap at x 2048, and in another storage mode.
TEST(GsTransferPaths, LocalCopiesReadTheWholeSourceFirstAndWrapAt2048)
{
  for (uint32_t dpsm : {gs::PSMCT32, gs::PSMZ32})
  {
    auto g = std::make_unique<gs::Gs>();
    gs::GsMemory& m = g->Memory();
    for (uint32_t i = 0; i < 8; ++i)
      m.WritePixel(gs::PSMCT32, (2044 + i) & 2047, 5, 0, 32, 0x01010101u * (i + 1));
    gs::BitbltbufReg b;
    b.set_SPSM(gs::PSMCT32);
    b.set_SBW(32);
    b.set_DPSM(dpsm);
    b.set_DBW(32);
    gs::TrxposReg pos;
    pos.set_SSAX(2044);
    pos.set_SSAY(5);
    pos.set_DSAX(2046);
    pos.set_DSAY(5);
    gs::TrxregReg r;
    r.set_RRW(8);
    r.set_RRH(1);
    AdPacket p;
    p.Ad(gs::GS_BITBLTBUF, b.hex)
        .Ad(gs::GS_TRXPOS, pos.hex)
        .Ad(gs::GS_TRXREG, r.hex)
        .Ad(gs::GS_TRXDIR, 2);
    p.Send(*g);
    for (uint32_t i = 0; i < 8; ++i)
      EXPECT_EQ(m.ReadPixel(dpsm, (2046 + i) & 2047, 5, 0, 32), 0x01010101u * (i + 1))
          << gs::PsmName(dpsm) << " pixel " << i;
  }
}
} // namespace
