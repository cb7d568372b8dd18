// image.h -- ".ia" pictures (8-bit paletted, variable-length header) and the byte blitters the
// emulated graphics processors move pixel blocks with.
#pragma once

#include <cstddef>
#include <cstdint>

class Layer;

constexpr uint32_t IA_MAX_COLOURS = 256;

// The header of an ".ia" picture checked against its length: false when it is not one, a value
// runs past the data, the colours exceed 256 or the pixels do not fit.
struct IAHeader
{
  uint32_t width, height, colours;
  size_t palette_offset, pixel_offset;
};
bool ParseIAHeader(const uint8_t* data, size_t size, IAHeader* out);

// One variable-length value (7 bits a byte, most significant group first): the position after
// it, or nullptr when it runs past end or exceeds 32 bits.
const uint8_t* ReadIAValue(const uint8_t* p, const uint8_t* end, uint32_t* value);
// Width and height of a valid picture; nothing written otherwise.
void GetIASize(const uint8_t* data, size_t size, int* width, int* height);
// Copies palette and pixels into a paletted layer (clamp: colour values to 15..235). False
// when the data is refused.
bool DecodeIAToLayer(const uint8_t* data, size_t size, Layer* layer, int clamp);
// Reads the named resource whole and makes a hidden type-5 layer of its size, or null.
Layer* CreateLayerFromIA(const char* name);

void BlitCopy(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width, int rows);
void BlitTransparent(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width,
                     int rows);
void BlitPriorityRow(uint8_t* dst, const uint8_t* prio, const uint8_t* src, uint8_t mask, int width,
                     uint8_t add);
// Free memory in megabytes from the heap's own figures.
float EstimateFreeMemory();
void UnpackBits(uint32_t bit_address, const uint8_t* base, int n, uint8_t* dst, int count);
