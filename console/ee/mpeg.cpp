// mpeg.cpp -- the MPEG library stand-in: program-stream demultiplexer, IPU input through the
// to-IPU DMA channel, MPEG-2 decoding with libmpeg2 and macroblock output.
#include "console/ee/mpeg.h"

#include <cstring>
#include <vector>

extern "C"
{
#include <mpeg2.h>
}

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/mpeg_local.h"

namespace
{
struct Handler
{
  int type = -1;
  int channel = 0;
  sceMpegStrCallback func = nullptr;
  void* user = nullptr;
};
} // namespace

struct sceMpegDecoder
{
  mpeg2dec_t* dec = nullptr;
  Handler handlers[8];
  sceMpegCallback callbacks[2] = {nullptr, nullptr};
  void* callback_user[2] = {nullptr, nullptr};
  std::vector<uint8_t> ipu_input; // what the to-IPU channel delivered, not yet decoded
  size_t ipu_taken = 0;
  uint64_t max_pixels = 0;
  bool ended = false;
  bool flushed = false;
};

namespace
{
namespace ee = console::ee;
namespace mpeg = console::ee::mpeg;

uint32_t Be32(const uint8_t* p)
{
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Offers a payload to the handler of its kind; true when taken (or no handler wants it).
bool Offer(sceMpegDecoder& d, int type, int channel, const uint8_t* data, int length)
{
  for (const Handler& h : d.handlers)
    if (h.func && h.type == type && h.channel == channel)
      return h.func(data, length, h.user) != 0;
  return true;
}

void Fail(sceMpeg* mp, const char* message)
{
  sceMpegDecoder& d = *mp->decoder;
  d.ended = true;
  if (d.callbacks[sceMpegCbError])
    d.callbacks[sceMpegCbError](mp, message, d.callback_user[sceMpegCbError]);
}

} // namespace

extern "C" int sceMpegInit()
{
  return 0;
}

extern "C" int sceMpegCreate(sceMpeg* mp, uint8_t* work, int size)
{
  std::memset(mp, 0, sizeof(*mp));
  if (!work || size < 10240)
    return -1;
  auto* d = new sceMpegDecoder;
  d->dec = mpeg2_init();
  d->max_pixels = static_cast<uint64_t>(size - 10240) * 2 / 9;
  mp->decoder = d;
  ee::DmaController().SetIpuSink(
      [d](const void* data, size_t qwc)
      {
        const auto* p = static_cast<const uint8_t*>(data);
        d->ipu_input.insert(d->ipu_input.end(), p, p + qwc * 16);
      });
  return 0;
}

extern "C" int sceMpegAddStrCallback(sceMpeg* mp, int type, int channel, sceMpegStrCallback func,
                                     void* user)
{
  for (Handler& h : mp->decoder->handlers)
    if (!h.func)
    {
      h = Handler{type, channel, func, user};
      return 0;
    }
  return -1;
}

extern "C" int sceMpegAddCallback(sceMpeg* mp, int type, sceMpegCallback func, void* user)
{
  if (type < 0 || type > 1)
    return -1;
  mp->decoder->callbacks[type] = func;
  mp->decoder->callback_user[type] = user;
  return 0;
}

extern "C" int sceMpegDemuxPss(sceMpeg* mp, const uint8_t* pss, int size)
{
  sceMpegDecoder& d = *mp->decoder;
  int pos = 0;
  while (pos + 4 <= size)
  {
    const uint32_t code = Be32(pss + pos);
    if ((code >> 8) != 1)
    {
      // Not at a start code: resynchronise at the next 0x01 that could end a start code's
      // prefix. Data past a file's end arrives as whole blocks of zeros, scanned on every feed.
      const void* one = std::memchr(pss + pos + 3, 1, static_cast<size_t>(size - pos - 3));
      if (!one)
        break;
      pos = static_cast<int>(static_cast<const uint8_t*>(one) - pss) - 2;
      continue;
    }
    const int id = static_cast<int>(code & 0xFF);
    if (id == 0xB9) // program end
    {
      pos += 4;
      continue;
    }
    if (id == 0xBA) // pack header (MPEG-2): 14 bytes and its stuffing
    {
      if (pos + 14 > size)
        break;
      pos += 14 + (pss[pos + 13] & 7);
      continue;
    }
    if (id < 0xBB)
    {
      pos += 4;
      continue;
    }
    if (pos + 6 > size)
      break;
    const int length = pss[pos + 4] << 8 | pss[pos + 5];
    const int end = pos + 6 + length;
    if (end > size)
      break;
    const bool video = id >= 0xE0 && id <= 0xEF;
    if ((video || id == 0xBD) && length >= 3)
    {
      const int header = 9 + pss[pos + 8];
      if (header <= 6 + length)
      {
        const uint8_t* payload = pss + pos + header;
        const int payload_length = end - (pos + header);
        bool taken = true;
        if (video)
          taken = Offer(d, sceMpegStrM2V, id & 0xF, payload, payload_length);
        else if (payload_length >= 4 && (payload[0] & 0xF0) == 0xA0)
          taken = Offer(d, sceMpegStrPCM, payload[0] & 0xF, payload, payload_length);
        else if (payload_length >= 4 && (payload[0] & 0xF0) == 0xB0)
          taken = Offer(d, sceMpegStrADPCM, payload[0] & 0xF, payload, payload_length);
        if (!taken)
          return pos;
      }
    }
    pos = end;
  }
  // A packet or header cut by the end of the data is dropped with it, so a damaged stream
  // cannot stall the feeder on a few bytes it can never take.
  return size;
}

extern "C" int sceMpegGetPicture(sceMpeg* mp, void* rgb32, int mbcount)
{
  sceMpegDecoder& d = *mp->decoder;
  if (d.ended)
    return -1;
  int empty_feeds = 0;
  for (;;)
  {
    const mpeg2_state_t state = mpeg2_parse(d.dec);
    const mpeg2_info_t* info = mpeg2_info(d.dec);
    switch (state)
    {
    case STATE_BUFFER:
    {
      if (d.ipu_taken == d.ipu_input.size())
      {
        d.ipu_input.clear();
        d.ipu_taken = 0;
        if (d.callbacks[sceMpegCbNodata])
          d.callbacks[sceMpegCbNodata](mp, nullptr, d.callback_user[sceMpegCbNodata]);
      }
      const size_t n = d.ipu_input.size() - d.ipu_taken;
      if (n == 0)
      {
        // The stream's data has run out without its end code: an end code flushes the picture
        // the decoder still holds, and after that there is nothing more.
        if (++empty_feeds >= 3)
        {
          static uint8_t END_CODE[4] = {0x00, 0x00, 0x01, 0xB7};
          if (d.flushed)
          {
            d.ended = true;
            return -1;
          }
          d.flushed = true;
          mpeg2_buffer(d.dec, END_CODE, END_CODE + 4);
        }
        continue;
      }
      empty_feeds = 0;
      mpeg2_buffer(d.dec, d.ipu_input.data() + d.ipu_taken,
                   d.ipu_input.data() + d.ipu_input.size());
      d.ipu_taken = d.ipu_input.size();
      break;
    }
    case STATE_SEQUENCE:
    {
      const mpeg2_sequence_t* seq = info->sequence;
      mp->width = static_cast<int32_t>(seq->width);
      mp->height = static_cast<int32_t>(seq->height);
      // MPEG-2 video only: the decoder underneath takes MPEG-2 picture extensions in a sequence
      // without the MPEG-2 sequence extension, and such a stream corrupts its heap.
      if (!(seq->flags & SEQ_FLAG_MPEG2))
      {
        Fail(mp, "video sequence is not MPEG-2");
        return -1;
      }
      if (seq->width % 16 || seq->height % 16 || seq->chroma_width * 2 != seq->width ||
          seq->chroma_height * 2 != seq->height ||
          uint64_t{seq->width} * seq->height > d.max_pixels)
      {
        Fail(mp, "picture size does not fit the decoder's work area");
        return -1;
      }
      break;
    }
    case STATE_PICTURE:
    case STATE_PICTURE_2ND:
    {
      // A field's macroblocks span 32 lines of the frame. The decoder rounds a progressive
      // sequence's height to 16 lines only and would write such a field past its frame buffers,
      // so a field picture is decoded only where the frame holds whole field macroblocks.
      const mpeg2_picture_t* picture =
          state == STATE_PICTURE ? info->current_picture : info->current_picture_2nd;
      if (picture && picture->nb_fields == 1 && info->sequence && info->sequence->height % 32)
      {
        Fail(mp, "field picture in a frame not a whole number of field macroblocks high");
        return -1;
      }
      break;
    }
    case STATE_SLICE:
    case STATE_END:
    case STATE_INVALID_END:
      if (info->display_fbuf && info->sequence)
      {
        const mpeg2_sequence_t* seq = info->sequence;
        const uint64_t mbs = uint64_t{seq->width / 16} * (seq->height / 16);
        if (mbs > static_cast<uint64_t>(mbcount))
        {
          Fail(mp, "picture larger than the macroblock limit");
          return -1;
        }
        const mpeg2_fbuf_t* fbuf = info->display_fbuf;
        const mpeg::PlanarPicture planes{fbuf->buf[0],
                                         fbuf->buf[1],
                                         fbuf->buf[2],
                                         static_cast<int>(seq->width),
                                         static_cast<int>(seq->height),
                                         static_cast<int>(seq->width),
                                         static_cast<int>(seq->chroma_width)};
        mpeg::WriteMacroblocks(planes, static_cast<uint32_t*>(rgb32));
        mp->frameCount++;
        if (state != STATE_SLICE)
          d.ended = true;
        return 0;
      }
      if (state != STATE_SLICE)
      {
        d.ended = true;
        return -1;
      }
      break;
    case STATE_INVALID:
      Fail(mp, "invalid video data");
      return -1;
    default:
      break;
    }
  }
}

extern "C" int sceMpegIsEnd(sceMpeg* mp)
{
  return mp->decoder == nullptr || mp->decoder->ended ? 1 : 0;
}

extern "C" int sceMpegDelete(sceMpeg* mp)
{
  if (!mp->decoder)
    return -1;
  ee::DmaController().SetIpuSink(nullptr);
  mpeg2_close(mp->decoder->dec);
  delete mp->decoder;
  mp->decoder = nullptr;
  return 0;
}

extern "C" int sceMpegEnd()
{
  return 0;
}
