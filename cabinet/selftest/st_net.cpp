// st_net.cpp -- the network tests: the controller's loopback, the cable, and the discovery of
// the other cabinets, each cabinet broadcasting its identity and game set-up every frame.
#include "cabinet/selftest/st_net.h"

#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/net/net.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"

namespace
{
// The test's own frame type (the link's is 0x55 0x8F): raw endpoints put it first.
constexpr uint8_t TYPE[4] = {0x55, 0x8E, 0x00, 0x00};
// Two 6-byte station addresses and the 4 bytes of TYPE come before it.
constexpr int PAYLOAD = 16; // where the payload starts in the frame
constexpr int LOOP_BYTES = 238, LOOP_TRIES = 10, LOOP_FRAMES = 2;
// The two HELLO bytes and three texts of 16 characters: 2 + 48.
constexpr int DISCOVERY_BYTES = 50;
constexpr uint8_t HELLO[2] = {0xC9, 0xB9};
constexpr int QUEUE = 16;
const uint8_t BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

alignas(8) uint8_t s_area[NET_BUF_COUNT_AREA];
bool s_up = false;
uint32_t s_id = 0;
// Slot 0 is this cabinet; the others fill up as broadcasts arrive.
NetNode s_nodes[NET_NODES];
// Frames the endpoint took, for the foreground to read.
NetBuf* s_queue[QUEUE];
int s_queued = 0;

int Offer(int phase, NetEndpoint*, uint32_t, uint32_t length, uint32_t header_length,
          const void* data, NetBuf** out)
{
  if (phase == NET_OFFER)
  {
    const auto* header = static_cast<const uint8_t*>(data);
    // Frames of another type, too short for the two marker bytes, or arriving with the queue full
    // are declined. The type sits at byte 6 of the header offered, so 8 bytes are needed to
    // compare it.
    if (!header || header_length < 8 || libc::memcmp(header + 6, TYPE, 2) != 0 ||
        length < uint32_t(PAYLOAD + 2) || s_queued == QUEUE)
      return 1;
    return net_getbuf(out, length, 0) == 1 ? NET_TAKE : 1;
  }
  if (phase == NET_DELIVER)
  {
    auto* chain = static_cast<NetBuf*>(const_cast<void*>(data));
    // The queue may have filled between the offer and the delivery, so the room is checked again.
    // A chain that finds none is freed here, as nobody else would do it.
    if (s_queued < QUEUE)
      s_queue[s_queued++] = chain;
    else
      net_freebuf(chain, 0);
  }
  return 0;
}

NetBuf* Next()
{
  if (!s_queued)
    return nullptr;
  // The chain passes to the caller, who must free it.
  NetBuf* b = s_queue[0];
  s_queued--;
  libc::memmove(s_queue, s_queue + 1, sizeof(NetBuf*) * size_t(s_queued));
  return b;
}

void Drain()
{
  while (NetBuf* b = Next())
    net_freebuf(b, 0);
}

// Frame byte i of a taken chain (frames are copied from byte 0), or -1 past it.
int At(const NetBuf* chain, int i)
{
  for (const NetBuf* b = chain; b; b = b->next.get())
  {
    // `i` is counted down by each buffer's length: with 100 bytes in the first buffer, byte 120 is
    // byte 20 of the second.
    if (i < b->length)
      return b->data[b->offset + i];
    i -= b->length;
  }
  return -1;
}

// The next taken frame that is this cabinet's own loopback frame; others on the segment use
// the same type (another cabinet's discovery broadcasts arrive during the loopback).
NetBuf* LoopedFrame()
{
  while (NetBuf* b = Next())
  {
    // These are the two bytes net_loop_test puts first in its payload. With the source address
    // they tell its frames from discovery broadcasts. Frames that do not match are freed, and an
    // empty queue gives null without waiting.
    bool own = At(b, PAYLOAD) == 2 && At(b, PAYLOAD + 1) == 0x20;
    for (int i = 0; i < 6 && own; i++)
      own = At(b, 6 + i) == net_station()[i];
    if (own)
      return b;
    net_freebuf(b, 0);
  }
  return nullptr;
}

bool Up(uint32_t flags)
{
  if (!s_up)
  {
    if (net_init(s_area, sizeof s_area, nullptr, 0) != 2)
      return false;
    s_up = true;
  }
  // An endpoint that is already open keeps the flags it was opened with, so a caller that needs
  // other flags calls Down first.
  if (!s_id)
    s_id = net_open("SMC0", Offer, flags, 8, 6);
  return s_id != 0;
}

void Down()
{
  // The queue is emptied before the stop, so that no chain from this run is left for the next one
  // to read or free.
  Drain();
  net_stop();
  s_up = false;
  s_id = 0;
}

NetBuf* Frame(const uint8_t* payload, int n)
{
  NetBuf* b = nullptr;
  // The caller owns the frame and frees it after sending.
  if (net_getbuf(&b, 0, 0) != 1)
    return nullptr;
  libc::memcpy(b->data, TYPE, sizeof TYPE);
  // The size is not checked here: n plus the 4 type bytes must fit in one buffer. The callers pass
  // 238 and 50.
  libc::memcpy(b->data + sizeof TYPE, payload, size_t(n));
  b->length = uint16_t(sizeof TYPE + size_t(n));
  return b;
}

NetNode* Find(const uint8_t address[6], int* status)
{
  for (NetNode& n : s_nodes)
    if (n.used && libc::memcmp(n.address, address, 6) == 0)
      return &n;
  // An unknown address takes the first free slot, cleared so that its counts start at zero.
  // `status` is written only when no slot is left.
  for (NetNode& n : s_nodes)
    if (!n.used)
    {
      n = {};
      libc::memcpy(n.address, address, 6);
      n.used = 1;
      return &n;
    }
  *status = NET_LOOP_NODE;
  return nullptr;
}

int Others()
{
  int n = 0;
  // Starts at 1 to leave out this cabinet.
  for (int i = 1; i < NET_NODES; i++)
    n += s_nodes[i].used != 0;
  return n;
}

// ---- the screen ----

constexpr uint32_t LABEL = TXT_LIGHT, GOOD = TXT_GREEN, BAD = TXT_RED, NOTE = TXT_YELLOW;

void Cable(int column)
{
  txt_erase(column, 3, 2);
  const bool up = net_link_up();
  txt_print(column, 3, up ? "OK" : "??", up ? GOOD : BAD);
}

bool Reverse()
{
  return sw_read(SW_REVERSE) != 0;
}

// The loopback in the three modes until each passes; false when REVERSE came first.
bool Local(int column)
{
  static const uint32_t MODES[3] = {0x2000, 2, 0x2002};
  // A mode is repeated until it passes, with the last failure shown beside "TRYING". REVERSE is
  // read only after a failure, so passing modes follow one another without a stop.
  for (uint32_t mode : MODES)
    for (;;)
    {
      txt_erase(column, 3, 16);
      txt_print(column, 3, "TRYING", NOTE);
      CabFrameWait(0);
      const int r = net_loop_test(mode);
      if (r == 0)
        break;
      txt_print(column + 7, 3, net_result_text(r), BAD);
      CabFrameWait(0);
      if (Reverse())
        return false;
    }
  txt_erase(column, 3, 16);
  txt_print(column, 3, "PASSED", GOOD);
  return true;
}

// Prints `text` a line at a time (the text layer knows no new lines); returns the next row.
int Lines(int column, int row, const char* text)
{
  char line[TXT_COLUMNS + 1];
  // Stops above the last three rows, where the frame's bottom row and the help line are.
  while (*text && row < TXT_ROWS - 3)
  {
    int n = 0;
    // A line longer than the screen goes on in the next row, and an empty line uses up a row,
    // which is what separates the nodes in ListNodes.
    while (text[n] && text[n] != '\n' && n < TXT_COLUMNS)
      n++;
    libc::memcpy(line, text, size_t(n));
    line[n] = 0;
    txt_print(column, row++, line, LABEL);
    text += n;
    if (*text == '\n')
      text++;
  }
  return row;
}

void ListNodes(int row)
{
  for (int r = row; r < TXT_ROWS - 3; r++)
    txt_erase(0, r, TXT_COLUMNS);
  for (int i = 1; i < NET_NODES; i++)
  {
    const NetNode& n = s_nodes[i];
    if (!n.used)
      continue;
    char text[160];
    // The texts come off the wire without terminators: at most 16 characters each.
    libc::snprintf(text, sizeof text,
                   "SERIAL:  %.16s -- %.16s  %.16s\nTRANSMITTED:  %10.10d\nRECEIVED:     "
                   "%10.10d\n\n",
                   n.texts[0], n.texts[1], n.texts[2], int(n.sent), int(n.received));
    row = Lines(2, row, text);
  }
}
} // namespace

