// MemoryCard.cpp -- signing, the save file and the polled memory-card scripts.
#include "framework/source/MemoryCard.h"

#include "console/base/fuzz_mark.h"
#include "console/base/settings.h"
#include "console/ee/fileio.h"
#include "framework/source/PersistentData.h"
#include "framework/source/platfile.h"
#include "framework/source/Sha1.h"
#include "framework/source/sjis.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using console::hw::MC_FUNC_CHDIR;
using console::hw::MC_FUNC_CLOSE;
using console::hw::MC_FUNC_DELETE;
using console::hw::MC_FUNC_FLUSH;
using console::hw::MC_FUNC_FORMAT;
using console::hw::MC_FUNC_GET_DIR;
using console::hw::MC_FUNC_GET_INFO;
using console::hw::MC_FUNC_MKDIR;
using console::hw::MC_FUNC_OPEN;
using console::hw::MC_FUNC_READ;
using console::hw::MC_FUNC_RENAME;
using console::hw::MC_FUNC_UNFORMAT;
using console::hw::MC_FUNC_WRITE;

namespace
{
constexpr int SIGNATURE_LENGTH = 42;
constexpr char DEFAULT_SIGNATURE[] = "Corvale Arcade Trovelle three - save block";
static_assert(sizeof DEFAULT_SIGNATURE - 1 == SIGNATURE_LENGTH);

constexpr int MC_CREATE = 0x200;
constexpr int MC_READ = 1;
constexpr int MC_NO_ENTRY = -4;
constexpr int SYNC_IDLE = -1;
constexpr int SYNC_RUNNING = 0;
constexpr int SYNC_FINISHED = 1;

struct FileTableEntry
{
  char name[12];
  uint32_t size;
};
static_assert(sizeof(FileTableEntry) == 16);
// Index 0 is filled from the option area; 1 to 5 are created as zero-filled placeholders by
// CreateSaveFiles, so their sizes decide how much room is reserved on the card. The order matters
// there, since that loop starts at 1.
constexpr FileTableEntry FILE_TABLE[6] = {{"option.sav", 256}, {"zelvo.sav", 5120},
                                          {"kesh.sav", 81920}, {"klvrn.sav", 32768},
                                          {"quarn.sav", 5120}, {"qtgames.sav", 24576}};

// Each file is written as a new one beside the old (2 opens it), then put in the old one's
// place (22), so a card pulled at any step keeps one whole copy of every file.
constexpr uint8_t SCRIPT_SAVE[] = {0,  10, 19, 2,  10, 5,  10, 13, 10, 6,  10, 22, 10,
                                   20, 2,  10, 5,  10, 13, 10, 6,  10, 22, 10, 21, 2,
                                   10, 5,  10, 13, 10, 6,  10, 22, 10, 11, 10, 7,  9};
// Codes have no operands, and each card command is followed by a 10 that waits for it. Here: list
// the directory (11), check that the three files are listed (7), select entry 2 (21), open (3),
// read (4), close (6), then verify the checksum and deliver the data (8).
constexpr uint8_t SCRIPT_LOAD[] = {11, 10, 7, 21, 3, 10, 4, 10, 6, 10, 8, 9};
// A loop: 17 marks the place, 12 picks the next target into entry 2, 21 selects that entry, 14
// deletes it and 18 goes back to the mark. The way out is in step 12, which skips ahead to the
// closing 9.
constexpr uint8_t SCRIPT_DELETE[] = {11, 10, 17, 12, 21, 14, 10, 18, 9};
constexpr uint8_t SCRIPT_FORMAT[] = {15, 10, 9};
constexpr uint8_t SCRIPT_UNFORMAT[] = {16, 10, 9};

constexpr const char* NEW_SUFFIX = ".new";
constexpr int CLUSTER = 1024;

// Rounds up, so a started cluster counts as a whole one: 24,580 bytes give 25, and 24,576 give 24.
int Clusters(int bytes)
{
  return (bytes + CLUSTER - 1) / CLUSTER;
}

// Swaps the last three characters for the tail, so "zelvo.sav" with "mc" becomes "zelvo.mc". A
// path shorter than three characters comes back unchanged.
std::string ReplaceTail(const std::string& path, const char* tail)
{
  return path.size() < 3 ? path : path.substr(0, path.size() - 3) + tail;
}

void PutU32(uint8_t* p, uint32_t v)
{
  std::memcpy(p, &v, 4);
}
void PutF32(uint8_t* p, float v)
{
  std::memcpy(p, &v, 4);
}
} // namespace

// Evaluated once, on first use; a later change of the environment variable has no effect while the
// program runs. Signing and verifying both go through here, so a block signed under another text
// fails verification.
const std::string& SaveSignatureText()
{
  static const std::string s_text = []
  {
    const std::string value = console::GetEnvironment("ZOR2_SAVE_SIGNATURE");
    return value.empty() ? std::string(DEFAULT_SIGNATURE) : value;
  }();
  return s_text;
}

