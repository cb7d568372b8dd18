// bgm_packet.h -- the request of the music and archive driver's RPC service 0x12345: the RPC
// function number is the command, the data one 64-byte packet of sixteen little-endian words
// (strings copied in place), the reply one word.
//
// Shared by the driver (bgm_main) and its main-processor client (port/ee_bgm).
#pragma once

#include <cstdint>

namespace musicdrv
{
constexpr uint32_t BGM_SID = 0x12345;
constexpr uint32_t BGM_PACKET_SIZE = 64;

struct BgmPacket
{
  uint32_t w[16];
};
static_assert(sizeof(BgmPacket) == BGM_PACKET_SIZE);

enum BgmCommand : int
{
  BGM_ROW_RESET = 0x10,
  BGM_SAMPLE_CREATE = 0x20,
  BGM_ROW_SETUP = 0x40,
  BGM_ROW_START = 0x50,
  BGM_ROW_STOP = 0x60,
  BGM_ROW_DATA = 0x70,
  BGM_ROW_ACTIVE = 0x80,
  BGM_RATE_VOLUME = 0x90,
  BGM_ROW_RELEASE = 0x110,
  BGM_STREAM_REGISTER = 0x120,
  BGM_STREAM_SETUP = 0x140,
  BGM_STREAM_START = 0x150,
  BGM_STREAM_STOP = 0x160,
  BGM_STREAM_PLAYING = 0x180,
  BGM_STREAM_RATE_VOLUME = 0x190,
  BGM_BANK_LOAD = 0x410,
  BGM_BANK_UNLOAD = 0x420,
  BGM_START_SYSTEM = 0x430,
  BGM_SPU2_INIT = 0x440,
  BGM_PAUSE = 0x450,
  BGM_RESUME = 0x460,
  GDF_CMD_INIT = 0x501,
  GDF_CMD_OPEN = 0x502,
  GDF_CMD_READ = 0x503,
  GDF_CMD_SEEK = 0x504,
  GDF_CMD_TELL = 0x505,
  GDF_CMD_CLOSE = 0x506,
  GDF_CMD_QUEUE_COUNT = 0x507,
  GDF_CMD_NOP = 0x508,
  GDF_CMD_SLOT_FREE = 0x509,
  GDF_CMD_KICK = 0x50A,
  LINER_CMD_ENABLE = 0x601,
  LINER_CMD_OPEN = 0x602,
  LINER_CMD_READ = 0x603,
  LINER_CMD_CLOSE = 0x604,
};

constexpr uint32_t BGM_ROW_ALL = 25;        // row stop: every row
constexpr uint32_t BGM_BANK_BY_NAME = 1000; // bank unload: the sample bank of that name
} // namespace musicdrv
