// disc.h -- the disc in the drive: a host folder or an ISO 9660 image, read by 2048-byte sector.
//
// Serves the CD/DVD libraries of both processors (file search, sector reads, drive state, disc
// type), program and module loading (a disc file's bytes at a host path) and the main
// processor's "cdrom0:" files. A folder disc gets deterministic sector numbers: its files, in
// the order of their upper-case paths, each start on a fresh sector after a system area of
// FOLDER_SYSTEM_SECTORS. Faults (read errors, a drive that is not ready, no disc) are injected
// per disc, by tests or from CONSOLE_FAULTS.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console::hw
{
constexpr uint32_t SECTOR_SIZE = 2048;
constexpr uint32_t FOLDER_SYSTEM_SECTORS = 23; // sectors before a folder disc's first file
constexpr uint32_t ANY_SECTOR = 0xFFFFFFFF;    // a fault that hits whatever sector is read

// Disc types the drive reports.
constexpr int DISC_TYPE_NONE = 0x00; // no disc in the drive
constexpr int DISC_TYPE_CD = 0x12;
constexpr int DISC_TYPE_DVD = 0x14;

// Results of a read, as the drive reports them after a command (0: none).
constexpr int DISC_OK = 0x00;
constexpr int DISC_ERROR_NO_DISC = 0x12;   // the drive holds no disc
constexpr int DISC_ERROR_NOT_READY = 0x13; // the drive is still spinning up
constexpr int DISC_ERROR_RANGE = 0x32;     // a sector past the end of the disc
constexpr int DISC_ERROR_READ = 0x30;      // a sector could not be read
constexpr int DISC_ERROR_TRAY = 0x31;      // the tray was opened during the read

// A file on the disc.
struct DiscFile
{
  std::string
      path; // path on the disc with '/' separators and no version, e.g. "MODULES2/HUB_D.IRX"
  uint32_t lsn = 0;  // first sector
  uint32_t size = 0; // bytes
};

class Disc
{
public:
  // Opens a disc folder or ISO 9660 image. nullptr on failure with the reason in *error
  // (a missing path, an image whose volume descriptor or directory records are bad).
  // Latency, disc type and faults start from CONSOLE_DISC_LATENCY_US, CONSOLE_DISC_TYPE and
  // CONSOLE_FAULTS.
  static std::unique_ptr<Disc> Open(const std::string& path, std::string* error);

  ~Disc();
  Disc(const Disc&) = delete;
  Disc& operator=(const Disc&) = delete;

  // The host path this disc was opened from and whether it is an image.
  const std::string& Source() const;
  bool IsImage() const;

  // Finds a file by name: case-insensitive, '\\' or '/' separators, leading separator
  // optional, a trailing ";N" version ignored ("\\MODULES\\SIO2MAN.IRX;1").
  std::optional<DiscFile> Find(std::string_view name) const;

  // Every file of the disc, in sector order.
  const std::vector<DiscFile>& Files() const;

  // Sectors on the disc; reads at or past it fail with DISC_ERROR_RANGE.
  uint32_t SectorCount() const;

  // Reads count sectors from lsn into dst (count * SECTOR_SIZE bytes). Returns DISC_OK or an
  // error code; on error dst is left unchanged. Thread-safe. Sectors that hold no file data
  // (the system area, the tail of a file's last sector) read as zeros.
  int ReadSectors(uint32_t lsn, uint32_t count, void* dst);

  // Drive state: true once the drive can read. A disc with a not-ready fault answers false
  // for that many queries; a disc with the no-disc fault answers false until it is cleared.
  bool IsReady();

  // DISC_TYPE_CD or DISC_TYPE_DVD (CONSOLE_DISC_TYPE), DISC_TYPE_NONE while the no-disc
  // fault is set.
  int Type() const;
  void SetType(int type);

  // Added time of each read command in microseconds (CONSOLE_DISC_LATENCY_US). The caller
  // accounts it on its clock; the device never sleeps.
  uint32_t LatencyUs() const;
  void SetLatencyUs(uint32_t us);

  // A host path holding exactly the file's bytes, for exec and dlopen: a folder disc's own
  // file, or, for an image, a copy extracted once into a cache folder under TMPDIR (made
  // executable). Empty on failure with the reason in *error.
  std::string HostPath(const DiscFile& file, std::string* error);

  // ---- faults (tests; CONSOLE_FAULTS gives the same at open) ----
  // The next count reads of lsn (ANY_SECTOR: of any sector) fail with code.
  //   "disc-read-error=LSN"    one DISC_ERROR_READ at that sector
  //   "disc-read-errors=N"     the next N reads fail with DISC_ERROR_READ
  //   "disc-tray-errors=N"     the next N reads fail with DISC_ERROR_TRAY
  //   "disc-not-ready=N"       the next N drive-state queries say not ready
  //   "disc-none"              no disc in the drive
  void InjectReadError(int code, uint32_t count = 1, uint32_t lsn = ANY_SECTOR);
  void InjectNotReady(uint32_t queries);
  void SetNoDisc(bool no_disc);
  void ClearFaults();

  // Applies the disc entries of a CONSOLE_FAULTS list ("disc-read-error=120,card0=..."); other
  // entries are left to their devices. Returns false (with *error) for a malformed disc entry.
  bool ApplyFaults(std::string_view faults, std::string* error);

private:
  struct Impl; // host files, lookup tables and fault state
  Disc();
  std::unique_ptr<Impl> m_impl;
};

// Normalises a disc name for lookup: separators to '/', no leading separator, no ";N"
// version or trailing '.', upper case ("\\data\\a.bin;1" -> "DATA/A.BIN").
std::string NormaliseDiscName(std::string_view name);

// The disc in the drive, shared by every library of the process: opened from CONSOLE_DISC on
// first use. nullptr when the setting is empty or the disc cannot be opened (logged once).
std::shared_ptr<Disc> CurrentDisc();

// Puts a disc in the drive (nullptr empties it) in place of CONSOLE_DISC's. Tests and the
// boot program call it.
void SetCurrentDisc(std::shared_ptr<Disc> disc);

// Takes the disc out of the drive so that the next CurrentDisc() opens CONSOLE_DISC again,
// after the setting changed.
void ReloadCurrentDisc();
} // namespace console::hw
