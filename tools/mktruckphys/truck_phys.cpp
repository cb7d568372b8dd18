// truck_phys.cpp -- the trucks' physics data objects and the surface type tables.
#include "tools/mktruckphys/truck_phys.h"

#include <sstream>

#include "tools/mkrecord/record_text.h"

namespace truckphys
{
namespace
{
// Light trucks (1 and 13) keep their built-in set; the others vary it a little, each object
// holding the three-byte id, a vector key and single floats.
const char* const TABLE = R"(# index code key=value ...
0 BRUTUS MASS=33500 STABALIZER=0.2,0.001,0.2 FRONT_SPRING_K=182000
1 LIGHTA MASS=28000 TOP_SPEED_MPH=415 WTSHIFT_MAX_FORCE=575,125,450
2 OXHAUL MASS=34500 TOP_SPEED_MPH=380 REAR_SPRING_K=230000
3 RAMROD MASS=33000 DRIVE_ACCEL=0.072 STABALIZER=0.22,0.001,0.2
4 GRAVEL MASS=33200 FRONT_TIRE_MASS=520 REAR_TIRE_MASS=620
5 DOZERX MASS=35000 TOP_SPEED_MPH=375 CUBIC_STEER=0.55
6 TITANO MASS=34000 HIGH_TURN_RAD=260 LOW_TURN_RAD=42
7 BOULDR MASS=33800 REAR_SHOCK_BIAS=1.25 FRONT_SHOCK_BIAS=1.25
8 MAULER MASS=32500 TOP_SPEED_MPH=390 AIR_DRAG=1.1
9 STOMPR MASS=33000 SLIDE_DECAY=0.55 WTSHIFT_MAX_FORCE=560,125,440
10 CRUSHR MASS=33600 DRIVE_ACCEL=0.068 ENGINE_INERTIA_SCALE=1.1
11 BISONX MASS=34200 TOP_SPEED_MPH=382 FRONT_SLIP_DECAY=0.32
12 WARHOG MASS=32800 REAR_SLIP_RETURN=0.22 SPEED_TRACTION=105
13 LIGHTB MASS=28000 TOP_SPEED_MPH=415 NITRO_BONUS_MPH=15
14 QUAKER MASS=33300 MASS_SHIFT_REAR=0.53 RPM_UNIT_FLUTTER=0.025
15 REDEYE MASS=32900 TOP_SPEED_MPH=388 POWERSLIDE_TRACTION=0.88
)";

// A float as the record text reads one (with its point).
std::string Float(const std::string& v)
{
  // A number with no point or exponent gets ".0" appended, so "33500" becomes "33500.0", while
  // "0.2" and "1e3" pass through unchanged.
  return v.find_first_of(".eE") == std::string::npos ? v + ".0" : v;
}
} // namespace

// The built-in table in the same format PhysicsTexts reads, so printing it gives a valid starting
// point for an edited table. Each call returns the same string.
const std::string& Table()
{
  // Built from the literal on the first call and kept until the program exits, so callers may hold
  // the reference or its c_str().
  static const std::string table = TABLE;
  return table;
}

