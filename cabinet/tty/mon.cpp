// mon.cpp -- the battery RAM dump monitor on "/tty0": command lines in, Tektronix Extended
// Hex records out, one record per completed write.
#include "cabinet/kernel/cab_word.h"
#include "cabinet/kernel/qio.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/tty/tty.h"

namespace
{
// Runs a command interpreter driven by I/O completions instead of a loop. OnRead puts each
// received character in the ring and starts the next read; Pump feeds the ring to Take, which
// builds a line, and Line sets a flag or starts a dump. From then on each finished reply write
// calls NextRecord, until the termination record is out. All of it shares s_mon, whose busy and
// dumping flags hold Pump back while an echo, a reply or a dump is under way.
constexpr uint32_t BRAM = 0xB6100000;
// The command accepts ends up to 0x20000, but the battery RAM has 0x8000 lanes: past them
// the lanes' addresses are other registers.
constexpr uint32_t COMMAND_LIMIT = 0x20000, BRAM_BYTES = 0x8000;
constexpr int LINE_MAX = 15, RECORD_BYTES = 32;
constexpr uint32_t FLAG_REPLY = 1, FLAG_ECHO = 2;
// Built like the data records: 07 characters after the '%', type 8, checksum 10, then the
// one-digit address 0. The sum is 0 + 7 + 8 + 1 + 0 = 16 = 0x10.
const char TERMINATION[] = "%0781010\n\r";
const char HEX[] = "0123456789ABCDEF";

struct Monitor
{
  int fd;
  QioIOQ *read, *echo, *reply;
  // The driver keeps a pointer to these until the request completes, so they can't be locals; the
  // same holds for out.
  char in_char, echo_char;
  char ring[TTY_RING];
  int ring_read, ring_count;
  char line[LINE_MAX + 1];
  int line_len;
  uint32_t flags;
  bool echo_busy, reply_busy, dumping, terminated;
  uint32_t next, end;
  char out[96];
};
Monitor s_mon;

void Pump();

// Busy is set before the write starts because the completion that clears it may run before
// qio_write returns.
void Send(QioIOQ* ioq, bool* busy, const char* text, int len)
{
  *busy = true;
  if (qio_write(ioq, text, len) & 0xFF)
    *busy = false;
}

void Reply(const char* text)
{
  const int n = int(libc::strlen(text));
  if (text != s_mon.out)
    libc::memcpy(s_mon.out, text, size_t(n));
  Send(s_mon.reply, &s_mon.reply_busy, s_mon.out, n);
}

// Sends the next piece of a dump: a data record while next <= end (end is inclusive), then the
// termination record, then nothing, which ends the dump. It reuses out, so the previous reply must
// have completed.
void NextRecord()
{
  if (s_mon.next <= s_mon.end)
  {
    uint8_t bytes[RECORD_BYTES];
    const uint32_t left = s_mon.end - s_mon.next + 1;
    const int n = left < RECORD_BYTES ? int(left) : RECORD_BYTES;
    // Each battery RAM byte is the low byte of its own 32-bit word, so byte 0x10 is read at BRAM +
    // 0x40.
    for (int i = 0; i < n; i++)
      bytes[i] = uint8_t(cab_io_r32(BRAM + 4 * (s_mon.next + uint32_t(i))));
    const int len = mon_record(s_mon.next, bytes, n, s_mon.out);
    s_mon.next += uint32_t(n);
    Send(s_mon.reply, &s_mon.reply_busy, s_mon.out, len);
    return;
  }
  if (!s_mon.terminated)
  {
    s_mon.terminated = true;
    Reply(TERMINATION);
    return;
  }
  s_mon.dumping = false;
}

void Line()
{
  const char* l = s_mon.line;
  const bool sign = l[0] == '+' || l[0] == '-';
  // Tested before the range, since "-E" would also parse as the hex number -0xE.
  if (sign && (l[1] == 'E' || l[1] == 'e') && l[2] == 0)
  {
    const uint32_t bit = l[1] == 'E' ? FLAG_REPLY : FLAG_ECHO;
    s_mon.flags = l[0] == '+' ? s_mon.flags | bit : s_mon.flags & ~bit;
    return;
  }
  uint32_t start, end;
  const bool ok = mon_range(l, &start, &end);
  if (s_mon.flags & FLAG_REPLY)
  {
    // Take doesn't echo the line's end, so with echo on the answer has to start a new line itself.
    const char* lead = s_mon.flags & FLAG_ECHO ? "\r\n" : "";
    if (ok)
      libc::snprintf(s_mon.out, sizeof s_mon.out, "%sDumping %08lX-%08lX\r\n", lead,
                     static_cast<unsigned long>(start), static_cast<unsigned long>(end));
    else
      libc::snprintf(s_mon.out, sizeof s_mon.out, "%sSyntax error\r\n", lead);
  }
  if (!ok)
  {
    if (s_mon.flags & FLAG_REPLY)
      Reply(s_mon.out);
    return;
  }
  s_mon.next = start;
  s_mon.end = end;
  // Set before the reply goes out: its completion looks at dumping to send the first record.
  s_mon.dumping = true;
  s_mon.terminated = false;
  if (s_mon.flags & FLAG_REPLY)
    Reply(s_mon.out);
  else
    NextRecord();
}

void Take(char c)
{
  if (c == '\r' || c == '\n')
  {
    // The LF of a CR LF, or an empty line: nothing to answer.
    if (s_mon.line_len == 0)
      return;
    s_mon.line[s_mon.line_len] = 0;
    s_mon.line_len = 0;
    Line();
    return;
  }
  // A full line takes no more characters: each further one is dropped and answered with a bell,
  // whether echo is on or not.
  if (s_mon.line_len == LINE_MAX)
  {
    s_mon.echo_char = 7;
    Send(s_mon.echo, &s_mon.echo_busy, &s_mon.echo_char, 1);
    return;
  }
  s_mon.line[s_mon.line_len++] = c;
  if (s_mon.flags & FLAG_ECHO)
  {
    s_mon.echo_char = c;
    Send(s_mon.echo, &s_mon.echo_busy, &s_mon.echo_char, 1);
  }
}

// Characters wait in the ring while an echo or a dump is going out.
void Pump()
{
  while (!s_mon.echo_busy && !s_mon.reply_busy && !s_mon.dumping && s_mon.ring_count)
  {
    const char c = s_mon.ring[s_mon.ring_read];
    s_mon.ring_read = (s_mon.ring_read + 1) % TTY_RING;
    s_mon.ring_count--;
    Take(c);
  }
}

// in_char is copied to the ring before the next read may overwrite it. With the ring full the
// character is dropped.
void OnRead(QioIOQ* ioq)
{
  if (!(ioq->iostatus & 0xFF) && ioq->iocount == 1 && s_mon.ring_count < TTY_RING)
    s_mon.ring[(s_mon.ring_read + s_mon.ring_count++) % TTY_RING] = s_mon.in_char;
  Pump();
  qio_read(ioq, &s_mon.in_char, 1);
}

void OnEcho(QioIOQ*)
{
  s_mon.echo_busy = false;
  Pump();
}

void OnReply(QioIOQ*)
{
  s_mon.reply_busy = false;
  if (s_mon.dumping)
    NextRecord();
  Pump();
}

// The hex number at *p (a leading '-' allowed); false when there is none.
bool Number(const char*& p, int64_t* value)
{
  while (*p == ' ' || *p == '\t' || *p == ',')
    p++;
  const bool negative = *p == '-';
  const char* q = negative ? p + 1 : p;
  int64_t v = 0;
  int digits = 0;
  for (;; q++, digits++)
  {
    const char c = *q;
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
    if (d < 0)
      break;
    // Digits past this bound are consumed but not added, so v stays below 2^40 and can't overflow.
    if (v < (int64_t(1) << 36))
      v = v * 16 + d;
  }
  if (!digits)
    return false;
  p = q;
  *value = negative ? -v : v;
  return true;
}

uint32_t CharValue(char c)
{
  if (c >= '0' && c <= '9')
    return uint32_t(c - '0');
  if (c >= 'A' && c <= 'Z')
    return uint32_t(c - 'A' + 10);
  if (c >= 'a' && c <= 'z')
    return uint32_t(c - 'a' + 40);
  switch (c)
  {
  case '$':
    return 36;
  case '%':
    return 37;
  case '.':
    return 38;
  case '_':
    return 39;
  }
  return 0;
}
} // namespace