int LoadOutcomeStatus(int engine_result, bool accepted)
{
  return engine_result == CARD_DONE && accepted ? CARD_STATUS_SUCCEEDED : CARD_STATUS_FAILED;
}

const char* LoadStatusMessage(int status)
{
  // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
  // the "2" would otherwise become part of it.
  return status == CARD_STATUS_SUCCEEDED
             ? "Your scores and settings were loaded successfully."
             : "Load failed! Check memory card (8MB)(for PlayStation\x7f"
               "2) in %s and please try again.";
}

// Word 0 is left out because it holds the sum itself. The sum wraps modulo 2^32, and memcpy lets
// the buffer have any alignment. With words {x, 5, 7} the result is 12, whatever x is.
FUZZ_NO_HOOKS uint32_t SaveWordChecksum(const uint8_t* buffer, int words)
{
  uint32_t sum = 0;
  for (int i = 1; i < words; i++)
  {
    uint32_t w;
    std::memcpy(&w, buffer + 4 * i, 4);
    sum += w;
  }
  return sum;
}

// Only a reference is kept, so the library has to outlive this object.
MemoryCardStorage::MemoryCardStorage(console::ee::CardLibrary& library) : m_lib(library) {}

// --- signed block ----------------------------------------------------------------------------
void MemoryCardStorage::ComputeSignature(const uint8_t* data, int length, uint8_t digest[20])
{
  Sha1 sha;
  sha.Input(data, size_t(length > 0 ? length : 0));
  const std::string& text = SaveSignatureText();
  sha.Input(text.data(), text.size());
  sha.Result(digest);
}

// A size outside the range returns without a word, with both the block and the staging area
// unchanged.
void MemoryCardStorage::SignAndStage(const CardRequest& request)
{
  if (request.size < PD_VERSION || request.size > CARD_STAGING_SIZE)
    return;
  // The digest is written at the start of the live block itself and covers the bytes from
  // PD_VERSION to the end. Signing has to come before the copy, or the staged block would carry
  // the previous digest.
  ComputeSignature(request.data + PD_VERSION, request.size - PD_VERSION, request.data);
  std::memcpy(m_staging, request.data, size_t(request.size));
}

bool MemoryCardStorage::VerifyAndAccept(const CardRequest& request)
{
  uint32_t version, saved_size, live_version;
  std::memcpy(&version, m_staging + PD_VERSION, 4);
  std::memcpy(&saved_size, m_staging + PD_SAVED_SIZE, 4);
  std::memcpy(&live_version, request.data + PD_VERSION, 4);
  std::printf("Card version: %d, card size: %d\n", int(version), int(saved_size));
  if (request.size < PD_VERSION || request.size > CARD_STAGING_SIZE)
    return false;
  uint8_t digest[20];
  ComputeSignature(m_staging + PD_VERSION, request.size - PD_VERSION, digest);
  // The digest alone is not enough: a correctly signed block of another size or version is refused
  // too, because its layout need not match the live one.
  if (saved_size != uint32_t(request.size) || version != live_version ||
      std::memcmp(digest, m_staging, 20) != 0)
    return false;
  // The live block is written here only, after every check, so a rejected copy leaves the running
  // game's data as it was.
  std::memcpy(request.data, m_staging, size_t(request.size));
  return true;
}

// --- storage ---------------------------------------------------------------------------------
void MemoryCardStorage::SetIcon(std::vector<uint8_t> icon)
{
  m_icon = std::move(icon);
  // The entry holds a raw pointer into m_icon, so it has to be set again whenever the vector's
  // contents are replaced.
  m_entries[1] = {"zor3.ico", m_icon.data(), int(m_icon.size())};
}

// Fills the icon.sys descriptor that the console's browser reads, at the fixed offsets of that
// format. The memset comes first because later parts rely on it: unused light slots stay zero and
// the names get their terminators.
void MemoryCardStorage::BuildIconSys()
{
  std::memset(m_icon_sys, 0, sizeof m_icon_sys);
  std::memcpy(m_icon_sys, "PS2D", 4);
  PutU32(m_icon_sys + 12, 90);
  const int32_t colours[4][4] = {
      {200, 200, 200, 0}, {37, 91, 169, 0}, {0, 5, 94, 0}, {4, 9, 71, 0}};
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++)
      PutU32(m_icon_sys + 16 + 16 * i + 4 * k, uint32_t(colours[i][k]));
  // Only the first of three light slots is set, here and in the colours at 128; the other two stay
  // zero and add no light.
  const float light_dir[4] = {-1.0f, -1.0f, -1.0f, 0.0f};
  for (int k = 0; k < 4; k++)
    PutF32(m_icon_sys + 80 + 4 * k, light_dir[k]);
  const float light_colour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  for (int k = 0; k < 4; k++)
    PutF32(m_icon_sys + 128 + 4 * k, light_colour[k]);
  const float ambient[4] = {1.0f, 0.75f, 1.0f, 0.0f};
  for (int k = 0; k < 4; k++)
    PutF32(m_icon_sys + 176 + 4 * k, ambient[k]);
  AsciiToJis(m_icon_sys + 192, "Corvale Arcade Trovelle 3");
  // The offset counts bytes of the converted title, where each character takes two, so a break
  // after 15 characters is 30. It has to follow any change to the title text.
  const uint16_t line_break = 2 * 15; // after "Corvale Arcade "
  std::memcpy(m_icon_sys + 6, &line_break, 2);
  // Three 64-byte name fields at 260, 324 and 388 all name the same icon. The 8 characters are
  // copied without a terminator; the cleared buffer supplies it.
  for (int v = 0; v < 3; v++)
    std::memcpy(m_icon_sys + 260 + 64 * v, "zor3.ico", 8);
  m_entries[0] = {"icon.sys", m_icon_sys, ICON_SYS_SIZE};
}

