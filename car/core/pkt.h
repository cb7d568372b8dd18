// pkt.h -- the frame's two GS packet buffers: DMA source chains sent on channel 1 (VIF1), and
// the writer of the GS set-up packets built in place at their end.
//
// Main thread only; buffer states change under the loading-effect lock, because the loading
// thread asks which buffer may be sent.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

constexpr uint32_t PKT_BUFFER_QWC = 114688;
constexpr uint32_t PKT_BUFFER_BYTES = PKT_BUFFER_QWC * 16;

enum PacketBufferState : int32_t
{
  PKT_FREE = 0,
  PKT_FILLING = 1,
  PKT_SENT = 2,
  PKT_CLOSED = 3,
};

extern console::ee::Ptr32<uint8_t> g_pktBuffers[2];
extern int32_t g_pktState[2];
extern int32_t g_pktCurrent;
extern console::ee::Ptr32<uint8_t> g_pktBase;
extern uint64_t g_pktUsed;

// Quadwords a reservation leaves free before the frame goes on in the other buffer: room for
// the writers that build in place and cannot move (the port's pieces).
constexpr uint64_t PKT_TAIL_QWC = 1024;
// The room a set-up packet or a 2D strip asks for before it starts writing in place.
constexpr uint64_t PKT_PACKET_ROOM_QWC = 256;

// Takes both buffers from the game heap once; a later call keeps them.
void pkt_AllocBuffers();
void pkt_Open();
// `count` quadwords at the end of the current buffer. A frame larger than one buffer goes on in
// the other: see pkt_Ensure (with PKT_TAIL_QWC kept free). The last quadword always stays for
// the end tag: a request that fits no buffer is refused, the rest of the frame's drawing is
// dropped (one warning a frame) and the caller writes into a scratch sink instead.
void* pkt_Reserve(uint64_t count);
// Makes `count` quadwords free at the end of the current buffer when they are not: the part of
// the frame built so far is closed and sent, and the frame goes on at the start of the other
// buffer. The first such send of a frame shows the previous frame first (gs_FlipFrame), since
// this one's clear overwrites it; a later one waits for the path. Nothing happens when the
// buffer is empty, the count would not fit an empty one or the loading screen is drawing.
// Never while a caller holds a position inside the buffer.
void pkt_Ensure(uint64_t count);
// True once this frame has shown the previous one on the way (the present then only waits for
// the path before it sends the rest).
bool pkt_FrameFlipped();
// Parts of this frame sent before its present.
int pkt_FrameContinued();
void pkt_Close();
void pkt_Kick();
int pkt_CurrentIndex();
// True once a refusal has dropped the rest of this frame's drawing.
bool pkt_FrameDropped();

// A set-up packet: a cnt DMA tag whose VIF codes pass it to the GS, then GIF packets. Nothing
// is written past the buffer's last quadword; a packet that would leave no room for the end
// tag is dropped whole when it is closed.
class GsPacket
{
public:
  // vif0: the first VIF code (0 NOP, 0x10000000 FLUSHE).
  explicit GsPacket(uint32_t vif0 = 0);
  // A register-list GIF tag (A+D) is open from the start; these close it and open the next.
  void BeginAd();
  void Ad(uint32_t reg, uint64_t value);
  // A PACKED GIF tag of nloop loops (closes an open A+D tag) and its quadwords.
  void Tag(uint64_t lo, uint64_t hi);
  void Quad(uint64_t lo, uint64_t hi);
  // Fills in the tags and counts the packet into the buffer; false when it was dropped.
  bool Close();

private:
  uint64_t* Slot();
  void CloseAd();

  uint32_t m_vif0;
  uint64_t m_start; // g_pktUsed at the start
  uint64_t m_qw;    // quadwords of the packet so far, tag included
  int64_t m_adTag;  // quadword index of the open A+D tag, -1 for none
  bool m_overflow;
};

// The DMA tag word 0 of a cnt tag, and the end tag.
constexpr uint64_t PKT_TAG_CNT = 0x10000000;
constexpr uint64_t PKT_TAG_END = 0x70000000;