const char* net_result_text(int code)
{
  switch (code)
  {
  case NET_LOOP_OPEN:
    return " OPEN";
  case NET_LOOP_ALLOC:
    return " ALLOC";
  case NET_LOOP_SEND:
    return " SEND";
  case NET_LOOP_NONE:
    return " LOOP";
  case NET_LOOP_DATA:
    return " DATA";
  case NET_LOOP_NODE:
    return " NODE";
  default:
    return " UNKNOWN";
  }
}

void net_own_texts(char texts[3][16])
{
  // All 48 bytes are broadcast, so the part after each text must not hold leftovers.
  libc::memset(texts, 0, 3 * 16);
  // The cabinet's number, as its station address carries it.
  const uint8_t* s = net_station();
  // Twenty bits of the address: 01 86 9F gives 99999. The largest, 1048575, makes 15 characters
  // and so still fits with its terminator.
  libc::snprintf(texts[0], 16, "CABINET %05u", unsigned((s[3] & 0xF) << 16 | s[4] << 8 | s[5]));
  st_setup_texts(texts[1], texts[2]);
}

int net_loop_test(uint32_t mode)
{
  // Remembered so that the test leaves the network as it found it, up or down.
  const bool was_up = s_up;
  if (!Up(NET_EP_PEEK | NET_EP_DELIVER | NET_EP_RAW))
  {
    if (!was_up)
      Down();
    return NET_LOOP_OPEN;
  }
  int result = 0;
  uint8_t payload[LOOP_BYTES];
  payload[0] = 2;
  payload[1] = 0x20;
  for (int i = 4; i < LOOP_BYTES; i++)
    payload[i] = uint8_t(i);
  const uint32_t loop = mode & 0x2002;
  net_ioctl(s_id, 3, loop, true);
  // Frames queued before the loopback was switched on must not be taken for an answer.
  Drain();
  // Failures leave the loop by `break` or by setting `result`, not by returning, so the loopback
  // is switched off again below in each case.
  for (uint16_t seq = 0; seq < LOOP_TRIES && !result; seq++)
  {
    payload[2] = uint8_t(seq);
    payload[3] = uint8_t(seq >> 8);
    NetBuf* frame = Frame(payload, LOOP_BYTES);
    if (!frame)
    {
      result = NET_LOOP_ALLOC;
      break;
    }
    const uint32_t sent = net_send(s_id, net_station(), frame, 0);
    // The frame is released whether or not the send worked.
    net_freebuf(frame, 0);
    if (sent != NET_SENT)
    {
      result = NET_LOOP_SEND;
      break;
    }
    NetBuf* back = nullptr;
    // The wait comes before the look, so the frame gets up to two display frames to come back.
    for (int f = 0; f < LOOP_FRAMES && !back; f++)
    {
      CabFrameWait(0);
      back = LoopedFrame();
    }
    if (!back)
    {
      result = NET_LOOP_NONE;
      break;
    }
    // At gives -1 past the end, which equals no byte, so a frame cut short also counts as bad
    // data.
    for (int i = 4; i < LOOP_BYTES && !result; i++)
      if (At(back, PAYLOAD + i) != payload[i])
        result = NET_LOOP_DATA;
    net_freebuf(back, 0);
  }
  net_ioctl(s_id, 3, loop, false);
  if (!was_up)
    Down();
  return result;
}