// Reads one or two hex numbers. "100" gives 0x100-0x100, and "7FF0 30000" gives 0x7FF0-0x7FFF
// after both clamps.
bool mon_range(const char* line, uint32_t* start, uint32_t* end)
{
  const char* p = line;
  int64_t first, last;
  if (!Number(p, &first))
    return false;
  if (!Number(p, &last))
    last = first;
  if (first < 0)
    first = 0;
  if (last + 1 > int64_t(COMMAND_LIMIT))
    last = COMMAND_LIMIT - 1;
  if (last > int64_t(BRAM_BYTES - 1))
    last = BRAM_BYTES - 1;
  // An end before the start (or below 0) dumps nothing: only the termination record.
  *start = uint32_t(first);
  *end = last < first ? uint32_t(first) - 1 : uint32_t(last);
  return true;
}

uint32_t mon_checksum(const char* text, int len)
{
  uint32_t sum = 0;
  for (int i = 0; i < len; i++)
    if (i != 3 && i != 4)
      sum += CharValue(text[i]);
  return sum & 0xFF;
}

int mon_record(uint32_t address, const uint8_t* bytes, int n, char* out)
{
  int digits = 1;
  // The digits < 8 test comes first because a shift by 32 would be undefined. Address 0 still
  // takes one digit.
  while (digits < 8 && (address >> (4 * digits)))
    digits++;
  // Counts what follows the '%' up to the CR: length, type, checksum, digit count, address, data.
  // 32 bytes at 0x100 give 6 + 3 + 64 = 73, written "49".
  const int len = 2 + 1 + 2 + 1 + digits + 2 * n;
  char* p = out;
  *p++ = '%';
  *p++ = HEX[len >> 4 & 0xF];
  *p++ = HEX[len & 0xF];
  *p++ = '6';
  *p++ = '0';
  *p++ = '0';
  *p++ = HEX[digits];
  for (int d = digits - 1; d >= 0; d--)
    *p++ = HEX[address >> (4 * d) & 0xF];
  for (int i = 0; i < n; i++)
  {
    *p++ = HEX[bytes[i] >> 4];
    *p++ = HEX[bytes[i] & 0xF];
  }
  // The two checksum places hold '0' until now; mon_checksum skips them as characters 3 and 4
  // after the '%'.
  const uint32_t sum = mon_checksum(out + 1, len);
  out[4] = HEX[sum >> 4];
  out[5] = HEX[sum & 0xF];
  *p++ = '\r';
  *p++ = '\n';
  return int(p - out);
}

void mon_start()
{
  s_mon = {};
  s_mon.flags = FLAG_REPLY;
  s_mon.fd = libc::open("/tty0", 2);
  if (s_mon.fd < 0)
    return;
  s_mon.read = qio_getioq();
  s_mon.echo = qio_getioq();
  s_mon.reply = qio_getioq();
  if (!s_mon.read || !s_mon.echo || !s_mon.reply)
    return;
  // File and completion have to be in every block before the first read, whose completion can
  // start writes on the other two.
  QioIOQ* blocks[3] = {s_mon.read, s_mon.echo, s_mon.reply};
  const QioComplete done[3] = {OnRead, OnEcho, OnReply};
  for (int i = 0; i < 3; i++)
  {
    blocks[i]->file = s_mon.fd;
    blocks[i]->complete = done[i];
  }
  qio_read(s_mon.read, &s_mon.in_char, 1);
}
