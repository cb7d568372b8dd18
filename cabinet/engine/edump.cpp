// edump.cpp -- screen and movie dumps: the frame buffer read through the graphics library's
// read lock, written at their offsets into the files the disk holds for them.
#include "cabinet/engine/edump.h"

#include "board/glide/glide.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/kernel/qio.h"

namespace eng
{
namespace
{
constexpr int WIDTH = 512, HEIGHT = 384;
constexpr const char* DIR = "/screendump";
constexpr int READ_WRITE = 2; // keeps the file's size: the dumps write inside it
constexpr uint32_t TIMEOUT = 5000000;
constexpr uint32_t WRITE_COLOUR = 0x1000;

struct DumpFile
{
  QioIOQ* q = nullptr;
  char* path = nullptr;
};
DumpFile s_movie;
int s_movie_frame = -1; // the frame the next draw writes, -1: none

bool Failed(uint32_t status)
{
  return (status & 0xFF) != 0;
}

bool Open(DumpFile& f, const char* name)
{
  f.q = qio_getioq();
  if (!f.q)
  {
    msgf(0, "Dump: no I/O queue for %s", name);
    return false;
  }
  f.q->timeout = TIMEOUT;
  f.path = open_file(DIR, name, f.q, nullptr, READ_WRITE);
  if (!f.path)
  {
    msgf(0, "Dump: can't open %s/%s (0x%lx)", DIR, name, (unsigned long)f.q->iostatus);
    qio_freeioq(f.q);
    f.q = nullptr;
    return false;
  }
  return true;
}

void Close(DumpFile& f)
{
  if (!f.q)
    return;
  fsys_wait(f.q, qio_close(f.q));
  open_file_free(f.path);
  qio_freeioq(f.q);
  f = {};
}

bool Write(DumpFile& f, uint32_t offset, const void* pixels)
{
  const uint32_t status =
      fsys_wait(f.q, qio_writewpos(f.q, offset, pixels, int32_t(DUMP_TILE_BYTES)));
  if (Failed(status) || f.q->iocount != DUMP_TILE_BYTES)
  {
    msgf(0, "Dump: write at 0x%lx of %s failed (0x%lx)", (unsigned long)offset, f.path,
         (unsigned long)status);
    return false;
  }
  return true;
}

// A tile's worth of the arena's free memory, not allocated: nothing else takes from the arena
// while a dump runs.
uint16_t* Scratch()
{
  if (arena_free_bytes() < DUMP_TILE_BYTES)
  {
    msg(0, "Dump: no room in the arena for a picture");
    return nullptr;
  }
  return CabAt<uint16_t>(arena_free_address());
}

void Capture(int buffer, uint16_t* out)
{
  GrLfbInfo info{};
  info.size = sizeof info;
  if (!grLfbLock(GR_LFB_READ_ONLY, buffer, GR_LFBWRITEMODE_555, GR_ORIGIN_LOWER_LEFT, FXFALSE,
                 &info))
  {
    for (int i = 0; i < WIDTH * HEIGHT; i++)
      out[i] = 0;
    return;
  }
  const auto* base = static_cast<const volatile uint8_t*>(info.lfbPtr);
  for (int row = 0; row < HEIGHT; row++)
  {
    const auto* line = reinterpret_cast<const volatile uint16_t*>(base + size_t(HEIGHT - 1 - row) *
                                                                             info.strideInBytes);
    for (int x = 0; x < WIDTH; x++)
      out[row * WIDTH + x] = line[x];
  }
  grLfbUnlock(GR_LFB_READ_ONLY, buffer);
}
} // namespace

void screen_dump(bool extra)
{
  const int columns = extra ? 4 : 2, rows = extra ? 6 : 3;
  uint16_t* pixels = Scratch();
  DumpFile f;
  if (!pixels || !Open(f, extra ? "screendump_extra.rom" : "screendump_high.rom"))
    return;
  View& v = view(0);
  const float cx = v.cx, cy = v.cy, scale_x = v.scale_x, scale_y = v.scale_y;
  v.scale_x = scale_x * float(columns);
  v.scale_y = scale_y * float(rows);
  bool written = true;
  for (int y = 0; y < rows && written; y++)
    for (int x = 0; x < columns && written; x++)
    {
      // The picture's centre seen from this tile: columns from the left, rows from the top
      // (the board's y grows upwards).
      v.cx = float((columns - x - 1) * WIDTH - (columns > 2 ? WIDTH : 0));
      v.cy = float(y * HEIGHT - HEIGHT / 2 - (rows > 3 ? 576 : 0));
      grBufferClear(v.clear_colour, 0, 0xFFFF);
      draw_views();
      Capture(GR_BUFFER_BACKBUFFER, pixels);
      written = Write(f, uint32_t(y * columns + x) * DUMP_TILE_BYTES, pixels);
    }
  v.cx = cx;
  v.cy = cy;
  v.scale_x = scale_x;
  v.scale_y = scale_y;
  Close(f);
}

void movie_dump(int frame)
{
  if (frame >= 0 && frame <= MOVIE_LAST_FRAME)
    s_movie_frame = frame;
}

void dump_before_swap()
{
  if (s_movie_frame < 0)
    return;
  const int frame = s_movie_frame;
  s_movie_frame = -1;
  uint16_t* pixels = Scratch();
  if (!pixels || (!s_movie.q && !Open(s_movie, "moviedump.rom")))
    return;
  Capture(GR_BUFFER_BACKBUFFER, pixels);
  const bool written = Write(s_movie, uint32_t(frame) * DUMP_TILE_BYTES, pixels);
  text_printf(20, 20, WRITE_COLOUR, "Write frame %d", frame);
  if (!written || frame == MOVIE_LAST_FRAME)
    Close(s_movie);
}
} // namespace eng
