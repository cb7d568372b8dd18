// esect.cpp -- the error-sector log.
#include "cabinet/engine/esect.h"

#include "cabinet/disk/hd.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/qio.h"
#include "cabinet/libc/cab_libc.h"

namespace eng
{
namespace
{
// The drive's raw sectors through queued I/O on "/rd0" (opened on first use), waited for.
// The descriptor calls, not the driver's own: they clear the request's status first, so the
// wait never takes the previous request's status for this one's.
QioIOQ* s_drive = nullptr;
// A failed open frees the queue and leaves s_drive null, so the next call tries again. Gives 0 for
// done, -1 when there is no queue, else the whole status word; its low byte marks the failure.
int DriveIo(uint32_t lsn, void* buffer, bool write)
{
  if (!s_drive)
  {
    QioIOQ* q = qio_getioq();
    if (!q)
      return -1;
    const uint32_t opened = fsys_wait(q, qio_open(q, "/rd0", 2));
    if (opened & 0xFF)
    {
      qio_freeioq(q);
      return int(opened);
    }
    s_drive = q;
  }
  const int started = write ? qio_writewpos(s_drive, lsn, buffer, int32_t(ESECT_BYTES))
                            : qio_readwpos(s_drive, lsn, buffer, int32_t(ESECT_BYTES));
  const uint32_t status = fsys_wait(s_drive, started);
  return (status & 0xFF) ? int(status) : 0;
}
int DriveRead(uint32_t lsn, void* buffer)
{
  return DriveIo(lsn, buffer, false);
}
int DriveWrite(uint32_t lsn, const void* buffer)
{
  return DriveIo(lsn, const_cast<void*>(buffer), true);
}
uint32_t DriveCount()
{
  return hd_drive()->total;
}
int DriveStatus()
{
  return int(hd_reg_read(7));
}
const ESectIo DRIVE = {DriveRead, DriveWrite, DriveCount, DriveStatus};
const ESectIo* s_io = &DRIVE;

int s_state = 0;
uint8_t s_sector[ESECT_BYTES];
uint32_t s_cached = 0xFFFFFFFF;

uint32_t Lsn(uint32_t text_sector)
{
  // On a drive of 1000 sectors text sector 0 is 874 and text sector 124 is 998; the log leaves 999
  // alone.
  return s_io->count() - ESECT_AREA + text_sector;
}
uint32_t Current(const ESectHeader& h)
{
  // The sector being filled: first 3 with used 125 gives 127 % 125 = 2. used must be at least 1,
  // or with first 0 the subtraction wraps.
  return (uint32_t(h.first) + h.used - 1) % ESECT_SECTORS;
}
uint32_t Room(uint32_t text_sector)
{
  return text_sector ? ESECT_BYTES : ESECT_FIRST_ROOM;
}
uint32_t Start(uint32_t text_sector)
{
  return text_sector ? 0 : ESECT_HEADER;
}

void Read(uint32_t text_sector, uint8_t* buffer, const char* who)
{
  const int status = s_io->read(Lsn(text_sector), buffer);
  if (status)
    fatalf(0, "%s: Read_Sectors status:%d", who, status);
}

// The cached sector out (text sector 0 carries the header in front of its text).
void WriteCached(uint8_t* sector, uint32_t cached, const ESectHeader* hdr)
{
  if (cached == 0)
    libc::memcpy(sector, hdr, ESECT_HEADER);
  const int status = s_io->write(Lsn(cached), sector);
  if (status)
    fatalf(0, "esectputc: Write_Sectors status:%d", status);
}

// The header sector with `hdr` in front: through the cache when it holds it.
void WriteHeader(const ESectHeader* hdr, const char* who)
{
  uint8_t buffer[ESECT_BYTES];
  uint8_t* at = s_sector;
  if (s_cached != 0)
  {
    // Sector 0 also holds log text, which this read keeps. It goes to a separate buffer because
    // s_sector belongs to another sector now.
    Read(0, buffer, who);
    at = buffer;
  }
  libc::memcpy(at, hdr, ESECT_HEADER);
  const int status = s_io->write(Lsn(0), at);
  if (!status)
    return;
  if (s_io->count() > 0)
    fatalf(0, "esectprint: Write_S(0x%x) status:%d devstat:%d (NumLSN:0x%lx) ", unsigned(Lsn(0)),
           status, s_io->status(), (unsigned long)s_io->count());
  fatalf(0, "esectprint: Write_Sectors status:%d devstat:%d", status, s_io->status());
}

void PutText(const char* text, ESectHeader* hdr)
{
  for (const char* p = text; *p; p++)
  {
    // Unsigned, so byte 200 is reported as 200 and not as -56.
    const uint8_t c = uint8_t(*p);
    if ((c >= 32 && c < 127) || c == 10)
      esectputc(c, s_sector, &s_cached, hdr);
    else
    {
      char bad[24];
      libc::snprintf(bad, sizeof bad, "<<BAD CHAR:%3d>>", c);
      for (const char* b = bad; *b; b++)
        esectputc(*b, s_sector, &s_cached, hdr);
    }
  }
  esectputc(10, s_sector, &s_cached, hdr);
}

void Sink(const char* line)
{
  esectprint(line);
}
} // namespace

void esect_set_io(const ESectIo* io)
{
  s_io = io ? io : &DRIVE;
  // The cached sector came from the former device, so the next character must read its sector
  // anew.
  s_cached = 0xFFFFFFFF;
}

int esect_state()
{
  return s_state;
}

void esect_on()
{
  s_state = 1;
  s_cached = 0xFFFFFFFF;
  msg_set_sink(Sink);
}

void esect_reset()
{
  msg_reset();
  s_state = 0;
  s_cached = 0xFFFFFFFF;
}

// first and used feed Current, so both are checked before it is called, and a used of 0 never
// reaches it. bytes may equal the room: that is a full sector, from which the next esectputc moves
// on.
int CheckESectorsHdr(ESectHeader* hdr)
{
  uint8_t buffer[ESECT_BYTES];
  Read(0, buffer, "CheckESectorsHdr");
  libc::memcpy(hdr, buffer, ESECT_HEADER);
  // The first check that fails is named.
  if (hdr->magic1 != ESECT_MAGIC1)
    msgf(0, "CheckESectorsHdr: (Re)Init'ing ErrorSectors: eflag1 %4lu", (unsigned long)hdr->magic1);
  else if (hdr->magic2 != ESECT_MAGIC2)
    msgf(0, "CheckESectorsHdr: (Re)Init'ing ErrorSectors: eflag2 %4lu", (unsigned long)hdr->magic2);
  else if (hdr->magic3 != ESECT_MAGIC3)
    msgf(0, "CheckESectorsHdr: (Re)Init'ing ErrorSectors: eflag3 %4lu", (unsigned long)hdr->magic3);
  else if (hdr->first >= ESECT_SECTORS)
    msgf(0, "CheckESectorsHdr: (Re)Init'ing ErrorSectors: firstsect %lu",
         (unsigned long)hdr->first);
  else if (hdr->used == 0 || hdr->used > ESECT_SECTORS || hdr->bytes > Room(Current(*hdr)))
    msgf(0, "CheckESectorsHdr: (Re)Init'ing ErrorSectors: numsectused %lu",
         (unsigned long)hdr->used);
  else
    return 0;
  return 1;
}

void ReInitErrorSectors(ESectHeader* hdr)
{
  *hdr = {ESECT_MAGIC1, 0, 1, 0, ESECT_MAGIC2, ESECT_MAGIC3};
  uint8_t buffer[ESECT_BYTES] = {};
  libc::memcpy(buffer, hdr, ESECT_HEADER);
  const int status = s_io->write(Lsn(0), buffer);
  if (status)
    fatalf(0, "ReInitErrorSectors: Write_Sectors status:%d", status);
  // s_sector may still hold the old sector 0, so it is replaced along with the one on the disk.
  // The other text sectors keep their old bytes; used and bytes tell what counts as text.
  libc::memcpy(s_sector, buffer, ESECT_BYTES);
  s_cached = 0;
  // The fresh lines of the ring, oldest first.
  const int newest = msg_newest();
  for (int i = MSG_LINES - 1; i >= 0; i--)
  {
    // MSG_LINES is added first to keep the remainder from going negative: newest 0 with i 1 gives
    // the ring's last line.
    const int k = (newest - i + MSG_LINES) % MSG_LINES;
    if (msg_fresh(k) && msg_line(k)[0])
      PutText(msg_line(k), hdr);
  }
}

void esectputc(int c, uint8_t* sector, uint32_t* cached, ESectHeader* hdr)
{
  uint32_t cur = Current(*hdr);
  if (*cached != cur)
  {
    Read(cur, sector, "esectputc");
    *cached = cur;
  }
  if (hdr->bytes >= Room(cur))
  {
    // The full sector goes out before the header moves on, since the buffer is about to be reused
    // for the next one.
    WriteCached(sector, *cached, hdr);
    // The ring grows to 125 sectors, then gives up its oldest: with first 0 and used 125, sector
    // 124 is full, first becomes 1 and sector 0 is current again.
    if (hdr->used < ESECT_SECTORS)
      hdr->used++;
    else
      hdr->first = uint8_t((hdr->first + 1) % ESECT_SECTORS);
    hdr->bytes = 0;
    cur = Current(*hdr);
    Read(cur, sector, "esectputc");
    *cached = cur;
  }
  sector[Start(cur) + hdr->bytes] = uint8_t(c);
  hdr->bytes++;
}

void esectprint(const char* text)
{
  if (s_state != 1)
    return;
  // With state 2, a message raised below that comes back through Sink returns at once instead of
  // recursing.
  s_state = 2;
  ESectHeader hdr;
  if (CheckESectorsHdr(&hdr))
    ReInitErrorSectors(&hdr);
  PutText(text, &hdr);
  // Text first, header second, so the header on the disk does not count characters still
  // unwritten. When sector 0 is current, both calls write it.
  WriteCached(s_sector, s_cached, &hdr);
  WriteHeader(&hdr, "esectprint");
  s_state = 1;
}
} // namespace eng
