# cabinet/sources.cmake -- the arcade image's sources, library by library, named once for the
# host build (cabinet/CMakeLists.txt) and the board's own (cabinet/target). Paths from the root.

# The kernel, its C library and battery-backed records (the host build's entry is its own).
set(cab_kernel_sources kernel/cab_word.h kernel/cab_boot.cpp kernel/cab_boot.h
  kernel/cab_bramwalk.cpp kernel/cab_exc.cpp kernel/cab_exc.h kernel/cab_fptrap.cpp
  kernel/cab_fptrap.h kernel/cab_act.cpp kernel/cab_act.h kernel/cab_video.cpp
  kernel/cab_video.h kernel/cab_status.cpp kernel/cab_status.h kernel/qio.cpp kernel/qio.h
  sound/snd.cpp sound/snd.h)
set(cab_libc_sources libc/cab_libc.cpp libc/cab_libc.h libc/cab_math.cpp libc/cab_math.h)
set(cab_nvram_sources nvram/ee.cpp nvram/ee.h)

# Video start and the text layer; the self-test, coins and lamps, the analog controls.
set(cab_video_sources video/txt.cpp video/txt.h video/video.cpp video/video.h)
set(cab_selftest_sources
  selftest/sw.cpp selftest/sw.h
  selftest/st.h selftest/st_menu.cpp selftest/st_fields.cpp selftest/st_tables.cpp
  selftest/st_start.cpp selftest/st_coin.cpp selftest/st_controls.cpp selftest/st_monitor.cpp
  selftest/st_sound.cpp selftest/st_sound.h selftest/st_stats.cpp selftest/st_stats.h
  selftest/st_disk.cpp selftest/st_disk.h selftest/st_mem.cpp selftest/st_mem.h
  selftest/st_net.cpp selftest/st_net.h net/net.cpp net/net.h
  coin/coin.cpp coin/coin.h
  pots/pot.cpp pots/pot.h
  clock/clock.cpp clock/clock.h
  tty/tty.cpp tty/tty.h tty/mon.cpp
  sound/snd_volume.cpp
  disk/hd.cpp disk/hd.h
  fsys/fsys.cpp fsys/fsys.h fsys/fsys_file.cpp)

# The fixed-point helpers and the 3D engine.
set(cab_engine_sources
  fixmath/fixmath.cpp fixmath/fixmath.h
  engine/emath.cpp engine/emath.h engine/enumber.cpp engine/enumber.h
  engine/emsg.cpp engine/emsg.h engine/eobj.cpp engine/eobj.h
  engine/esvc.cpp engine/esvc.h engine/elib.cpp engine/elib.h engine/eblit.cpp engine/eblit.h
  engine/edraw.cpp engine/edraw.h engine/edump.cpp engine/edump.h
  engine/eworld.cpp engine/eworld.h engine/esect.cpp engine/esect.h)

# The race simulation and the pedals, wheel and force feel: single precision as written, no
# fused or reassociated float operations (cab_sim_flags), so both builds compute the same.
set(cab_sim_sources sim/road.cpp sim/road.h sim/car.cpp sim/car.h sim/carcoll.cpp
  sim/carcoll.h sim/recover.cpp sim/recover.h sim/simtick.cpp sim/simtick.h sim/carstate.cpp
  sim/carstate.h sim/maxpath.cpp sim/maxpath.h sim/drone.cpp sim/drone.h sim/pacing.cpp
  sim/pacing.h sim/catchup.cpp sim/catchup.h sim/remote.cpp sim/remote.h sim/detail.cpp
  sim/detail.h sim/voices.cpp sim/voices.h)
set(cab_controls_sources controls/ffeel.cpp controls/ffeel.h)
set(cab_sim_flags -ffp-contract=off -fno-fast-math -fno-associative-math)

# The race game: its start-up, frame loop and states (the loop's checkpoint table is
# generated beside it), its block, and the stand-ins of what it calls that is not built yet.
set(cab_game_sources game/game.h game/glater.h game/gmain.cpp game/gstate.cpp
  game/gselect.h game/gselect.cpp game/gscreen.h game/gscreen.cpp
  game/gsound.h game/gsound.cpp game/gcredit.h game/gcredit.cpp game/gcheck.h game/gcheck.cpp
  game/gload.h game/gload.cpp game/gplace.h game/gplace.cpp
  game/gcamera.h game/gcamera.cpp game/ghiscore.h game/ghiscore.cpp
  game/gattract.h game/gattract.cpp game/ghud.h game/ghud.cpp
  game/gfog.h game/gfog.cpp game/gworld.h game/gworld.cpp game/gpace.h game/gpace.cpp
  game/gcarvis.h game/gcarvis.cpp game/geffect.h game/geffect.cpp
  game/gmoob.h game/gmoob.cpp game/gstats.h game/gstats.cpp game/glink.h game/glink.cpp
  game/glinkev.h game/glinkev.cpp game/glinkrace.h game/glinkrace.cpp game/gtourney.h game/gtourney.cpp
  debug/dbg.h debug/dbg.cpp debug/dmenu.h debug/dmenu.cpp debug/dedit.h debug/dedit.cpp
  debug/dtree.h debug/dtree.cpp debug/dfly.h debug/dfly.cpp)
set(cab_game_entry_sources game/gentry.cpp)
set(cab_standin_game_sources standin/game_later.cpp)

foreach(lib kernel libc nvram video selftest engine sim controls game game_entry standin_game)
  list(TRANSFORM cab_${lib}_sources PREPEND ${PROJECT_SOURCE_DIR}/cabinet/)
endforeach()
