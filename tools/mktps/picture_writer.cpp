// picture_writer.cpp -- ".tps" and ".x16" builders and the PNG reader of the picture tools.
#include "tools/mktps/picture_writer.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <png.h>

namespace pictools
{
namespace
{
constexpr uint32_t PSMCT32 = 0x00;
constexpr uint32_t PSMT8 = 0x13;
constexpr uint32_t PSMT8H = 0x1B;

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t v)
{
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// A part header: the part's quadword count and a DIRECT code passing it to the GS.
void PartHeader(std::vector<uint8_t>& out, uint32_t qwc)
{
  Put32(out, qwc);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0x50000000 | qwc);
}

// One upload block: BITBLTBUF, TRXPOS, TRXREG, TRXDIR, then the IMAGE packet of `data`.
std::vector<uint8_t> UploadBlock(uint32_t psm, uint32_t w, uint32_t h,
                                 const std::vector<uint8_t>& data)
{
  std::vector<uint8_t> padded = data;
  padded.resize((padded.size() + 15) & ~size_t{15}, 0);
  const uint32_t image_qwc = static_cast<uint32_t>(padded.size() / 16);
  std::vector<uint8_t> out;
  PartHeader(out, 5);
  Put64(out, 4 | 0x8000ull | 1ull << 60);
  Put64(out, 0x0E);
  const uint64_t dbw = w >= 64 ? w / 64 : 1;
  Put64(out, dbw << 48 | uint64_t{psm} << 56); // destination base filled in at load
  Put64(out, 0x50);
  Put64(out, 0);
  Put64(out, 0x51);
  Put64(out, uint64_t{w} | uint64_t{h} << 32);
  Put64(out, 0x52);
  Put64(out, 0);
  Put64(out, 0x53);
  PartHeader(out, image_qwc + 1);
  Put64(out, image_qwc | 0x8000ull | 2ull << 58);
  Put64(out, 0);
  out.insert(out.end(), padded.begin(), padded.end());
  return out;
}

uint32_t HalveAlpha(uint32_t rgba)
{
  const uint32_t a = rgba >> 24;
  return (rgba & 0x00FFFFFF) | ((a + 1) / 2) << 24;
}

bool IsTextureSize(uint32_t size)
{
  return size >= 8 && size <= 1024 && (size & (size - 1)) == 0;
}
} // namespace

bool MakeTps(const Picture& drawn, bool palette8, bool swap, bool translucent,
             std::vector<uint8_t>* out, std::string* error)
{
  return MakeTps(drawn, palette8 ? TpsFormat::Index8 : TpsFormat::Colour32, swap, translucent, out,
                 error);
}

bool MakeTps(const Picture& drawn, TpsFormat format, bool swap, bool translucent,
             std::vector<uint8_t>* out, std::string* error)
{
  const bool palette8 = format != TpsFormat::Colour32;
  const uint32_t indexPsm = format == TpsFormat::Index8High ? PSMT8H : PSMT8;
  // A turned texture is stored transposed; the loader exchanges the sides back.
  Picture picture = drawn;
  if (swap)
  {
    picture.width = drawn.height;
    picture.height = drawn.width;
    for (uint32_t y = 0; y < picture.height; y++)
      for (uint32_t x = 0; x < picture.width; x++)
        picture.pixels[size_t{y} * picture.width + x] = drawn.pixels[size_t{x} * drawn.width + y];
  }
  if (!IsTextureSize(picture.width) || !IsTextureSize(picture.height))
  {
    *error = "texture sides must be powers of two from 8 to 1024";
    return false;
  }
  std::vector<uint8_t> palette_block, image_block;
  if (palette8)
  {
    std::map<uint32_t, uint8_t> index;
    std::vector<uint32_t> colours;
    std::vector<uint8_t> indices;
    for (uint32_t p : picture.pixels)
    {
      auto it = index.find(p);
      if (it == index.end())
      {
        if (colours.size() == 256)
        {
          *error = "more than 256 colours";
          return false;
        }
        it = index.emplace(p, static_cast<uint8_t>(colours.size())).first;
        colours.push_back(p);
      }
      indices.push_back(it->second);
    }
    colours.resize(256, 0);
    // The GS stores a 256-colour palette with entries 8-15 and 16-23 of every 32 exchanged.
    std::vector<uint8_t> clut;
    for (int i = 0; i < 256; i++)
    {
      int j = i;
      if ((i & 0x18) == 0x08 || (i & 0x18) == 0x10)
        j = i ^ 0x18;
      Put32(clut, HalveAlpha(colours[static_cast<size_t>(j)]));
    }
    palette_block = UploadBlock(PSMCT32, 16, 16, clut);
    image_block = UploadBlock(indexPsm, picture.width, picture.height, indices);
  }
  else
  {
    std::vector<uint8_t> data;
    for (uint32_t p : picture.pixels)
      Put32(data, HalveAlpha(p));
    image_block = UploadBlock(PSMCT32, picture.width, picture.height, data);
  }
  out->clear();
  Put32(*out, picture.width);
  Put32(*out, picture.height);
  Put32(*out, palette8 ? indexPsm : PSMCT32);
  Put32(*out, swap ? 1 : 0);
  Put32(*out, static_cast<uint32_t>(palette_block.size()));
  Put32(*out, static_cast<uint32_t>(image_block.size()));
  Put32(*out, translucent ? 1 : 0);
  out->insert(out->end(), palette_block.begin(), palette_block.end());
  out->insert(out->end(), image_block.begin(), image_block.end());
  return true;
}

std::vector<uint8_t> MakeX16(const Picture& picture, bool alpha)
{
  std::vector<uint8_t> out(64, 0);
  out[0] = static_cast<uint8_t>(picture.width);
  out[1] = static_cast<uint8_t>(picture.width >> 8);
  out[2] = static_cast<uint8_t>(picture.height);
  out[3] = static_cast<uint8_t>(picture.height >> 8);
  const uint32_t bytes = picture.width * picture.height * 2;
  std::memcpy(out.data() + 4, &bytes, 4);
  out[8] = alpha ? 1 : 0;
  for (uint32_t p : picture.pixels)
  {
    const uint32_t r = (p & 0xFF) >> 3, g = ((p >> 8) & 0xFF) >> 3, b = ((p >> 16) & 0xFF) >> 3;
    const uint32_t a = (p >> 24) >= 128 ? 1 : 0;
    const uint16_t v = static_cast<uint16_t>(r | g << 5 | b << 10 | a << 15);
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

bool ReadPngFile(const std::string& path, Picture* picture, std::string* error)
{
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
  {
    *error = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  picture->width = image.width;
  picture->height = image.height;
  picture->pixels.assign(size_t{image.width} * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr))
  {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
} // namespace pictools