// Has to run before a save or load: it names entries 0 and 1, which both scripts use. An error
// code from the library is only logged, and the setup goes on.
void MemoryCardStorage::StorageInit(bool pal)
{
  m_dir = pal ? "BESLES-48291" : "BASLUS-37580";
  m_save_name = "qtgames.sav";
  std::printf("befoer emc inited\n");
  std::printf("disabled the IRQ!\n");
  const int rc = m_lib.Init();
  std::printf("end emc inited\n");
  switch (rc)
  {
  case 0:
    std::printf("Storage system: Initialized\n");
    break;
  case -101:
    std::printf("Storage system: Failed to initialize\n");
    break;
  case -120:
    std::printf("Storage system: MCXSERV.IRX is an old version\n");
    break;
  case -121:
    std::printf("Storage system: MCXMAN.IRX is an old version\n");
    break;
  default:
    std::printf("Storage system: Unknown return code, assume failed to initialize\n");
    break;
  }
  // Loaded into a local first, so that an icon given earlier through SetIcon stays in place when
  // the disc file can't be read.
  std::vector<uint8_t> icon;
  LoadDiscFile("Icons\\zor3.ico", icon);
  if (!icon.empty())
    m_icon = std::move(icon);
  BuildIconSys();
  m_entries[1] = {"zor3.ico", m_icon.data(), int(m_icon.size())};
  m_buffer.clear();
  m_step = m_loop_mark = 0;
  m_script = nullptr;
  // The results are dropped here. CheckCard is polled, so the first call merely registers a
  // request, and callers get their answer from later calls.
  CheckCard(0);
  CheckCard(1);
}

// A polled query in three phases: request the card info, judge it and request the listing, then
// judge the listing. Zero means no answer yet, so the caller keeps calling. It takes results from
// the same Sync as the scripts do and would take theirs if called while one runs.
int MemoryCardStorage::CheckCard(int port)
{
  if (port != 0 && port != 1)
    return 0;
  int cmd = 0, result = 0;
  const int sync = m_lib.Sync(1, &cmd, &result);
  // Nothing is pending, so a phase left over from an earlier query has no result to wait for and
  // the query starts again.
  if (sync == SYNC_IDLE)
    m_check_phase = 0;
  else if (sync == SYNC_RUNNING)
    return 0;
  if (m_check_phase == 0)
  {
    // The call only registers the request; the library fills these variables later. That is why
    // they are members and not locals.
    if (m_lib.GetInfo(port, 0, &m_check_type, &m_check_free, &m_check_format) == 0)
    {
      m_check_phase = 1;
      m_check_port = port;
    }
    return 0;
  }
  if (m_check_phase == 1)
  {
    m_check_phase = 0;
    // 0 and the codes -1 and -2 mean that a card answered; with any other result only the port bit
    // is reported.
    if (result != 0 && result != -1 && result != -2)
      return CARD_VALID_PORT;
    if (!m_check_format)
      return CARD_VALID_PORT | CARD_PRESENT;
    const std::string pattern = "/" + m_dir + "/*";
    if (m_lib.GetDir(m_check_port, 0, pattern.c_str(), 0, 32, m_listing) == 0)
      m_check_phase = 2;
    return 0;
  }
  m_check_phase = 0;
  // The game's directory does not exist. 71 is 64 + 4 + 2 + 1: no space, formatted, present, valid
  // port. 7 is the same without the space bit.
  if (result == MC_NO_ENTRY)
  {
    std::printf("Req %d Used %d Needed %d Avail %d\n", CARD_CLUSTERS_NEEDED, 0,
                CARD_CLUSTERS_NEEDED, m_check_free);
    return m_check_free < CARD_CLUSTERS_NEEDED ? 71 : 7;
  }
  if (result < 0)
    return 0;
  // 8 + 4 + 2 + 1: the directory could be listed, which counts as the file being present.
  return 15;
}

