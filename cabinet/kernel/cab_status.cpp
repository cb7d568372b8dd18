// cab_status.cpp -- the status texts: facility, severity and the message table.
#include "cabinet/kernel/cab_status.h"

#include "cabinet/libc/cab_libc.h"

namespace
{
// Turns a numeric status into one line of text made of facility, severity and message.
// CabStatusText splits the code into bit fields, picks the first two parts from small arrays by
// index and searches the message table for the third. Append joins the parts in the caller's
// buffer, with one running length carried from call to call, so the text stays terminated and
// within its size after each step. A code with no table entry still gets its facility and
// severity, followed by the number in hex.
struct Message
{
  uint16_t code;
  const char* text;
};

// Indexed by bits 10-15 of the code, so 0x0400 is entry 1 and 0x4000 is entry 16. Entry 0 doubles
// as the name for numbers past the end. A new facility needs its name here in number order and the
// limit of 16 in CabStatusText raised with it.
const char* const FACILITIES[17] = {"???",    "FSYSIO", "MOUNT",  "INITFS", "CREATE", "DELETE",
                                    "LOOKUP", "OPEN",   "EXTEND", "SYNC",   "FREE",   "MUTEX",
                                    "QIO",    "HDIO",   "DMA",    "ETH",    "SOCKET"};
// Indexed by bits 8-9 of the code. The leading space and the trailing comma and space are the only
// separators between the three parts of the line.
const char* const SEVERITIES[4] = {" error, ", " fyi, ", " fatal, ", " warning, "};

// Codes are stored with the severity bits 8-9 clear, since the search clears them in its key; a
// row with either bit set would never match. That leaves the low byte to number the messages
// within a facility. The same wording may appear under several facilities, where the prefix tells
// them apart. The search is linear and takes the first match, so order matters only between rows
// with equal codes.
const Message MESSAGES[] = {
    {0x0400, "successful fsys I/O"},
    {0x0401, "file read error"},
    {0x0402, "file write error"},
    {0x0403, "file read/write fatal internal error"},
    {0x0404, "function not supported by fsys"},
    {0x0405, "file not open"},
    {0x0406, "length not a multiple of sector size (512)"},
    {0x0407, "ran out of FsysQio's"},
    {0x0408, "ran of of DIR structs"},
    {0x0800, "successful mount"},
    {0x0801, "fatal internal error in mount code"},
    {0x0802, "executing at wrong level"},
    {0x0803, "not enough memory for mount"},
    {0x0804, "feature not supported yet"},
    {0x0805, "could not find any valid home blocks"},
    {0x0806, "could not read any index file headers"},
    {0x0807, "could not read any index files"},
    {0x0808, "could not read any freemap file headers"},
    {0x0809, "could not read any freemap files"},
    {0x080A, "could not read any root file headers"},
    {0x080B, "could not read any root files"},
    {0x080C, "volume is busy mounting"},
    {0x080D, "file header read error"},
    {0x080E, "(probably a) directory read error"},
    {0x080F, "directory corrupt"},
    {0x0810, "volume is already mounted"},
    {0x0811, "no such volume name"},
    {0x0812, "couldn't stat the physical device"},
    {0x0813, "ran out of IOQ's"},
    {0x0C00, "completed successfully"},
    {0x0C01, "invalid argument to initfs"},
    {0x0C02, "fatal internal error in initfs code"},
    {0x0C03, "executing at wrong level"},
    {0x0C04, "ran out of memory"},
    {0x0C05, "feature not supported"},
    {0x0C06, "error writing the home blocks"},
    {0x0C07, "error writing the index header"},
    {0x0C08, "error writing the index file"},
    {0x0C09, "error writing the freemap header"},
    {0x0C0A, "error writing the freemap file"},
    {0x0C0B, "error writing the root header"},
    {0x0C0C, "error writing the root file"},
    {0x0C0D, "initfs is already busy"},
    {0x0C0E, "no drive"},
    {0x0C0F, "error getting drive info"},
    {0x0C10, "ran out of free blocks"},
    {0x0C11, "No FsysInitVol parameter supplied"},
    {0x0C12, "Cluster size not equal to 1"},
    {0x0C13, "Allocated file sizes greater than drive capacity"},
    {0x1000, "file creation completed successfully"},
    {0x1001, "invalid argument to file creation call"},
    {0x1002, "fatal internal error in creation handler"},
    {0x1003, "executing at wrong level"},
    {0x1004, "create ran out of memory"},
    {0x1005, "cannot create on read only filesystem"},
    {0x1006, "no such path"},
    {0x1007, "name already in use by a directory"},
    {0x1008, "filesystem full, no more file headers"},
    {0x1009, "filesystem full, no room for file"},
    {0x100A, "private field has been zeroed"},
    {0x1400, "file deletion completed successfully"},
    {0x1401, "invalid argument to file deletion call"},
    {0x1402, "delete ran out of memory"},
    {0x1403, "no such file"},
    {0x1404, "cannot delete a directory"},
    {0x1800, "lookup worked"},
    {0x1801, "invalid argument to lookup"},
    {0x1802, "fatal internal error in lookup"},
    {0x1803, "no such directory"},
    {0x1804, "no such file"},
    {0x1805, "too many directories"},
    {0x1806, "no such file system to stat"},
    {0x1807, "not a directory"},
    {0x1C00, "file open completed successfully"},
    {0x1C01, "invalid argument to file open call"},
    {0x1C02, "fatal internal error in open handler"},
    {0x1C03, "executing at wrong level"},
    {0x1C04, "open ran out of memory"},
    {0x1C05, "No such file (FID out of range)"},
    {0x1C06, "No such file (generation number mismatch)"},
    {0x1C07, "No such file (volume not mounted)"},
    {0x1C08, "Fatal internal error. fsys_open_q found file closed."},
    {0x2000, "extend completed successfully"},
    {0x2001, "invalid argument to extend function"},
    {0x2002, "fatal internal error in extend function"},
    {0x2003, "too many retrieval pointers"},
    {0x2004, "extend function ran out of memory"},
    {0x2005, "filesystem full"},
    {0x2400, "sync completed successfully"},
    {0x2401, "invalid argument to sync"},
    {0x2402, "fatal internal error in sync function"},
    {0x2403, "sync function ran out of memory"},
    {0x2404, "file system not mounted"},
    {0x2800, "freelist bit update completed successfully"},
    {0x2801, "invalid argument to freelist function"},
    {0x2802, "fatal internal error in freelist function"},
    {0x2803, "freelist function ran out of memory"},
    {0x2C00, "mutex function completed successfully"},
    {0x2C01, "invalid argument to mutex call"},
    {0x2C02, "fatal internal error in mutex handler"},
    {0x2C03, "executing at wrong level"},
    {0x2C04, "mutex is already claimed by 'task'"},
    {0x2C05, "mutex is not busy"},
    {0x2C06, "mutex pool is empty"},
    {0x2C07, "function to claim mutex has been queued"},
    {0x2C08, "mutex 'free'd by other than 'task' that claimed it"},
    {0x2C09, "no mutex to free"},
    {0x3000, "function completed successfully"},
    {0x3001, "invalid argument to QIO call"},
    {0x3002, "fatal internal error in QIO handler"},
    {0x3003, "executing at wrong AST level"},
    {0x3004, "function not supported on device"},
    {0x3005, "ran out of IOQ's"},
    {0x3006, "ran out of memory"},
    {0x3007, "QioIOQ already on a queue"},
    {0x3008, "no such device"},
    {0x3009, "no more file descriptors"},
    {0x300A, "no such file to stat"},
    {0x300B, "file not open"},
    {0x300C, "EOF on file"},
    {0x300D, "file not open for read"},
    {0x300E, "file not open for write"},
    {0x300F, "cannot rename to different device"},
    {0x3010, "device already installed"},
    {0x3011, "no room for more devices"},
    {0x3400, "function completed successfully"},
    {0x3401, "invalid argument to QIO call"},
    {0x3402, "fatal internal error in QIO handler"},
    {0x3403, "executing at wrong AST level"},
    {0x3404, "function not supported"},
    {0x3405, "ran out of HdIO's"},
    {0x3406, "read error on hard disk"},
    {0x3407, "write error on hard disk"},
    {0x3408, "seek error on hard disk"},
    {0x3409, "device timeout on hard disk"},
    {0x340A, "IDE driver ran out of memory"},
    {0x340B, "file opened \"write only\""},
    {0x340C, "file opened \"read only\""},
    {0x340D, "Uncorrectable read error"},
    {0x340E, "Sector ID not found"},
    {0x340F, "device error"},
    {0x3410, "Track 0 not found"},
    {0x3411, "Address mark not found"},
    {0x3800, "function completed successfully"},
    {0x3801, "function not supported on device"},
    {0x3802, "invalid argument to QIO call"},
    {0x3803, "file marked for close"},
    {0x3804, "timeout on dma device"},
    {0x3C00, "function completed successfully"},
    {0x3C01, "function not supported on device"},
    {0x3C02, "invalid argument to QIO call"},
    {0x3C03, "file marked for close"},
    {0x3C04, "timeout on ethernet device"},
    {0x4000, "function completed successfully"},
    {0x4001, "invalid argument to socket call"},
    {0x4002, "fatal internal error in socket handler"},
    {0x4003, "cannot run at interrupt, action or AST level"},
    {0x4004, "function not supported in sockets"},
    {0x4005, "ran out of network sockets"},
    {0x4006, "fd is not a socket"},
    {0x4007, "address is not available"},
    {0x4008, "address family not supported"},
    {0x4009, "socket already connected"},
    {0x400A, "connection timed out"},
    {0x400B, "connection refused"},
    {0x400C, "network not reachable"},
    {0x400D, "address already in use"},
    {0x400E, "connection is proceeding"},
};
// Adding or removing a row means changing this count too, or the build stops.
static_assert(sizeof MESSAGES / sizeof MESSAGES[0] == 168);

// Appends `text` to the buffer, cut to the room that is left.
void Append(char* buffer, int size, int& len, const char* text)
{
  // One byte is held back for the terminator, so len never exceeds size - 1. With size 8, "FSYSIO"
  // and the space of the severity text fill seven characters and the rest is dropped. Once the
  // buffer is full, further calls add nothing.
  while (*text && len < size - 1)
    buffer[len++] = *text++;
  // Written even when no character was copied, which needs size to be at least 1; CabStatusText
  // checks that before the first call.
  buffer[len] = 0;
}
} // namespace

