// gs_test_util.cpp -- helpers shared by the GS tests.
#include "tests/gs/gs_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <sstream>

namespace gstest
{
void Upload(gs::Gs& g, uint32_t dbp, uint32_t dbw, uint32_t psm, uint32_t x, uint32_t y,
            uint32_t w, uint32_t h, const void* data, size_t bytes)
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
  pk.Ad(gs::GS_BITBLTBUF, b.hex).Ad(gs::GS_TRXPOS, p.hex).Ad(gs::GS_TRXREG, r.hex).Ad(gs::GS_TRXDIR, 0);
  pk.Send(g);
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
  pk.Ad(gs::GS_BITBLTBUF, b.hex).Ad(gs::GS_TRXPOS, p.hex).Ad(gs::GS_TRXREG, r.hex).Ad(gs::GS_TRXDIR, 1);
  pk.Send(g);
  unsigned bits = gs::GetPsmInfo(psm).bpp;
  if (psm == gs::PSMCT24 || psm == gs::PSMZ24)
    bits = 24;
  else if (psm == gs::PSMT8H)
    bits = 8;
  else if (psm == gs::PSMT4HL || psm == gs::PSMT4HH)
    bits = 4;
  const size_t bytes = (static_cast<size_t>(w) * h * bits / 8 + 15) / 16 * 16;
  std::vector<uint8_t> out(bytes);
  g.ReadTransfer(out.data(), bytes / 16);
  return out;
}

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
  tag.lo.set_NLOOP(q.size() / 2 - 1);
  tag.lo.set_EOP(1);
  tag.lo.set_FLG(gs::GIF_PACKED);
  tag.lo.set_NREG(1);
  tag.regs = gs::GIF_REG_AD;
  q[0] = tag.lo.hex;
  q[1] = tag.regs;
  g.GifWrite(path, q.data(), q.size() / 2);
  q.resize(2);
}

bool ReadPng(const std::string& path, uint32_t& w, uint32_t& h, std::vector<uint32_t>& pixels)
{
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str()))
    return false;
  img.format = PNG_FORMAT_RGBA;
  w = img.width;
  h = img.height;
  pixels.assign(static_cast<size_t>(w) * h, 0);
  const bool ok = png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

bool WritePng(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels)
{
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool UpdatingGoldens()
{
  const char* v = std::getenv("UPDATE_GOLDEN");
  return v && *v && std::strcmp(v, "0") != 0;
}

namespace
{
bool WriteGoldenFolder(const std::string& path)
{
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty())
    std::filesystem::create_directories(folder, ec);
  return !ec;
}

bool Matches(uint32_t got, uint32_t want, const PixelMatch& m)
{
  for (int shift = 0; shift < (m.alpha ? 32 : 24); shift += 8)
  {
    const int a = static_cast<int>((got >> shift) & 0xFF),
              b = static_cast<int>((want >> shift) & 0xFF);
    if (a - b > m.tolerance || b - a > m.tolerance)
      return false;
  }
  return true;
}
} // namespace

std::string MatchGoldenPng(const std::string& path, uint32_t w, uint32_t h,
                           const std::vector<uint32_t>& pixels, PixelMatch match)
{
  if (UpdatingGoldens())
    return WriteGoldenFolder(path) && WritePng(path, w, h, pixels) ? "" : "cannot write " + path;
  uint32_t gw = 0, gh = 0;
  std::vector<uint32_t> want;
  if (!ReadPng(path, gw, gh, want))
    return "missing golden " + path + " (UPDATE_GOLDEN=1 makes it)";
  if (gw != w || gh != h || pixels.size() != want.size())
    return path + " is " + std::to_string(gw) + " x " + std::to_string(gh) + ", the picture " +
           std::to_string(w) + " x " + std::to_string(h);
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < pixels.size(); i++)
    if (!Matches(pixels[i], want[i], match) && differing++ == 0)
      first = i;
  if (differing <= match.allowance)
    return "";
  char text[96];
  std::snprintf(text, sizeof text, "; the first at (%zu,%zu) is 0x%08X, golden 0x%08X", first % w,
                first / w, pixels[first], want[first]);
  return std::to_string(differing) + " pixels differ from " + path + text;
}

std::string MatchGoldenText(const std::string& path, const std::string& text)
{
  if (UpdatingGoldens())
    return WriteGoldenFolder(path) && (std::ofstream(path) << text) ? "" : "cannot write " + path;
  std::ifstream in(path);
  if (!in)
    return "missing golden " + path + " (UPDATE_GOLDEN=1 makes it)";
  std::stringstream want;
  want << in.rdbuf();
  if (want.str() == text)
    return "";
  std::istringstream a(want.str()), b(text);
  std::string la, lb;
  for (int line = 1;; ++line)
  {
    const bool ga = static_cast<bool>(std::getline(a, la)),
               gb = static_cast<bool>(std::getline(b, lb));
    if (ga != gb || la != lb)
      return path + ":" + std::to_string(line) + ": golden \"" + (ga ? la : "(end)") +
             "\", made \"" + (gb ? lb : "(end)") + "\"";
  }
}
} // namespace gstest
