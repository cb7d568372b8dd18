// net.cpp -- the socket stubs and the sockets error texts.
#include "truck/game/net.h"

namespace
{
// Stands in for a socket layer with fixed answers, and holds a table that pairs Winsock error
// numbers with their texts. The table is the one piece of data here; it is searched by code or
// handed out whole, and both uses depend on its last entry having a null text.
const NetErrorText ERRORS[] = {
    {10004, "WSAEINTR: Interrupted function call"},
    {10009, "WSAEBADF: Bad file descriptor"},
    {10013, "WSAEACCES: Permission denied"},
    {10014, "WSAEFAULT: Bad address"},
    {10022, "WSAEINVAL: Invalid argument"},
    {10024, "WSAEMFILE: Too many open files"},
    {10035, "WSAEWOULDBLOCK: Resource temporarily unavailable"},
    {10036, "WSAEINPROGRESS: Operation now in progress"},
    {10037, "WSAEALREADY: Operation already in progress"},
    {10038, "WSAENOTSOCK: Socket operation on non-socket"},
    {10039, "WSAEDESTADDRREQ: Destination address required"},
    {10040, "WSAEMSGSIZE: Message too long"},
    {10041, "WSAEPROTOTYPE: Protocol wrong type for socket"},
    {10042, "WSAENOPROTOOPT: Bad protocol option"},
    {10043, "WSAEPROTONOSUPPORT: Protocol not supported"},
    {10044, "WSAESOCKTNOSUPPORT: Socket type not supported"},
    {10045, "WSAEOPNOTSUPP: Operation not supported"},
    {10046, "WSAEPFNOSUPPORT: Protocol family not supported"},
    {10047, "WSAEAFNOSUPPORT: Address family not supported by protocol family"},
    {10048, "WSAEADDRINUSE: Address already in use"},
    {10049, "WSAEADDRNOTAVAIL: Cannot assign requested address"},
    {10050, "WSAENETDOWN: Network is down"},
    {10051, "WSAENETUNREACH: Network is unreachable"},
    {10052, "WSAENETRESET: Network dropped connection on reset"},
    {10053, "WSAECONNABORTED: Software caused connection abort"},
    {10054, "WSAECONNRESET: Connection reset by peer"},
    {10055, "WSAENOBUFS: No buffer space available"},
    {10056, "WSAEISCONN: Socket is already connected"},
    {10057, "WSAENOTCONN: Socket is not connected"},
    {10058, "WSAESHUTDOWN: Cannot send after socket shutdown"},
    {10059, "WSAETOOMANYREFS: Too many references"},
    {10060, "WSAETIMEDOUT: Connection timed out"},
    {10061, "WSAECONNREFUSED: Connection refused"},
    {10062, "WSAELOOP: Cannot translate name"},
    {10063, "WSAENAMETOOLONG: Name too long"},
    {10064, "WSAEHOSTDOWN: Host is down"},
    {10065, "WSAEHOSTUNREACH: No route to host"},
    {10066, "WSAENOTEMPTY: Directory not empty"},
    {10067, "WSAEPROCLIM: Too many processes"},
    {10068, "WSAEUSERS: User quota exceeded"},
    {10069, "WSAEDQUOT: Disk quota exceeded"},
    {10070, "WSAESTALE: Stale file handle reference"},
    {10071, "WSAEREMOTE: Item is remote"},
    {10091, "WSASYSNOTREADY: Network subsystem is unavailable"},
    {10092, "WSAVERNOTSUPPORTED: Winsock.dll version out of range"},
    {10093, "WSANOTINITIALISED: Successful WSAStartup not yet performed"},
    {10101, "WSAEDISCON: Graceful shutdown in progress"},
    {11001, "WSAHOST_NOT_FOUND: Host not found"},
    {11002, "WSATRY_AGAIN: Nonauthoritative host not found"},
    {11003, "WSANO_RECOVERY: This is a nonrecoverable error"},
    {11004, "WSANO_DATA: Valid name, no data record of requested type"},
    {0, nullptr},
};
// An entry dropped or added by accident stops the build. Only the number of entries is checked,
// not their order or the end mark.
static_assert(sizeof(ERRORS) / sizeof(ERRORS[0]) == 52, "51 pairs and the end");
} // namespace

int net_SendTo(const void*, int)
{
  // Neither argument is read. The 1 is a success flag and not a byte count: a send of 100 bytes
  // returns 1 as well.
  return 1;
}

int net_LastError()
{
  // Passing this 0 on to net_ErrorText gives the unknown text: the end entry also has code 0, but
  // the loop stops at its null text before comparing codes.
  return 0;
}

const char* net_ErrorText(int code)
{
  // A linear search that does not need the codes sorted. 10035 is found at the seventh entry;
  // 10015 falls in a gap and runs through to the end.
  for (const NetErrorText* e = ERRORS; e->text != nullptr; ++e)
    if (e->code == code)
      return e->text;
  // The result is never null, and it is a string literal in each case, so the caller must not free
  // or change it.
  return "*Unknown error code*";
}

const NetErrorText* net_ErrorTable()
{
  // Static storage, valid for the whole run. Walk it until text is null, since the number of
  // entries is not passed along.
  return ERRORS;
}
