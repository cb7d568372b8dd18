// di_main.h -- the disk-image layer of the port server: loads an image's directory header into
// I/O-processor memory, finds files by name through the hashed directory, answers file
// attributes by file id.
//
// One image at a time. The header is relocated in place: its links become I/O-processor
// addresses (32-bit words), never host pointers. Everything in it is checked at load, so a
// damaged image is refused rather than walked. Used from the RPC thread (the disk-image
// commands) and by the loaders that run on it; not locked.
#pragma once

#include <cstdint>

// How the layer reaches the image file. In the server the disc reader provides it (disc or
// host file); tests and tools give their own.
struct DiImageIo
{
  // Opens the image at path: the image handle (disc: the image's first sector; host: the
  // descriptor), or -1. *size receives the image's length in bytes, 0 when unknown.
  int32_t (*open)(void* user, const char* path, uint32_t* size);
  // Reads size bytes at image offset into I/O-processor memory at dst; false unless all of
  // them arrived.
  bool (*read)(void* user, uint32_t offset, uint32_t dst, uint32_t size);
  // Closes the image that open returned handle for.
  void (*close)(void* user, int32_t handle);
  void* user;
};

// Layer states.
constexpr int DI_STATE_NONE = 0;   // not initialised
constexpr int DI_STATE_READY = 1;  // no image
constexpr int DI_STATE_OPENED = 2; // image open, section table read (a query stops here)
constexpr int DI_STATE_LOADED = 3; // header in memory

// Marks the layer ready with the given way to the image (the server's init command). An image
// still open is closed first.
void diInitImageLayer(const DiImageIo& io);

// Messages on (non-zero) or off; prints "diSetVerbose: on" / "off". Command 0x80010001.
void diSetVerbose(int flag);

// Loads the header of the image at path into I/O-processor memory at buffer (bufferSize
// bytes there, all inside I/O-processor RAM, buffer a multiple of 4). buffer 0 only queries:
// the image is opened and the header size returned. Returns the header size, or 0 when the
// layer is not ready, another image is loaded, the file cannot be opened or read, the buffer
// is too small or misplaced, or the section table or directory is malformed (the image is then
// closed). The buffer stays the caller's. Command 0x80010002 queries, allocates, loads.
uint32_t diLoadImage(const char* path, uint32_t buffer, uint32_t bufferSize);

// Closes the image (opened or loaded) and returns to ready.
void diUnloadImage();

// File id of name (case-insensitive, '/' or '\\' between folders, leading '\\' optional), or
// -1 when there is no loaded image, the name is not in it, or it is 80 characters or longer
// once normalised.
int32_t diSearchFile(const char* name);

// The layer's state (DI_STATE_*), and the image handle: -1 unless an image is open.
int diGetState();
int32_t diGetImageHandle();

// True when file is the id of an entry of the loaded image.
bool diIsValidFile(int32_t file);

// Attributes of a file of the loaded image; 0 when file is not valid.
uint32_t diGetFileSize(int32_t file);       // unpacked size
uint32_t diGetFileOffset(int32_t file);     // image offset of its first byte
uint32_t diGetFileStoredSize(int32_t file); // bytes it occupies in the image
uint32_t diGetFileFlags(int32_t file);
bool diIsFilePacked(int32_t file);

// Writes the full name "\\FOLDER\\NAME" with its terminating zero to out (outSize bytes) and
// returns its length; -1 when file is not valid or the name does not fit.
int32_t diGetFileName(int32_t file, char* out, uint32_t outSize);

// Entries of the loaded image (root included), 0 when none is loaded.
uint32_t diGetEntryCount();
