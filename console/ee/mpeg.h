// mpeg.h -- the console's MPEG library over the IPU stand-in: program-stream demultiplexing
// with handlers by stream kind, MPEG-2 video decoded from what the to-IPU DMA channel delivers
// (libmpeg2 inside), pictures written as 32-bit 16 x 16 macroblocks column after column.
//
// Serves: sceMpegInit, sceMpegCreate, sceMpegAddStrCallback, sceMpegAddCallback,
// sceMpegDemuxPss, sceMpegGetPicture, sceMpegIsEnd, sceMpegDelete, sceMpegEnd.
#pragma once

#include <cstdint>

// Stream kinds a handler is registered for.
enum sceMpegStrType : int
{
  sceMpegStrM2V = 0,   // MPEG-2 video (stream ids 0xE0-0xEF, the channel in the low bits)
  sceMpegStrIPU = 1,   // unused here
  sceMpegStrPCM = 2,   // private stream 1, sub-stream 0xA0-0xAF
  sceMpegStrADPCM = 3, // private stream 1, sub-stream 0xB0-0xBF
};

// Library callbacks.
enum sceMpegCbType : int
{
  sceMpegCbError = 0,  // a decoding error; the callback gets its message
  sceMpegCbNodata = 1, // the IPU needs data: start the to-IPU DMA of the next block
};

struct sceMpegDecoder;

// The decoder record programs keep; its state lives in the work area's bookkeeping.
struct sceMpeg
{
  int32_t width; // of the stream, once its sequence header was decoded
  int32_t height;
  int32_t frameCount; // pictures delivered
  sceMpegDecoder* decoder;
};

// A stream handler: the packet's payload (the private-stream packets with their 4-byte
// sub-stream prefix); 1 when taken, 0 to refuse it (it is offered again by a later demux).
using sceMpegStrCallback = int (*)(const uint8_t* data, int length, void* user);
// A library callback; for sceMpegCbError `message` is the error text, else nullptr. Returns 1.
using sceMpegCallback = int (*)(sceMpeg* mp, const char* message, void* user);

extern "C"
{
  int sceMpegInit();
  // Creates the decoder on a work area of `size` bytes (width x height x 9 / 2 + 10,240 for the
  // largest picture it may decode; larger streams fail their pictures). 0, or -1.
  int sceMpegCreate(sceMpeg* mp, uint8_t* work, int size);
  int sceMpegAddStrCallback(sceMpeg* mp, int type, int channel, sceMpegStrCallback func,
                            void* user);
  int sceMpegAddCallback(sceMpeg* mp, int type, sceMpegCallback func, void* user);
  // Offers `size` bytes of program stream; the bytes taken (up to a refused packet).
  int sceMpegDemuxPss(sceMpeg* mp, const uint8_t* pss, int size);
  // Decodes the next picture into `rgb32` (at most mbcount macroblocks of 1,024 bytes): 0, or
  // negative when no picture could be decoded (the stream ended, failed or does not fit).
  int sceMpegGetPicture(sceMpeg* mp, void* rgb32, int mbcount);
  // Non-zero once the video has ended (its end code, its data running out, or an error).
  int sceMpegIsEnd(sceMpeg* mp);
  int sceMpegDelete(sceMpeg* mp);
  int sceMpegEnd();
}
