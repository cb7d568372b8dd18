// di_cache.h -- the I/O-processor file cache: whole files of the disk image kept in
// I/O-processor memory, so that reads of them are answered at once by SIF DMA.
#pragma once

#include <cstdint>

constexpr int DI_CACHE_ENTRIES = 300;
constexpr int32_t DI_CACHE_SERVED = 10; // a read answered from the cache (no reader request)

// Every entry free, before an image is loaded; buffers still held are freed, without the
// memory report.
void diCacheClear();
// Frees every cached file's buffer and prints the memory report.
void diCacheDrop();
// Reads the whole file into the cache unless it is already there.
void diLoadToFileCache(int32_t file);
// Sends size bytes from offset of a cached file to eeDst: DI_CACHE_SERVED, or -1 when the
// file is not cached (or not a file). A read past the cached bytes is cut at their end.
int32_t diCacheRead(int32_t file, uint32_t eeDst, uint32_t offset, uint32_t size);
