// board_settings.cpp -- the BOARD_* table and the parsers of its lists.
#include "board/host/board_settings.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "board/bus/board.h"
#include "board/bus/ram.h"
#include "board/devices/controller.h"
#include "board/net/net_segment.h"
#include "console/base/settings.h"

namespace board
{
namespace
{
// Pairs a word of the BOARD_TRACE list with the TRACE_* bits it turns on. CheckTrace and
// TraceKinds both search the one table, so a word added here is accepted and takes effect
// together.
struct TraceWord
{
  const char* name;
  // A mask rather than an index, so one word may stand for several kinds, as "all" does with every
  // bit set.
  uint32_t kinds;
};
// The words are also spelled out in CheckTrace's message and in the BOARD_TRACE help text; a new
// row needs both of those changed by hand.
constexpr TraceWord TRACE_WORDS[] = {
    {"lamps", TRACE_LAMPS},       {"latches", TRACE_LATCHES}, {"meter", TRACE_METER},
    {"watchdog", TRACE_WATCHDOG}, {"bram", TRACE_BRAM},       {"reset", TRACE_RESET},
    {"bus", TRACE_BUS},           {"regs", TRACE_REGS},       {"video", TRACE_VIDEO},
    {"sound", TRACE_SOUND},       {"disk", TRACE_DISK},       {"serial", TRACE_SERIAL},
    {"clock", TRACE_CLOCK},       {"net", TRACE_NET},         {"all", ~0u},
};

// Strips spaces and tabs only, from both ends. Text that is all blanks comes back empty, and the
// result still points into the caller's characters.
std::string_view Trim(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Calls fn on each comma-separated entry; stops at the first it refuses.
template <typename Fn> bool EachEntry(std::string_view list, Fn fn)
{
  // An empty list never reaches fn and counts as success, which is how an empty setting passes. A
  // trailing comma adds no entry, since the rest after it is empty, but a leading or doubled comma
  // hands fn an empty one.
  while (!list.empty())
  {
    const size_t comma = list.find(',');
    // With no comma left, find gives npos and substr takes the whole rest as the last entry.
    if (!fn(Trim(list.substr(0, comma))))
      return false;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return true;
}

// Entries KEY[=ARG]: fn(entry, key, arg, whether there was an ARG).
template <typename Fn> bool EachKeyed(std::string_view list, Fn fn)
{
  // The views passed on point into the list, so fn must copy whatever it keeps beyond the call.
  return EachEntry(list,
                   [&](std::string_view entry)
                   {
                     // Splits at the first '='. For "timeout=7" the key is "timeout" and the
                     // argument "7"; without '=' the key is the whole entry. Blanks around the '='
                     // are not trimmed.
                     const size_t eq = entry.find('=');
                     // Kept apart from an empty argument: "timeout" and "timeout=" both give an
                     // empty arg, yet ParseDiskFaults takes the first and refuses the second.
                     const bool has_arg = eq != std::string_view::npos;
                     return fn(entry, entry.substr(0, eq),
                               has_arg ? entry.substr(eq + 1) : std::string_view(), has_arg);
                   });
}

// Reads an unsigned decimal or 0x-prefixed number that must fill the whole text; signs and blanks
// are refused. On failure value keeps what it held. A leading zero does not mean octal: "010" is
// 10.
bool ParseNumber(std::string_view text, uint32_t& value)
{
  // More than two characters are required, so a bare "0x" is read as decimal and fails at the 'x'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex)
    text.remove_prefix(2);
  // Ten digits after the prefix is the limit, which keeps the 64-bit sum below from overflowing:
  // ten hex digits stay under 2^40.
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t v = 0;
  for (const char c : text)
  {
    const int d = c >= '0' && c <= '9'          ? c - '0'
                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : -1;
    if (d < 0)
      return false;
    v = v * (hex ? 16 : 10) + uint64_t(d);
  }
  // Ten digits can still exceed 32 bits: 4294967295 passes, 4294967296 is refused.
  if (v > 0xFFFFFFFFu)
    return false;
  value = uint32_t(v);
  return true;
}

// Like the other Check functions here, returns an empty string to accept the value and otherwise
// the message that explains the refusal.
std::string CheckTrace(const std::string& value)
{
  std::string bad;
  EachEntry(value,
            [&](std::string_view word)
            {
              for (const TraceWord& w : TRACE_WORDS)
                if (word == w.name)
                  return true;
              bad = word;
              return false;
            });
  return bad.empty() ? ""
                     : "\"" + bad +
                           "\" is not traced: use lamps, latches, meter, watchdog, bram, reset, "
                           "bus, regs, video, sound, disk, serial, clock, net or all, separated by "
                           "commas";
}

// Indexed by DiskFault::Kind in both directions, by DiskFaultName and ParseDiskFaults, so the
// order must follow that enum.
constexpr const char* DISK_FAULT_NAMES[] = {
    "absent",       "never-ready", "uncorrectable", "id-not-found", "abort",
    "address-mark", "track0",      "correctable",   "write-fault",  "timeout"};
// Catches a kind added without a name, but compares only the counts; the order is not checked.
static_assert(std::size(DISK_FAULT_NAMES) == DiskFault::KINDS);

// Runs the real parser and drops its list, so the check and the parser cannot disagree on the
// syntax.
std::string CheckDiskFaults(const std::string& value)
{
  std::vector<DiskFault> faults;
  std::string why;
  return ParseDiskFaults(value, faults, why) ? "" : why;
}

std::string CheckClock(const std::string& value)
{
  int64_t seconds = 0;
  // Empty and "host" are let through before the date parser is tried; the seconds it yields are
  // not used here.
  return value.empty() || value == "host" || ParseClockText(value, seconds)
             ? ""
             : "\"" + value + "\" is not a date: use \"YYYY-MM-DD HH:MM:SS\" (1960-2059) or host";
}

std::string CheckFaults(const std::string& value)
{
  std::vector<Fault> faults;
  std::string why;
  return ParseFaults(value, faults, why) ? "" : why;
}

// A trial run of ParseNetFaults: the parsed numbers are discarded and only its verdict and message
// count.
std::string CheckNetFaults(const std::string& value)
{
  int lose = 0, delay = 0, ms = 0;
  std::string why;
  return ParseNetFaults(value, lose, delay, ms, why) ? "" : why;
}

std::string CheckPeers(const std::string& value)
{
  return NetPeerList(value) ? "" : "\"" + value + "\" is no list of cabinets 0-7";
}
} // namespace

// Hands the BOARD_* table to the console's settings. A row gives the name, the default and the
// help text, then where needed a rule for the value.
void RegisterBoardSettings()
{
  // The rule is a choice list such as "on|off" or a range such as "int:1:1000"; rows with a list
  // syntax of their own pass nullptr there and a Check function after it. The top of
  // BOARD_NET_PORT's range leaves room for the cabinet number: 65527 + 7 = 65534 is still a valid
  // port.
  console::AddSettings({
      {"BOARD_BRAM", "",
       "battery RAM file (32,768 bytes, made blank when missing; empty: kept for the run only)"},
      {"BOARD_WATCHDOG_MS", "1000", "watchdog time: a board unfed this long resets",
       "int:1:600000"},
      {"BOARD_TRACE", "",
       "trace on stderr: lamps, latches, meter, watchdog, bram, reset, bus, regs, video, sound, "
       "disk, serial, clock, net or all",
       nullptr, CheckTrace},
      {"BOARD_FAULTS", "",
       "board faults: bram-stuck=LANE[:VALUE], clock-mute, clock-echo (docs/board.md)", nullptr,
       CheckFaults},
      {"BOARD_RTC", "",
       "the board's clock at start: \"YYYY-MM-DD HH:MM:SS\" or host (empty: 2000-01-01 on the "
       "virtual clock, the host's time on the real one)",
       nullptr, CheckClock},
      {"BOARD_UART", "off",
       "the serial port's host side: off, or pty (a terminal, its name printed)", "off|pty"},
      {"BOARD_UART_IN", "",
       "file of lines \"RETRACE TEXT\" the serial port receives (each ended by a carriage "
       "return) at that retrace of the run"},
      {"BOARD_UART_OUT", "", "file the serial port's characters are written to"},
      {"BOARD_UART_FD", "", "set by the board: the serial port's terminal"},
      {"BOARD_UART_OUT_FD", "", "set by the board: BOARD_UART_OUT's descriptor"},
      {"BOARD_BATTERY", "good", "the battery the board reports: good or weak", "good|weak"},
      {"BOARD_DIAG_SWITCHES", "0", "developer switches held (bits 1-15 of the diagnostic word)",
       "int:0:0xFFFE"},
      {"BOARD_FP_TRAPS", "off",
       "floating-point traps of the board: on stops the image at a divide by zero, overflow "
       "or invalid operation; off counts them",
       "off|on"},
      {"BOARD_SOUND", "normal",
       "the sound processor: normal; mute (never boots), old (version 0x0106) or slow (takes "
       "port words slowly) for fault tests",
       "normal|mute|old|slow"},
      {"BOARD_SOUND_VERSION", "0x0107", "the version the sound processor reports", "int:0:0xFFFF"},
      {"BOARD_SOUND_HELLO", "0x5555", "the word the sound processor says after a port reset",
       "int:0:0xFFFF"},
      {"BOARD_SOUND_CHECKSUMS", "16",
       "the checksum words the sound processor replies with (a fault test's short or long list)",
       "int:0:64"},
      {"BOARD_SOUND_LOG_WORDS", "0",
       "words the sound processor's error log starts with (an odd count: a fault test's "
       "damaged log)",
       "int:0:64"},
      {"BOARD_DISK_MODEL", "BOARD DISK", "the model the drive identifies as (40 characters)"},
      {"BOARD_DISK_FAULTS", "",
       "the drive's faults, e.g. \"uncorrectable=100-103,timeout=7\" (docs/board.md)", nullptr,
       CheckDiskFaults},
      {"BOARD_DISK_MBPS", "8", "the drive's transfer rate in MB/s of board time", "int:1:1000"},
      {"BOARD_VIDEO_THREADS", "0",
       "threads the video chip draws triangles on (0: up to 4, as the host has cores)", "int:0:64"},
      {"BOARD_MAP", "", "file mapping pad buttons to the cabinet's controls (docs/board.md)"},
      {"BOARD_NET", "on", "the ethernet cable: on, or off (unplugged: no link)", "on|off"},
      {"BOARD_NET_ID", "",
       "the cabinet's number on the host's segment (0-7; empty: alone on its cable)",
       "0|1|2|3|4|5|6|7"},
      {"BOARD_NET_PORT", "47110",
       "the segment's first UDP port on 127.0.0.1: cabinet k binds this + k", "int:1024:65527"},
      {"BOARD_NET_PEERS", "0-7", "the cabinets frames are sent to, e.g. \"0-2\" or \"0,3\"",
       nullptr, CheckPeers},
      {"BOARD_NET_FAULTS", "",
       "frames the segment loses or holds back: lose=PERCENT, delay=PERCENT:MS", nullptr,
       CheckNetFaults},
      {"BOARD_DISK", "", "set by the board: its DISK image"},
      {"BOARD_RAM_FD", "", "set by the board: descriptor of its RAM"},
      {"BOARD_BRAM_FD", "", "set by the board: descriptor of its battery RAM"},
      {"BOARD_ERROR_EPC", "0", "set by the board: ErrorEPC across a reset", "int:0:0xFFFFFFFF"},
  });
}

// ORs together the bits of the listed words: "lamps,bus" gives TRACE_LAMPS | TRACE_BUS, and an
// empty list gives 0.
uint32_t TraceKinds(const std::string& list)
{
  uint32_t kinds = 0;
  EachEntry(list,
            [&](std::string_view word)
            {
              for (const TraceWord& w : TRACE_WORDS)
                if (word == w.name)
                  kinds |= w.kinds;
              // Unknown words are passed over instead of ending the walk; reporting them is left
              // to CheckTrace.
              return true;
            });
  return kinds;
}

// Fills faults in list order. On a refused entry it returns false with why set, and faults still
// holds the entries before it; on success why is left untouched.
bool ParseFaults(const std::string& list, std::vector<Fault>& faults, std::string& why)
{
  faults.clear();
  return EachKeyed(
      list,
      [&](std::string_view entry, std::string_view key, std::string_view arg, bool has_arg)
      {
        // The clock faults take no argument, so "clock-mute=1" falls through to the refusal below.
        if ((key == "clock-mute" || key == "clock-echo") && !has_arg)
        {
          faults.push_back({key == "clock-mute" ? Fault::ClockMute : Fault::ClockEcho});
          return true;
        }
        if (key == "bram-stuck")
        {
          // Splits LANE[:VALUE]. A plain "bram-stuck" has an empty argument, which ParseNumber
          // refuses, so the lane is required.
          const size_t colon = arg.find(':');
          Fault f{Fault::BramStuck};
          // Without a colon f.value keeps the default Fault gives it. With one, the value must fit
          // a byte: "bram-stuck=5:255" is taken, "bram-stuck=5:256" is not.
          if (ParseNumber(arg.substr(0, colon), f.where) && f.where < BRAM_LANES &&
              (colon == std::string_view::npos ||
               (ParseNumber(arg.substr(colon + 1), f.value) && f.value <= 0xFF)))
          {
            faults.push_back(f);
            return true;
          }
        }
        why = "\"" + std::string(entry) +
              "\" is not a fault: use bram-stuck=LANE[:VALUE] (LANE 0-32767, VALUE 0-255), "
              "clock-mute or clock-echo, separated by commas";
        return false;
      });
}

// The reverse of the lookup in ParseDiskFaults. The kind is not range-checked, so it must be a
// real one, below KINDS.
const char* DiskFaultName(DiskFault::Kind kind)
{
  return DISK_FAULT_NAMES[kind];
}

// Works like ParseFaults, clearing the list first and stopping at the first bad entry, but the
// form of argument allowed depends on the kind.
bool ParseDiskFaults(const std::string& list, std::vector<DiskFault>& faults, std::string& why)
{
  faults.clear();
  return EachKeyed(
      list,
      [&](std::string_view entry, std::string_view key, std::string_view arg, bool has_arg)
      {
        // Comparing with a string_view compares the characters, not the pointers.
        const auto name = std::find(std::begin(DISK_FAULT_NAMES), std::end(DISK_FAULT_NAMES), key);
        if (name != std::end(DISK_FAULT_NAMES))
        {
          // The position in the name table is the kind itself.
          DiskFault f{DiskFault::Kind(name - std::begin(DISK_FAULT_NAMES))};
          // These two concern the whole drive, so they refuse any argument, while the kinds in the
          // next line work with or without a range.
          const bool whole = f.kind == DiskFault::Absent || f.kind == DiskFault::NeverReady;
          const bool optional = f.kind == DiskFault::WriteFault || f.kind == DiskFault::Timeout;
          const bool single = f.kind == DiskFault::Correctable;
          const size_t dash = arg.find('-');
          bool ok = false;
          // With no argument, first and last stay at DiskFault's defaults. The kinds that are
          // neither whole nor optional need an LBA and are refused here.
          if (!has_arg)
            ok = whole || optional;
          else if (!whole && ParseNumber(arg.substr(0, dash), f.first))
          {
            // A lone LBA is a range of one: "timeout=7" gives first 7 and last 7.
            f.last = f.first;
            // Both ends are inclusive: "uncorrectable=100-103" gives 100 and 103, "103-100" is
            // refused, and "correctable=5-6" fails because that kind takes a single LBA.
            ok = dash == std::string_view::npos ||
                 (!single && ParseNumber(arg.substr(dash + 1), f.last) && f.last >= f.first);
          }
          if (ok)
          {
            faults.push_back(f);
            return true;
          }
        }
        // Reached both by an unknown name and by a known one with a wrong argument, so the message
        // lists the form for every kind.
        why = "\"" + std::string(entry) +
              "\" is not a disk fault: use absent, never-ready, correctable=LBA, "
              "write-fault[=RANGE], "
              "timeout[=RANGE], or uncorrectable, id-not-found, abort, address-mark or track0 "
              "with =RANGE (LBA or FIRST-LAST), separated by commas";
        return false;
      });
}
} // namespace board