void MemoryCardStorage::PrintCardStatus(int bits)
{
  // Row b belongs to status bit b, in the order of the CARD_ constants; the first text is for a
  // set bit, the second for a clear one. For 71, rows 0, 1, 2 and 6 print their first text.
  static const char* const LINES[7][2] = {
      {"Valid port\n", "Invalid port\n"},
      {"  Device present\n", "  No device present\n"},
      {"  Device formatted\n", "  Device unformatted\n"},
      {"  File present on device\n", "  No file present on device\n"},
      {"  This device cannot be written too\n", "  This device can be written too\n"},
      {"  This device allows other games files to be deleted\n",
       "  This device does not allow other games files to be deleted\n"},
      {"  There is not enough space on the device for the save game\n",
       "  There is enough space for the save game\n"}};
  std::printf("\n*** STATUS LOG ***\n");
  for (int b = 0; b < 7; b++)
    std::printf("%s", LINES[b][(bits >> b) & 1 ? 0 : 1]);
}

// Blocks until the card answers. Returns 0 for a usable card, -1 for none and -2 for an
// unformatted one. A negative result is retried, since a newly inserted card reports a negative
// code once although it is usable.
int MemoryCardStorage::GetCardState(int port)
{
  int type = 0, free = 0, format = 0, result = 0;
  for (int attempt = 0; attempt < 5; attempt++)
  {
    // A refused request is given -11 so that it falls under the "below -10" test and ends as -1 if
    // all five tries fail.
    if (m_lib.GetInfo(port, 0, &type, &free, &format) != 0)
      result = -11;
    else
      WaitIdle(nullptr, &result);
    if (result >= 0)
      break;
  }
  if (result < -10)
    return -1;
  if (!format || result == -2)
    return -2;
  return 0;
}

// Blocks until the library has nothing pending and returns how many commands finished. The outputs
// keep the last command's values and stay untouched when nothing was pending, so callers preset
// them to a failure value.
int MemoryCardStorage::WaitIdle(int* last_cmd, int* last_result, bool print)
{
  int cmd = 0, result = 0, finished = 0;
  while (m_lib.Sync(0, &cmd, &result) != SYNC_IDLE)
  {
    finished++;
    if (print)
      std::printf("**QT**:MC_CMD:%d, MC_RESULT:%d\n", cmd, result);
    if (last_cmd)
      *last_cmd = cmd;
    if (last_result)
      *last_result = result;
  }
  return finished;
}

int MemoryCardStorage::Start(int port, const uint8_t* script)
{
  // Drains commands still pending, such as the close issued by Fail; otherwise the script's first
  // wait would take their result for its own.
  WaitIdle();
  m_port = port;
  m_retries = 10;
  m_step = 0;
  m_script = script;
  return CARD_BUSY;
}

// While a script is running, the call just advances it by one step and ignores its arguments, so a
// caller may repeat the same call every frame. The other Start operations do likewise.
int MemoryCardStorage::StartSave(int port, const void* data, int size)
{
  if (m_script)
    return ProcessCardCommand();
  // The card's file holds the staging area and its checksum word: nothing longer, nor a
  // negative length, whose copy would run over all of memory.
  if (!data || size < 0 || size > CARD_STAGING_SIZE)
    return CARD_FAILED;
  // Rounds the data up to whole words and adds the checksum word: 10 bytes give 12 + 4 = 16, and
  // 24,576 give 24,580.
  const int length = ((size + 3) & ~3) + 4;
  m_buffer.assign(size_t(length), 0);
  std::memcpy(m_buffer.data() + 4, data, size_t(size));
  // Computed after the copy, and over the zero padding too, because the load sums the whole file.
  PutU32(m_buffer.data(), SaveWordChecksum(m_buffer.data(), length / 4));
  // Set after the assign, which may move the buffer. The script writes from this memory, so the
  // buffer must not be freed or resized until it ends.
  m_entries[2] = {m_save_name, m_buffer.data(), length};
  WaitIdle();
  // A card without room for the new files beside the old ones is left as it is.
  if (!RoomForSave(port))
    return CARD_FAILED;
  return Start(port, SCRIPT_SAVE);
}

// Only the pointer is kept: the destination has to stay valid until the script reports CARD_DONE,
// and it is written in step 8. The read is accepted only at exactly the computed length, so a
// shorter file fails.
int MemoryCardStorage::StartLoad(int port, void* destination, int size)
{
  if (m_script)
    return ProcessCardCommand();
  const int length = ((size + 3) & ~3) + 4;
  m_buffer.assign(size_t(length), 0);
  m_entries[2] = {m_save_name, m_buffer.data(), length};
  m_destination = destination;
  m_load_size = size;
  return Start(port, SCRIPT_LOAD);
}

int MemoryCardStorage::StartFormat(int port)
{
  return m_script ? ProcessCardCommand() : Start(port, SCRIPT_FORMAT);
}

int MemoryCardStorage::StartUnformat(int port)
{
  return m_script ? ProcessCardCommand() : Start(port, SCRIPT_UNFORMAT);
}

int MemoryCardStorage::StartDelete(int port, int entry)
{
  if (m_script)
    return ProcessCardCommand();
  if (entry >= 0 && entry < 3)
    m_entries[entry].name = m_save_name;
  // Step 12 walks the listing with this index, so each deletion starts from the first entry.
  m_delete_index = 0;
  return Start(port, SCRIPT_DELETE);
}