// Turns each truck line into a pair of object name and record text, in table order. It is all or
// nothing: the first bad line sets *error and returns an empty list, dropping the trucks already
// gathered. A table of nothing but blank and '#' lines also returns an empty list but leaves
// *error untouched, which is how mktruckphys comes to report "no trucks".
std::vector<std::pair<std::string, std::string>> PhysicsTexts(const std::string& table,
                                                              std::string* error)
{
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line))
  {
    // Only a truly empty line or a '#' in the first column is skipped. A line of spaces or an
    // indented '#' goes on to the field check and is rejected.
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream words(line);
    int index = -1;
    std::string code;
    // The stream test comes first, so the range and length tests only see fields that were read.
    // Six characters are required because the code is set between "DVP" and "P0", which keeps each
    // object name at eleven characters. Repeated indices or codes are not checked and give one
    // pair each.
    if (!(words >> index >> code) || index < 0 || index > 15 || code.size() != 6)
    {
      *error = "bad truck line: " + line;
      return {};
    }
    // The id's three numbers are written directly and not through Float, so they stay whole
    // numbers. Truck 3 gets "TRUCK_ID vec3 3 1 0".
    std::string text = "BEGIN_RECORD NO_KEY\nTRUCK_ID vec3 " + std::to_string(index) + " 1 0\n";
    std::string pair;
    while (words >> pair)
    {
      // The split is at the first '='. The key is not checked against any list here; it goes into
      // the record text as it stands, for mkrecord::Parse to read.
      const size_t eq = pair.find('=');
      if (eq == std::string::npos)
      {
        *error = "bad key=value: " + pair;
        return {};
      }
      std::string values = pair.substr(eq + 1), item, list;
      std::istringstream parts(values);
      int n = 0;
      // The comma operator keeps the append and the count in one statement. "0.2,0.001,0.2" gives
      // the list " 0.2 0.001 0.2" and n = 3.
      while (std::getline(parts, item, ','))
        list += " " + Float(item), ++n;
      // "KEY=" with nothing behind it yields no items, so n is 0 and it is refused here, as two
      // values or more than three are.
      if (n != 1 && n != 3)
      {
        *error = "a value or three: " + pair;
        return {};
      }
      // The list already starts with a space, so none follows the type word. MASS=33500 becomes
      // "MASS one 33500.0", and three values become "STABALIZER vec3 0.2 0.001 0.2".
      text += pair.substr(0, eq) + (n == 3 ? " vec3" : " one") + list + "\n";
    }
    // BRUTUS gives "DVPBRUTUSP0", which serves as the output file's name in mktruckphys and as the
    // entry's name in Entries(). A line with no key=value pairs still yields a record, holding
    // just the id.
    out.emplace_back("DVP" + code + "P0", text);
  }
  return out;
}

