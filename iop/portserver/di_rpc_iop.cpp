// di_rpc_iop.cpp -- the disk-image command handlers.
#include "iop/portserver/di_rpc_iop.h"

#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/adl_iop.h"
#include "iop/portserver/di_cache.h"
#include "iop/portserver/di_main.h"
#include "iop/portserver/di_profile.h"
#include "iop/portserver/iop_common.h"

namespace iop = console::iop;

namespace
{
constexpr const char* MODULE = "di_rpc_iop";

struct DiRpcState
{
  bool verbose = false;
  uint32_t header = iop::BAD_ADDR; // the loaded header's block
  // Reader requests started by 0x80010010: only those may be polled or released by the
  // main processor.
  bool owned[ADL_REQUESTS] = {};
};
DiRpcState s_rpc;

void FreeHeader()
{
  if (s_rpc.header != iop::BAD_ADDR)
    iop::FreeSysMemoryAddr(s_rpc.header);
  s_rpc.header = iop::BAD_ADDR;
}

int32_t OpenImage(const char* path)
{
  diCacheClear();
  const uint32_t size = diLoadImage(path, 0, 0);
  if (size == 0)
    return -1;
  FreeHeader();
  const uint32_t buffer = iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, size);
  DI_ASSERT(MODULE, buffer != iop::BAD_ADDR);
  if (buffer == iop::BAD_ADDR)
    return -1;
  if (diLoadImage(path, buffer, size) == 0)
  {
    iop::FreeSysMemoryAddr(buffer);
    return -1;
  }
  s_rpc.header = buffer;
  return diGetImageHandle();
}

void CloseImage()
{
  diCacheDrop();
  diUnloadImage();
  FreeHeader();
}

// 0x80010010. The read is cut to the file: the image offset is the file's offset plus offset,
// and nothing past its stored size rounded up to 16 is read.
int32_t StartRead(int32_t file, uint32_t eeDst, uint32_t offset, uint32_t size, uint32_t priority)
{
  if (!diIsValidFile(file))
    return -1;
  const int32_t cached = diCacheRead(file, eeDst, offset, size);
  if (cached >= 0)
    return cached;
  const uint32_t limit = (diGetFileStoredSize(file) + 15) & ~15u;
  const uint32_t length = offset >= limit ? 0 : (size < limit - offset ? size : limit - offset);
  const uint32_t image_offset = diGetFileOffset(file) + offset;
  const int r = adlTryPrepare(eeDst, image_offset, static_cast<int32_t>(length), nullptr, nullptr,
                              ADL_MODE_EE, static_cast<int>(priority & 0xFF), nullptr, 0);
  if (r < 0)
    return -1;
  s_rpc.owned[r] = true;
  diProfileBegin(r, file, image_offset, length);
  adlSubmit(r, 0);
  return r;
}

bool Owned(uint32_t request)
{
  return request < ADL_REQUESTS && s_rpc.owned[request];
}

void Release(uint32_t request)
{
  adlRelease(static_cast<int>(request));
  diProfileEnd(static_cast<int>(request));
  s_rpc.owned[request] = false;
}
} // namespace

bool diRpcIsVerbose()
{
  return s_rpc.verbose;
}

bool diRpcRecvCommand(IopCommandRecord* rec)
{
  switch (rec->command)
  {
  case 0x80010001:
  {
    const uint32_t verbose = rpcArgWord(rec);
    if (rec->fault)
      return true;
    s_rpc.verbose = verbose != 0;
    diSetVerbose(static_cast<int>(verbose));
    return true;
  }
  case 0x80010002:
  {
    const char* path = rpcArgString(rec);
    if (rec->fault)
      return true;
    iopLock();
    rpcReplyWord(rec, 0, static_cast<uint32_t>(OpenImage(path)));
    iopUnlock();
    return true;
  }
  case 0x80010003:
    iopLock();
    CloseImage();
    iopUnlock();
    return true;
  case 0x80010004:
  {
    const char* name = rpcArgString(rec);
    if (rec->fault)
      return true;
    DI_ASSERT(MODULE, diGetState() == DI_STATE_LOADED);
    rpcReplyWord(rec, 0, static_cast<uint32_t>(diSearchFile(name)));
    return true;
  }
  case 0x80010005:
  {
    const char* name = rpcArgString(rec);
    if (rec->fault)
      return true;
    DI_ASSERT(MODULE, diGetState() == DI_STATE_LOADED);
    const int32_t file = diSearchFile(name);
    rpcReplyWord(rec, 0, static_cast<uint32_t>(file));
    if (file >= 0)
    {
      rpcReplyWord(rec, 1, diGetFileSize(file));
      rpcReplyWord(rec, 2, diGetFileOffset(file));
      rpcReplyWord(rec, 3, diGetFileStoredSize(file));
      rpcReplyWord(rec, 4, diGetFileFlags(file));
    }
    rec->replyLen = 20;
    return true;
  }
  case 0x80010010:
  {
    const uint32_t file = rpcArgWord(rec);
    const uint32_t ee_dst = rpcArgWord(rec);
    const uint32_t offset = rpcArgWord(rec);
    const uint32_t size = rpcArgWord(rec);
    const uint32_t priority = rpcArgWord(rec);
    if (rec->fault)
      return true;
    iopLock();
    rpcReplyWord(rec, 0,
                 static_cast<uint32_t>(
                     StartRead(static_cast<int32_t>(file), ee_dst, offset, size, priority)));
    iopUnlock();
    return true;
  }
  case 0x80010011:
  {
    const uint32_t request = rpcArgWord(rec);
    if (rec->fault)
      return true;
    iopLock();
    int done = 1;
    int32_t bytes = 0;
    if (Owned(request))
    {
      adlPoll(static_cast<int>(request), &done, &bytes);
      if (done)
        Release(request);
    }
    iopUnlock();
    rpcReplyWord(rec, 0, static_cast<uint32_t>(done));
    rpcReplyWord(rec, 1, static_cast<uint32_t>(bytes));
    return true;
  }
  case 0x80010012:
  {
    const uint32_t request = rpcArgWord(rec);
    const uint32_t wait = rpcArgWord(rec);
    if (rec->fault)
      return true;
    iopLock();
    if (Owned(request))
    {
      if (wait)
        adlWait(static_cast<int>(request));
      Release(request);
    }
    iopUnlock();
    return true;
  }
  case 0x80010013:
  {
    const char* name = rpcArgString(rec);
    if (rec->fault)
      return true;
    DI_ASSERT(MODULE, diGetState() == DI_STATE_LOADED);
    const int32_t file = diSearchFile(name);
    if (file >= 0)
      diLoadToFileCache(file);
    return true;
  }
  case 0x80010014:
    iopLock();
    diCacheDrop();
    iopUnlock();
    return true;
  case 0x80010020:
  {
    const uint32_t size = rpcArgWord(rec);
    if (!rec->fault)
      diProfileInit(size);
    return true;
  }
  case 0x80010021:
  {
    const char* path = rpcArgString(rec);
    if (!rec->fault)
      diProfileOpen(path);
    return true;
  }
  case 0x80010022:
    diProfileClose();
    return true;
  default:
    if (s_rpc.verbose)
      iop::Printf("diRpcRecvCommand: unkown command, cmd=0x%x\n", rec->command);
    DI_ASSERT(MODULE, false);
    return false;
  }
}
