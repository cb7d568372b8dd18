// zelvo_open_card -- opens every track group (and so every boat class) of one player in a card
// save the game wrote:  zelvo_open_card IN OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/mkzelvodata/open_card.h"

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: zelvo_open_card IN OUT\n");
    return 2;
  }
  std::vector<uint8_t> save;
  {
    std::ifstream in(argv[1], std::ios::binary);
    save.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (!zelvo_card::OpenEveryGroup(save))
  {
    std::fprintf(stderr, "zelvo_open_card: %s is no sealed save of %zu bytes\n", argv[1],
                 zelvo_card::FILE_BYTES);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
  if (!out)
  {
    std::fprintf(stderr, "zelvo_open_card: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