// A spawner that names its particle type by id sets the index to 0xFFFF: an index the track's
// types cover would replace the id.
std::string SurfaceText(bool track)
{
  // The track's own table is a short one of two types and returns at once. The code below builds
  // the longer common table. In both, each BEGIN_RECORD starts the next surface type.
  if (track)
    return "BEGIN_RECORD NO_KEY\n"
           "SURFACE_TYPE_NAME str Gravel\n"
           "FLAGS one 0x2\n"
           "PEAK_FRICTION one 0.85\n"
           "SLIP_FRICTION one 0.65\n"
           "RESISTANCE one 0.03\n"
           "SPAWN_PARTICLE_TYPE one 65535\n"
           "SPAWN_PARTICLE_TYPEID one 1\n"
           "SPAWN_PARTICLE_FLAGS one 0x2\n"
           "SPAWN_PARTICLE_VOLUME one 1.0\n"
           "SPAWN_PARTICLE_VOLUME_FORMULA str v\n"
           "SPAWN_PARTICLE_SIZE one 1.0\n"
           "SPAWN_PARTICLE_ALPHA one 160.0\n"
           "SPAWN_PARTICLE_DELTA_ALPHA one -6.0\n"
           "SPAWN_PARTICLE_LIFESPAN one 20\n"
           "BEGIN_RECORD NO_KEY\n"
           "SURFACE_TYPE_NAME str Gravity pad\n"
           "FLAGS one 0x82\n"
           "PEAK_FRICTION one 1.0\n"
           "SLIP_FRICTION one 0.8\n"
           "ANTI_GRAVITY one 0.5\n"
           "GRAVITY_RESTORE one 0.05\n";
  std::string t;
  // Appends the six lines of one sound to t. They carry no BEGIN_RECORD, so they belong to
  // whichever surface was opened last: a call must stay between its surface's text and the next
  // BEGIN_RECORD. The prefix selects the sound, "" giving SOUND_ID and "SLIDE_" giving
  // SLIDE_SOUND_ID.
  auto sounds = [&t](const char* prefix, unsigned id)
  {
    // Made a std::string because two char pointers cannot be joined with +.
    const std::string p = prefix;
    // The id is written in decimal, so 0x1a2b3c01 appears as 439041025. Volume, pitch, priority
    // and deltas are the same for every call.
    t += p + "SOUND_ID one " + std::to_string(id) + "\n" + p + "SOUND_VOL one 200\n" + p +
         "SOUND_PITCH one 127\n" + p + "SOUND_PRIORITY one 3\n" + p + "SOUND_DELTA_VOL one 20\n" +
         p + "SOUND_DELTA_PITCH one 300\n";
  };
  // The impact thresholds are severities, the hit's speed into the wall over the top speed.
  static const char* const IMPACT_SEVERITY[4] = {"0.02", "0.1", "0.25", "0.5"};
  // The OO values are reciprocals of a range and must change with its limits: SLIDE_OO_SLIDE_RANGE
  // is 1 / (0.8 - 0.1) = 1.4286, and SKID_OO_SKID_RANGE is 1.25 = 1 / (1 - 0.2).
  t += "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Tarmac\n"
       "FLAGS one 0x2\n"
       "PEAK_FRICTION one 1.0\n"
       "SLIP_FRICTION one 0.8\n"
       "RESISTANCE one 0.0\n"
       // A clean road throws no mud.
       "DIRT_SPRAY_SCALE one 0.0\n"
       "FFB_WHEEL_SCALE one 1.0\n"
       "SLIDE_MIN_SLIDE one 0.1\n"
       "SLIDE_MIN_SPEED one 10.0\n"
       "SLIDE_MAX_SLIDE one 0.8\n"
       "SLIDE_OO_SLIDE_RANGE one 1.4286\n"
       "SKID_MIN_SLIDE one 0.2\n"
       "SKID_MIN_SPEED one 20.0\n"
       "SKID_OO_SKID_RANGE one 1.25\n"
       "PEELOUT_MIN_PEELOUT one 0.3\n"
       "SKID_TEXTURE_NAME str TSKIDTYRE00\n"
       "SKID_FLAGS one 0x1\n"
       "SKID_TEXTPERFEET one 0.1\n"
       "SKID_X_SCALE one 0.0\n"
       "SKID_BASE_ALPHA one 0.8\n"
       "SKID_FADE_FACTOR one 0.01\n"
       "SKID_FADE_MIN one 0.1\n"
       "SKID_FADE_KILL one 0.02\n";
  // Tarmac is still the open record, so these four sounds are its own; it is the one surface with
  // slide, skid and peel-out sounds.
  sounds("", 0x1a2b3c01);
  sounds("SLIDE_", 0x1a2b3c02);
  sounds("SKID_", 0x1a2b3c03);
  sounds("PEELOUT_", 0x1a2b3c04);
  // Dirt carries three spawners, told apart by the prefixes SPAWN_, SPAWN1_ and SPAWN2_. The first
  // and third go by particle id, so their type is 65535; the second gives a real index and has no
  // TYPEID.
  t += "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Dirt\n"
       "FLAGS one 0x2\n"
       "PEAK_FRICTION one 0.9\n"
       "SLIP_FRICTION one 0.7\n"
       "RESISTANCE one 0.02\n"
       "DIRT_SPRAY_SCALE one 1.0\n"
       // Ruts that widen a little as they fade.
       "SKID_TEXTURE_NAME str TSKIDDIRT00\n"
       "SKID_TEXTPERFEET one 0.05\n"
       "SKID_X_SCALE one 0.002\n"
       "SKID_BASE_ALPHA one 0.6\n"
       "SKID_FADE_FACTOR one 0.005\n"
       "SKID_FADE_MIN one 0.2\n"
       "SKID_FADE_KILL one 0.05\n"
       // Dust behind the wheel, more with speed, jittered at the start.
       "SPAWN_PARTICLE_TYPE one 65535\n"
       "SPAWN_PARTICLE_TYPEID one 1\n"
       "SPAWN_PARTICLE_FLAGS one 0xa\n"
       "SPAWN_PARTICLE_DIRECTION one 0\n"
       "SPAWN_PARTICLE_OUTWARD_SPRAY one 0.25\n"
       "SPAWN_PARTICLE_OUTWARD_SPRAY_FORMULA str r\n"
       "SPAWN_PARTICLE_UPWARD_PUSH one 2.0\n"
       "SPAWN_PARTICLE_OUTWARD_PUSH one 4.0\n"
       "SPAWN_PARTICLE_OUTWARD_PUSH_FORMULA str v\n"
       "SPAWN_PARTICLE_VOLUME one 3.0\n"
       "SPAWN_PARTICLE_VOLUME_FORMULA str v\n"
       "SPAWN_PARTICLE_SIZE one 1.5\n"
       "SPAWN_PARTICLE_SIZE_FORMULA str r+1\n"
       "SPAWN_PARTICLE_DELTA_SIZE one 0.1\n"
       "SPAWN_PARTICLE_ALPHA one 180.0\n"
       "SPAWN_PARTICLE_DELTA_ALPHA one -5.0\n"
       "SPAWN_PARTICLE_TURBULENCE one 0.5\n"
       "SPAWN_PARTICLE_FRAME_ADVANCE one 2\n"
       "SPAWN_PARTICLE_LIFESPAN one 30\n"
       "SPAWN_PARTICLE_LIFESPAN_FORMULA str r\n"
       // Smoke named by its index in the track's types, switched off.
       "SPAWN1_PARTICLE_TYPE one 1\n"
       "SPAWN1_PARTICLE_FLAGS one 0x3\n"
       "SPAWN1_PARTICLE_VOLUME one 1.0\n"
       // Slow-speed clods: fewer the faster, jittering every frame.
       "SPAWN2_PARTICLE_TYPE one 65535\n"
       "SPAWN2_PARTICLE_TYPEID one 1\n"
       "SPAWN2_PARTICLE_FLAGS one 0x6\n"
       "SPAWN2_PARTICLE_DIRECTION one 2\n"
       "SPAWN2_PARTICLE_VOLUME one 2.0\n"
       "SPAWN2_PARTICLE_VOLUME_FORMULA str ov\n"
       "SPAWN2_PARTICLE_SIZE one 0.8\n"
       "SPAWN2_PARTICLE_ALPHA one 200.0\n"
       "SPAWN2_PARTICLE_DELTA_ALPHA one -8.0\n"
       "SPAWN2_PARTICLE_TURBULENCE one 0.2\n"
       "SPAWN2_PARTICLE_GRAVITY_DELTA one 0.01\n"
       "SPAWN2_PARTICLE_GRAVITY_LIMIT one 0.05\n"
       "SPAWN2_PARTICLE_LIFESPAN one 20\n";
  // This closes Dirt with its one plain sound and has to come before the next literal opens Mud.
  sounds("", 0x1a2b3c11);
  // Four surfaces in one literal: Mud, Ice, Booster patch and Wall. Wall must stay last, since the
  // scrape and impact sounds appended next attach to the open record.
  t += "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Mud\n"
       "FLAGS one 0xa\n"
       "PEAK_FRICTION one 0.7\n"
       "SLIP_FRICTION one 0.5\n"
       "RESISTANCE one 0.1\n"
       "SLIDE_DRAG one 0.2\n"
       "DIRT_SPRAY_SCALE one 1.5\n"
       // Deep ruts that stay.
       "SKID_TEXTURE_NAME str TSKIDDIRT00\n"
       "SKID_TEXTPERFEET one 0.05\n"
       "SKID_BASE_ALPHA one 0.8\n"
       "SKID_FADE_FACTOR one 0.002\n"
       "SKID_FADE_MIN one 0.5\n"
       "SKID_FADE_KILL one 0.05\n"
       // Brown spray thrown back off the heading.
       "SPAWN_PARTICLE_TYPE one 65535\n"
       "SPAWN_PARTICLE_TYPEID one 1\n"
       "SPAWN_PARTICLE_FLAGS one 0x12\n"
       "SPAWN_PARTICLE_DIRECTION one 1\n"
       "SPAWN_PARTICLE_UPWARD_PUSH one 3.0\n"
       "SPAWN_PARTICLE_UPWARD_PUSH_FORMULA str p+1\n"
       "SPAWN_PARTICLE_OUTWARD_PUSH one 2.0\n"
       "SPAWN_PARTICLE_VOLUME one 2.0\n"
       "SPAWN_PARTICLE_VOLUME_FORMULA str s\n"
       "SPAWN_PARTICLE_SIZE one 1.0\n"
       "SPAWN_PARTICLE_ALPHA one 220.0\n"
       "SPAWN_PARTICLE_DELTA_ALPHA one -6.0\n"
       "SPAWN_PARTICLE_GRAVITY_DELTA one -0.02\n"
       "SPAWN_PARTICLE_GRAVITY_LIMIT one -0.1\n"
       "SPAWN_PARTICLE_COLOR_OVERRIDE_R one 0.35\n"
       "SPAWN_PARTICLE_COLOR_OVERRIDE_G one 0.22\n"
       "SPAWN_PARTICLE_COLOR_OVERRIDE_B one 0.1\n"
       "SPAWN_PARTICLE_LIFESPAN one 25\n"
       "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Ice\n"
       "FLAGS one 0x2\n"
       "PEAK_FRICTION one 0.25\n"
       "SLIP_FRICTION one 0.15\n"
       "RESISTANCE one 0.0\n"
       "SLIDE_DRAG one 0.0\n"
       "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Booster patch\n"
       "FLAGS one 0x8042\n"
       "PEAK_FRICTION one 1.0\n"
       "SLIP_FRICTION one 0.8\n"
       "BOOSTER_PATCH one 0.02\n"
       "BOOSTER_MAX_VEL one 40.0\n"
       "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Wall\n"
       "FLAGS one 0x410\n"
       "PEAK_FRICTION one 0.5\n"
       "SLIP_FRICTION one 0.4\n"
       "MIN_CRASH_SPEED one 20.0\n";
  sounds("SCRAPE_", 0x1a2b3c21);
  // Four impact steps for Wall, louder as the hit gets harder. Step 2 is IMPACT2_ with id
  // 0x1a2b3c32, volume 160 + 40 = 200 and severity 0.25, a hit at a quarter of the top speed. The
  // loop count must match IMPACT_SEVERITY's length.
  for (int k = 0; k < 4; ++k)
  {
    const std::string p = "IMPACT" + std::to_string(k) + "_";
    // Written out here and not through sounds(), because an impact has a SOUND_ARGUMENT for its
    // threshold and no delta lines.
    t += p + "SOUND_ID one " + std::to_string(0x1a2b3c30 + k) + "\n" + p + "SOUND_VOL one " +
         std::to_string(160 + 20 * k) + "\n" + p + "SOUND_PITCH one 127\n" + p +
         "SOUND_PRIORITY one 5\n" + p + "SOUND_ARGUMENT one " + IMPACT_SEVERITY[k] + "\n";
  }
  // Opening Silent wall ends Wall's record, and no sound is appended for it. Low wall comes last
  // in this literal for the same reason Wall did above.
  t += "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Silent wall\n"
       "FLAGS one 0x20\n"
       "PEAK_FRICTION one 0.5\n"
       "SLIP_FRICTION one 0.4\n"
       "MIN_CRASH_SPEED one 20.0\n"
       "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Speed hazard\n"
       "FLAGS one 0x2002\n"
       "PEAK_FRICTION one 1.0\n"
       "SLIP_FRICTION one 0.8\n"
       // A texture the world does not hold: no marks here.
       "SKID_TEXTURE_NAME str TSKIDHAZD00\n"
       // A particle type no track holds: the spawner is skipped.
       "SPAWN3_PARTICLE_TYPE one 65535\n"
       "SPAWN3_PARTICLE_TYPEID one 99\n"
       "SPAWN3_PARTICLE_FLAGS one 0x2\n"
       "SPAWN3_PARTICLE_VOLUME one 1.0\n"
       "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Shallow water\n"
       "FLAGS one 0x6\n"
       "PEAK_FRICTION one 0.8\n"
       "SLIP_FRICTION one 0.6\n"
       "RESISTANCE one 0.05\n"
       // A wake of foam that fades away.
       "SKID_TEXTURE_NAME str TSKIDWAKE00\n"
       "SKID_FLAGS one 0x2\n"
       "SKID_TEXTPERFEET one 0.05\n"
       "SKID_X_SCALE one 0.02\n"
       "SKID_BASE_ALPHA one 0.3\n"
       "SKID_FADE_FACTOR one 0.03\n"
       "SKID_FADE_KILL one 0.05\n"
       "SPAWN_PARTICLE_TYPE one 65535\n"
       "SPAWN_PARTICLE_TYPEID one 3\n"
       "SPAWN_PARTICLE_FLAGS one 0x2\n"
       "SPAWN_PARTICLE_UPWARD_PUSH one 6.0\n"
       "SPAWN_PARTICLE_VOLUME one 2.0\n"
       "SPAWN_PARTICLE_VOLUME_FORMULA str v+1\n"
       "SPAWN_PARTICLE_SIZE one 1.2\n"
       "SPAWN_PARTICLE_ALPHA one 200.0\n"
       "SPAWN_PARTICLE_DELTA_ALPHA one -10.0\n"
       "SPAWN_PARTICLE_LIFESPAN one 15\n"
       // A concrete barrier: it never lifts a truck, knocks from a lighter hit than the wall
       // does and grinds with a scrape of its own.
       "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Low wall\n"
       "FLAGS one 0x10\n"
       "PEAK_FRICTION one 0.5\n"
       "SLIP_FRICTION one 0.4\n"
       "MIN_CRASH_SPEED one 20.0\n";
  sounds("SCRAPE_", 0x1a2b3c22);
  // Each threshold lies below Wall's for the same step (0.01 against 0.02, up to 0.3 against 0.5),
  // which is what makes the lighter hit knock.
  static const char* const LOW_SEVERITY[4] = {"0.01", "0.05", "0.15", "0.3"};
  for (int k = 0; k < 4; ++k)
  {
    const std::string p = "IMPACT" + std::to_string(k) + "_";
    // Volumes run 150, 175, 200, 225 at a lower pitch than Wall's impacts, and the ids start at
    // 0x1a2b3c40, clear of Wall's 0x1a2b3c30 to 0x1a2b3c33.
    t += p + "SOUND_ID one " + std::to_string(0x1a2b3c40 + k) + "\n" + p + "SOUND_VOL one " +
         std::to_string(150 + 25 * k) + "\n" + p + "SOUND_PITCH one 110\n" + p +
         "SOUND_PRIORITY one 5\n" + p + "SOUND_ARGUMENT one " + LOW_SEVERITY[k] + "\n";
  }
  // A trap that throws a fast truck end over end: the wheels pass through it, the body meets it.
  t += "BEGIN_RECORD NO_KEY\n"
       "SURFACE_TYPE_NAME str Flip hazard\n"
       "FLAGS one 0x4000\n"
       "PEAK_FRICTION one 1.0\n"
       "SLIP_FRICTION one 0.8\n"
       "MIN_CRASH_SPEED one 60.0\n";
  return t;
}

// The same objects as ready entries for the world builder: the sixteen trucks of the built-in
// table in index order, then the common surface table, then the track's.
std::vector<r2build::Entry> Entries()
{
  std::vector<r2build::Entry> out;
  // Parses one record text into an entry's data and appends it. Only the name and data are set;
  // the entry's other members keep their defaults.
  auto add = [&out](const std::string& name, const std::string& text)
  {
    std::string error;
    r2build::Entry e;
    e.name = name;
    e.data = mkrecord::Parse(text, &error);
    out.push_back(std::move(e));
  };
  std::string error;
  for (const auto& [name, text] : PhysicsTexts(Table(), &error))
    add(name, text);
  add("D_TSURFACE0", SurfaceText(false));
  // The track's table has the common table's name with its second character, '_', replaced by
  // GROUND_CHAR, so the length is unchanged and the two entries stay distinct.
  std::string track = "D_TSURFACE0";
  track[1] = GROUND_CHAR;
  add(track, SurfaceText(true));
  return out;
}
} // namespace truckphys
