// png2ia.cpp -- converts a PNG picture into an ".ia" picture: "ia", width, height and the colour
// count as variable-length values (7 bits a byte, most significant first), the palette as
// red, green, blue, alpha, then one index byte per pixel. A picture with more than 256
// distinct colours is refused.
//
//   png2ia IN.png OUT.ia
#include <png.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

namespace
{
void PutValue(std::vector<uint8_t>& out, uint32_t v)
{
  uint8_t groups[5];
  int n = 0;
  do
  {
    groups[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n--)
    out.push_back(static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0)));
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: png2ia IN.png OUT.ia\n");
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1]))
  {
    std::fprintf(stderr, "png2ia: %s: %s\n", argv[1], image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
  {
    std::fprintf(stderr, "png2ia: %s: %s\n", argv[1], image.message);
    return 1;
  }
  std::map<uint32_t, uint8_t> index;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> pixels(size_t{image.width} * image.height);
  for (size_t i = 0; i < pixels.size(); i++)
  {
    const uint32_t c = rgba[4 * i] | (uint32_t{rgba[4 * i + 1]} << 8) |
                       (uint32_t{rgba[4 * i + 2]} << 16) | (uint32_t{rgba[4 * i + 3]} << 24);
    auto it = index.find(c);
    if (it == index.end())
    {
      if (palette.size() == 256)
      {
        std::fprintf(stderr, "png2ia: %s has more than 256 colours\n", argv[1]);
        return 1;
      }
      it = index.emplace(c, static_cast<uint8_t>(palette.size())).first;
      palette.push_back(c);
    }
    pixels[i] = it->second;
  }
  std::vector<uint8_t> out = {'i', 'a'};
  PutValue(out, image.width);
  PutValue(out, image.height);
  PutValue(out, static_cast<uint32_t>(palette.size()));
  for (uint32_t c : palette)
    for (int k = 0; k < 4; k++)
      out.push_back(static_cast<uint8_t>(c >> (8 * k)));
  out.insert(out.end(), pixels.begin(), pixels.end());
  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return o ? 0 : 1;
}