// Returns the number of characters stored, without the terminator. Unlike snprintf it does not
// report the length the full text would have had, so a result of size - 1 may mean the text was
// cut. Example: 0x0A01 has facility 2, severity 2 and key 0x0801, giving "MOUNT fatal, fatal
// internal error in mount code".
int CabStatusText(uint32_t code, char* buffer, int size)
{
  // Without room for even a terminator the buffer is left untouched.
  if (!buffer || size <= 0)
    return 0;
  int len = 0;
  buffer[0] = 0;
  const uint32_t facility = (code >> 10) & 0x3F;
  Append(buffer, size, len, FACILITIES[facility > 16 ? 0 : facility]);
  Append(buffer, size, len, SEVERITIES[(code >> 8) & 3]);
  // Only the severity bits are removed, so one row serves all four severities. Bits above 15 stay
  // in the key and the 16-bit table codes cannot match them: 0x00010402 is named FSYSIO but ends
  // as unknown.
  const uint32_t key = code & ~0x300u;
  for (const Message& m : MESSAGES)
    if (m.code == key)
    {
      Append(buffer, size, len, m.text);
      return len;
    }
  // The longest result is 20 characters of wording plus 8 hex digits and the terminator, 29 bytes
  // in all.
  char unknown[32];
  // The number shown is the key, not the code passed in: 0x07FF prints as "FSYSIO warning, Unknown
  // status of 0x000004FF", its severity surviving only in the word before it.
  libc::snprintf(unknown, sizeof unknown, "Unknown status of 0x%08X", key);
  // Formatting to a local array first lets this text go through the same cut to size as the
  // others.
  Append(buffer, size, len, unknown);
  return len;
}