int net_discover(uint32_t step)
{
  if (step == NET_DISCOVER_START)
  {
    // Closes any endpoint left open, so that this one gets its own flags, NET_EP_WAIT among them.
    Down();
    // -2 when the network started but the endpoint did not open, -1 when the network itself did
    // not start.
    if (!Up(NET_EP_PEEK | NET_EP_DELIVER | NET_EP_WAIT | NET_EP_RAW))
      return s_up ? -2 : -1;
    libc::memset(s_nodes, 0, sizeof s_nodes);
    NetNode& self = s_nodes[0];
    libc::memcpy(self.address, net_station(), 6);
    self.used = 1;
    // Slot 0's texts are the ones each later step broadcasts.
    net_own_texts(self.texts);
    return 0;
  }
  if (step == NET_DISCOVER_STOP)
  {
    Down();
    CabFrameWait(2);
    return 0;
  }
  if (!s_up || !s_id)
    return -1;
  uint8_t payload[DISCOVERY_BYTES];
  payload[0] = HELLO[0];
  payload[1] = HELLO[1];
  libc::memcpy(payload + 2, s_nodes[0].texts, sizeof s_nodes[0].texts);
  NetBuf* frame = Frame(payload, DISCOVERY_BYTES);
  if (!frame)
    return -3;
  const uint32_t sent = net_send(s_id, BROADCAST, frame, 4);
  net_freebuf(frame, 0);
  // One broadcast counts as sent to every known node, so a node's count runs from the step after
  // it was found.
  if (sent == NET_SENT)
    for (NetNode& n : s_nodes)
      n.sent += n.used;
  int status = 0;
  while (NetBuf* b = Next())
  {
    uint8_t source[6];
    for (int i = 0; i < 6; i++)
      source[i] = uint8_t(At(b, 6 + i));
    // The last payload byte must exist, so the copy of the 48 text bytes below cannot run past the
    // frame.
    if (At(b, PAYLOAD) == HELLO[0] && At(b, PAYLOAD + 1) == HELLO[1] &&
        At(b, PAYLOAD + DISCOVERY_BYTES - 1) >= 0)
      if (NetNode* n = Find(source, &status))
      {
        n->received++;
        for (int i = 0; i < 48; i++)
          n->texts[i / 16][i % 16] = char(At(b, PAYLOAD + 2 + i));
      }
    net_freebuf(b, 0);
  }
  // A full node table outranks the count of other cabinets.
  return status ? status : Others();
}