void MemoryCardStorage::LoadDiscFile(const char* name, std::vector<uint8_t>& data)
{
  std::string path;
  if (IsDiscMedia())
  {
    // Disc names are upper case and end in a version number: "Icons\zor3.ico" becomes
    // "cdrom0:\ICONS\ZOR3.ICO;1". The cast is needed because toupper is undefined for negative
    // char values.
    path = "cdrom0:\\";
    for (const char* p = name; *p; p++)
      path += char(std::toupper(static_cast<unsigned char>(*p)));
    path += ";1";
  }
  else
    path = std::string("host0:") + name;
  std::printf("Loading: %s\n", path.c_str());
  const int fd = console::ee::FioOpen(path.c_str(), console::ee::FIO_RDONLY);
  if (fd < 0)
    return;
  const int size = console::ee::FioLseek(fd, 0, console::ee::FIO_SEEK_END);
  console::ee::FioLseek(fd, 0, console::ee::FIO_SEEK_SET);
  if (size > 0)
  {
    data.assign(size_t(size), 0);
    const int got = console::ee::FioRead(fd, data.data(), size);
    // A short read trims the data to what arrived; a failed one leaves it empty.
    data.resize(size_t(got > 0 ? got : 0));
  }
  console::ee::FioClose(fd);
}

// clear() alone would keep the memory. Not to be called while a save or load script runs, as entry
// 2 still points into this buffer.
void MemoryCardStorage::FreeCardBuffer()
{
  m_buffer.clear();
  m_buffer.shrink_to_fit();
}

// Ends the script and closes a file left open. CARD_FAILED is returned just this once: with no
// script set, the next ProcessCardCommand returns CARD_DONE, so the caller has to act on the
// failure at once.
int MemoryCardStorage::Fail(const char* message)
{
  std::printf("%s", message);
  m_script = nullptr;
  if (m_fd >= 0)
  {
    m_lib.Close(m_fd);
    m_fd = -1;
  }
  return CARD_FAILED;
}

// Handles both outcomes of registering a command: a nonzero code ends the script, zero moves on to
// the wait step. Zero says only that the command was taken, not that it worked.
int MemoryCardStorage::Refused(int rc, const char* message)
{
  if (rc != 0)
    return Fail(message);
  m_step++;
  return CARD_BUSY;
}

bool MemoryCardStorage::WriteWhole(int port, const std::string& path, const void* data, int size)
{
  const std::string fresh = path + NEW_SUFFIX;
  int cmd = 0, result = -1;
  // Usually there is no leftover to delete, so the result is not looked at.
  if (m_lib.Delete(port, 0, fresh.c_str()) == 0)
    WaitIdle();
  int fd = -1;
  if (m_lib.Open(port, 0, fresh.c_str(), MC_CREATE) == 0)
    WaitIdle(&cmd, &fd);
  if (fd < 0)
    return false;
  int written = -1;
  if (m_lib.Write(fd, data, size) == 0)
    WaitIdle(&cmd, &written);
  // The close comes before either result is judged, so a failed write does not leave the handle
  // open. Presetting -1 makes a refused call count as a failure.
  result = -1;
  if (m_lib.Close(fd) == 0)
    WaitIdle(&cmd, &result);
  if (written != size || result != 0)
    return false;
  // Rename takes the new name without its directory: "/BASLUS-37580/option.sav" gives
  // "option.sav".
  const std::string name = path.substr(path.rfind('/') + 1);
  result = -1;
  if (m_lib.Rename(port, 0, fresh.c_str(), name.c_str()) == 0)
    WaitIdle(&cmd, &result);
  return result == 0;
}

bool MemoryCardStorage::RoomForSave(int port)
{
  int type = 0, free = 0, format = 0, result = -1;
  if (m_lib.GetInfo(port, 0, &type, &free, &format) == 0)
    WaitIdle(nullptr, &result);
  if ((result != 0 && result != -1) || !format)
    return false;
  int cmd = 0, found = -1;
  console::hw::McDirEntry dir = {};
  // Asks for the directory itself, not its contents, so one entry found means that it exists.
  if (m_lib.GetDir(port, 0, ("/" + m_dir).c_str(), 0, 1, &dir) == 0)
    WaitIdle(&cmd, &found);
  // A new file beside the largest old one, and a cluster for its directory entry; without the
  // directory, the whole file set (nothing is replaced then).
  int needed = CARD_CLUSTERS_NEEDED;
  if (found == 1)
  {
    needed = 1;
    // Files are replaced one at a time, so the largest decides. Entry 2 must already have its new
    // size: a 24,580-byte save asks for 25 + 1 = 26 clusters.
    for (const Entry& e : m_entries)
      needed = std::max(needed, Clusters(e.size) + 1);
  }
  if (free >= needed)
    return true;
  std::printf("MemoryCard, %d KB free, %d KB needed for the save\n", free, needed);
  return false;
}