const NetNode* net_node(int i)
{
  return i >= 0 && i < NET_NODES && s_nodes[i].used ? &s_nodes[i] : nullptr;
}

int st_net_test(const StMenu*)
{
  st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", TXT_CYAN);
  // txt_print's result is used as the width of the label, so the status starts one column after
  // it.
  const int local = txt_print(2, 3, "Testing local:", LABEL);
  if (!Local(2 + local + 1))
  {
    Down();
    return 0;
  }
  const int cable = 35 + txt_print(35, 3, "Testing cable:", LABEL) + 1;
  Cable(cable);
  const int link = 2 + txt_print(2, 5, "Testing link:", LABEL) + 1;
  const int started = net_discover(NET_DISCOVER_START);
  if (started < 0)
  {
    txt_print(link, 5, "FAILED", BAD);
    txt_print(link + 7, 5, net_result_text(started), BAD);
    while (!Reverse())
      CabFrameWait(0);
    net_discover(NET_DISCOVER_STOP);
    return 0;
  }
  // Differs from the results tested below, so the first step prints its status.
  int shown = -100;
  while (!Reverse())
  {
    // Each pass makes one step, which sends a broadcast and reads what has arrived; the wait at
    // the end of the loop paces it to one a frame.
    const int found = net_discover(0);
    Cable(cable);
    if (found != shown)
    {
      txt_erase(link, 5, TXT_COLUMNS - link);
      if (found == 0)
        txt_print(link, 5, "WAITING", NOTE);
      else if (found == NET_LOOP_NODE)
        txt_print(link, 5, "FOUND TOO MANY GAMES", BAD);
      else if (found < 0)
        txt_print(link, 5, "ERROR", BAD);
      else
      {
        char text[24];
        libc::snprintf(text, sizeof text, "FOUND %d GAME", found);
        txt_print(link, 5, text, GOOD);
      }
    }
    shown = found;
    // Redrawn on every pass, not just when the number changes, because the counts keep rising.
    if (found > 0)
      ListNodes(8);
    CabFrameWait(0);
  }
  net_discover(NET_DISCOVER_STOP);
  return 0;
}