void MemoryCardStorage::CreateSaveFiles(int port)
{
  int cmd = 0, fd = -1;
  const std::string option = m_dir + "/option.sav";
  std::printf("**QT**: cur active file:%d. %s\n", 0, FILE_TABLE[0].name);
  if (m_lib.Open(port, 0, option.c_str(), MC_CREATE) == 0)
  {
    WaitIdle(&cmd, &fd);
    std::printf("create file:%d - %s\n", fd, option.c_str());
    if (fd >= 0)
    {
      if (m_options)
      {
        // Sets two words in each of four 28-byte records, the last ending at byte 108. This
        // changes the caller's option area itself, not just the copy that goes to the card.
        for (int r = 0; r < 4; r++)
        {
          PutU32(m_options + 28 * r + 8, 1);
          PutU32(m_options + 28 * r + 20, 1);
        }
      }
      uint8_t area[256] = {};
      if (m_options)
        std::memcpy(area, m_options, sizeof area);
      if (m_lib.Write(fd, area, int(sizeof area)) == 0)
        WaitIdle();
      if (m_lib.Close(fd) == 0)
        WaitIdle();
    }
  }
  const std::vector<uint8_t> zeros(1024, 0);
  for (int e = 1; e <= 5; e++)
  {
    std::printf("**QT**: cur active file:%d. %s\n", e, FILE_TABLE[e].name);
    // Placeholders get the "mc" ending, so they hold room without being taken for real saves. Step
    // 2 later deletes "qtgames.mc" to make way for "qtgames.sav".
    const std::string path = ReplaceTail(Path(FILE_TABLE[e].name), "mc");
    fd = -1;
    if (m_lib.Open(port, 0, path.c_str(), MC_CREATE) == 0)
      WaitIdle(&cmd, &fd);
    std::printf("create dummy file:%d - %s\n", fd, path.c_str());
    if (fd < 0)
      continue;
    for (uint32_t done = 0; done < FILE_TABLE[e].size;)
    {
      const int chunk = int(FILE_TABLE[e].size - done < 1024 ? FILE_TABLE[e].size - done : 1024);
      int written = -1;
      if (m_lib.Write(fd, zeros.data(), chunk) == 0)
        WaitIdle(&cmd, &written);
      // A short write ends this file only; it is still closed, and the loop goes on to the next
      // one.
      if (written != chunk)
        break;
      done += uint32_t(chunk);
    }
    if (m_lib.Close(fd) == 0)
      WaitIdle();
  }
  fd = -1;
  if (m_lib.Open(port, 0, Path(m_dir).c_str(), MC_CREATE) == 0)
    WaitIdle(&cmd, &fd);
  if (fd >= 0)
  {
    // Nine bytes: the eight letters and the terminating zero.
    if (m_lib.Write(fd, "VEXLORIN", 9) == 0)
      WaitIdle();
    if (m_lib.Close(fd) == 0)
      WaitIdle();
  }
}

// Polls without blocking. Success moves to the next step, a running command leaves the step as it
// is, and a failed one ends the script.
int MemoryCardStorage::WaitStep()
{
  int cmd = 0, result = 0;
  int sync = m_lib.Sync(1, &cmd, &result);
  // Step 0 does not check whether its Mkdir was taken. If nothing is pending after it, the
  // directory step counts as done instead of being retried.
  if (sync == SYNC_IDLE && m_last_cmd == MC_FUNC_MKDIR)
  {
    sync = SYNC_FINISHED;
    cmd = MC_FUNC_MKDIR;
    result = 0;
  }
  if (sync == SYNC_IDLE)
  {
    if (--m_retries < 0)
      return Fail("MemoryCard, Unregistered error\n");
    // The command was lost, so the script goes back to the step that issued it. This relies on
    // each 10 standing directly after its command. After ten such retries in a row the script
    // fails.
    m_step--;
    return CARD_BUSY;
  }
  if (sync == SYNC_RUNNING)
    return CARD_BUSY;
  m_retries = 10;
  const Entry& entry = m_entries[m_entry];
  bool ok = false;
  const char* message = nullptr;
  switch (cmd)
  {
  case MC_FUNC_OPEN:
    ok = result >= 0;
    if (ok)
      m_fd = result;
    message = "MemoryCard, Unable to open file\n";
    break;
  case MC_FUNC_CLOSE:
    ok = result == 0;
    if (ok)
      m_fd = -1;
    message = "MemoryCard, Unable to close file\n";
    break;
  case MC_FUNC_READ:
    // The byte count has to match exactly, so a short read or write counts as a failure.
    ok = result == entry.size;
    message = "MemoryCard, Unable to read file\n";
    break;
  case MC_FUNC_WRITE:
    ok = result == entry.size;
    message = "MemoryCard, Unable to write file\n";
    break;
  case MC_FUNC_FLUSH:
    ok = result == 0;
    message = "MemoryCard, Unable to flush file\n";
    break;
  case MC_FUNC_MKDIR:
    // An existing directory is fine; step 0 even causes that case by issuing Mkdir a second time.
    ok = result == 0 || result == MC_NO_ENTRY;
    message = "MemoryCard, Unable to create directory\n";
    break;
  case MC_FUNC_CHDIR:
    ok = result == 0;
    message = "MemoryCard, Unable to change directory\n";
    break;
  case MC_FUNC_GET_DIR:
    ok = result >= 0;
    if (ok)
      m_listing_count = result;
    message = "MemoryCard, Unable to get directory\n";
    break;
  case MC_FUNC_DELETE:
    ok = result == 0;
    message = "MemoryCard, Unable to delete file\n";
    break;
  case MC_FUNC_FORMAT:
    ok = result == 0;
    message = "MemoryCard, Unable to format card\n";
    break;
  case MC_FUNC_UNFORMAT:
    ok = result == 0;
    message = "MemoryCard, Unable to unformat card\n";
    break;
  case MC_FUNC_RENAME:
    ok = result == 0;
    message = "MemoryCard, Unable to replace file\n";
    break;
  default:
    return CARD_BUSY;
  }
  if (!ok)
    return Fail(message);
  m_step++;
  return CARD_BUSY;
}

// Runs one step per call, so a script spreads over many frames. CARD_BUSY asks for another call;
// CARD_DONE is also the answer when no script is set.
int MemoryCardStorage::ProcessCardCommand()
{
  if (!m_script)
    return CARD_DONE;
  const int code = m_script[m_step];
  Entry& entry = m_entries[m_entry];
  // Wait steps keep the value, as WaitStep needs to know which command it is waiting for. Clearing
  // it elsewhere limits the Mkdir exception to the wait right after step 0.
  if (code != 10)
    m_last_cmd = 0;
  switch (code)
  {
  case 0:
  {
    const std::string dir = "/" + m_dir;
    std::printf("Make Dir Called: %s\n", dir.c_str());
    int rc = m_lib.Mkdir(m_port, 0, dir.c_str());
    if (!m_file_set_made)
    {
      int cmd = 0, result = 0;
      WaitIdle(&cmd, &result, true);
      // MC_NO_ENTRY here means that the directory was already there, so the file set is created
      // only in a new one.
      if (rc == 0 && result != MC_NO_ENTRY)
      {
        CreateSaveFiles(m_port);
        m_file_set_made = true;
      }
      WaitIdle();
      // WaitIdle has used up the first command's result. Issuing it again gives the following wait
      // step something to wait for.
      rc = m_lib.Mkdir(m_port, 0, dir.c_str());
    }
    m_last_cmd = MC_FUNC_MKDIR;
    m_step++;
    (void)rc;
    return CARD_BUSY;
  }
  case 1:
  {
    const std::string dir = "/" + m_dir;
    std::printf("%s\n", dir.c_str());
    m_last_cmd = MC_FUNC_CHDIR;
    return Refused(m_lib.Chdir(m_port, 0, dir.c_str(), nullptr),
                   "MemoryCard, Unable to register ChangeDir command\n");
  }
  case 2:
  {
    const std::string path = Path(entry.name);
    std::printf("Create File: %s\n", path.c_str());
    // Done just for the main save: its placeholder is removed first, which frees that room for the
    // new file, and option.sav is rewritten along with it.
    if (path.find("qtgames.sav") != std::string::npos)
    {
      const std::string reservation = ReplaceTail(path, "mc");
      std::printf("**QT**:delete dummy MC file:%s\n", reservation.c_str());
      if (m_lib.Delete(m_port, 0, reservation.c_str()) == 0)
        WaitIdle();
      std::printf("**QT**:create the option.sav\n");
      uint8_t area[256] = {};
      if (m_options)
        std::memcpy(area, m_options, sizeof area);
      WriteWhole(m_port, Path("option.sav"), area, int(sizeof area));
    }
    // A new file a pulled card left behind would be written into, not replaced.
    const std::string fresh = path + NEW_SUFFIX;
    if (m_lib.Delete(m_port, 0, fresh.c_str()) == 0)
      WaitIdle();
    const int rc = m_lib.Open(m_port, 0, fresh.c_str(), MC_CREATE);
    if (path.find("qtgames.sav") != std::string::npos)
      m_created = true;
    m_last_cmd = MC_FUNC_OPEN;
    return Refused(rc, "MemoryCard, Unable to register FileOpen command\n");
  }
  case 3:
    m_last_cmd = MC_FUNC_OPEN;
    return Refused(m_lib.Open(m_port, 0, Path(m_save_name).c_str(), MC_READ),
                   "MemoryCard, Unable to register FileOpen command\n");
  case 4:
  {
    m_last_cmd = MC_FUNC_READ;
    const int rc = m_lib.Read(m_fd, entry.data, entry.size);
    if (rc == 0)
      std::printf("****QTQ****:Read MC, file:%d, size:%d\n", m_fd, entry.size);
    return Refused(rc, "MemoryCard, Unable to register FileRead command\n");
  }
  case 5:
  {
    m_last_cmd = MC_FUNC_WRITE;
    const int rc = m_lib.Write(m_fd, entry.data, entry.size);
    // Set when the library takes the command; the wait step that follows checks the byte count.
    if (rc == 0 && m_created && m_entry == 2)
      m_written = true;
    return Refused(rc, "MemoryCard, Unable to register FileWrite command\n");
  }
  case 6:
  {
    m_last_cmd = MC_FUNC_CLOSE;
    const int fd = m_fd;
    const int rc = m_lib.Close(fd);
    if (rc == 0 && m_created && m_written)
      m_closed = true;
    if (rc == 0)
      std::printf("***QTQ***:MC file closed - %d\n", fd);
    return Refused(rc, "MemoryCard, Unable to register FileClose command\n");
  }
  case 7:
    for (int e = 0; e < 3; e++)
    {
      bool found = false;
      // Names are compared without regard to case, and the entry must also have attribute bit
      // 0x0080. Only the 32 entries that m_listing can hold are searched.
      for (int i = 0; i < m_listing_count && i < 32 && !found; i++)
        found = strcasecmp(m_listing[i].name, m_entries[e].name.c_str()) == 0 &&
                (m_listing[i].attr & 0x0080) != 0;
      if (!found)
        return Fail("MemoryCard, Bad data, validation error\n");
    }
    m_step++;
    return CARD_BUSY;
  case 8:
  {
    const int words = int(m_buffer.size() / 4);
    uint32_t stored;
    std::memcpy(&stored, m_buffer.data(), 4);
    if (words < 1 || SaveWordChecksum(m_buffer.data(), words) != stored)
      return Fail("MemoryCard, Checksum Error, Save file possibly corrupt\n");
    // Leaves out the padding: for a 10-byte load the buffer holds 12 data bytes and 10 are copied.
    // The destination is untouched if the checksum failed.
    const int n = m_load_size < int(m_buffer.size()) - 4 ? m_load_size : int(m_buffer.size()) - 4;
    if (m_destination && n > 0)
      std::memcpy(m_destination, m_buffer.data() + 4, size_t(n));
    m_step++;
    return CARD_BUSY;
  }
  case 9:
    m_script = nullptr;
    return CARD_DONE;
  case 10:
    return WaitStep();
  case 11:
  {
    m_last_cmd = MC_FUNC_GET_DIR;
    const std::string pattern = "/" + m_dir + "/*";
    return Refused(m_lib.GetDir(m_port, 0, pattern.c_str(), 0, 32, m_listing),
                   "MemoryCard, Unable to register GetDir command\n");
  }
  case 12:
  {
    const int count = m_listing_count < 32 ? m_listing_count : 32;
    // With three listed entries, indexes 0 to 2 are the files, 3 is the directory itself, which
    // goes last because it has to be empty, and 4 ends the loop by skipping to the 9.
    if (m_delete_index > count)
    {
      while (m_script[m_step] != 9)
        m_step++;
      return CARD_BUSY;
    }
    std::string target;
    if (m_delete_index == count)
      target = "/" + m_dir;
    else if (m_listing[m_delete_index].attr & 0x0020)
    {
      // The step stays where it is, so the next call looks at the next entry.
      m_delete_index++;
      return CARD_BUSY;
    }
    else
      target = Path(m_listing[m_delete_index].name);
    // Holds a full path here, unlike in the other scripts, and step 14 uses it as it stands.
    // StartSave and StartLoad set entry 2 afresh.
    m_entries[2].name = target;
    m_delete_index++;
    m_step++;
    return CARD_BUSY;
  }
  case 13:
    m_last_cmd = MC_FUNC_FLUSH;
    return Refused(m_lib.Flush(m_fd), "MemoryCard, Unable to register FileFlush command\n");
  case 14:
  {
    m_last_cmd = MC_FUNC_DELETE;
    const int rc = m_lib.Delete(m_port, 0, entry.name.c_str());
    if (rc == 0)
      std::printf("Delete File: %s\n", entry.name.c_str());
    return Refused(rc, "MemoryCard, Unable to register FileDelete command\n");
  }
  case 15:
    m_last_cmd = MC_FUNC_FORMAT;
    return Refused(m_lib.Format(m_port, 0), "MemoryCard, Unable to register FormatCard command\n");
  case 16:
    m_last_cmd = MC_FUNC_UNFORMAT;
    return Refused(m_lib.Unformat(m_port, 0),
                   "MemoryCard, Unable to register UnformatCard command\n");
  case 17:
    m_loop_mark = m_step;
    m_step++;
    return CARD_BUSY;
  case 18:
    // Returns to the 17 itself, which sets the same mark again before the next round.
    m_step = m_loop_mark;
    return CARD_BUSY;
  case 22:
  {
    m_last_cmd = MC_FUNC_RENAME;
    const std::string fresh = Path(entry.name) + NEW_SUFFIX;
    // The source is a full path, the new name a bare one, as in WriteWhole.
    return Refused(m_lib.Rename(m_port, 0, fresh.c_str(), entry.name.c_str()),
                   "MemoryCard, Unable to register FileRename command\n");
  }
  case 19:
  case 20:
  case 21:
    // 19, 20 and 21 select entries 0, 1 and 2. The reference taken above still names the old
    // entry, so the choice counts from the next step on.
    m_entry = code - 19;
    m_step++;
    return CARD_BUSY;
  default:
    return Fail("MemoryCard, Unregistered error\n");
  }
}
