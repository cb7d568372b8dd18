# Disc.cmake -- discs that the build lays out with tools/mkdisc.
#
# console_disc_file(DISC name DISCPATH path (SOURCE src | TEXT content | EMPTY) [DEPENDS ...])
#   Puts one file on the named disc. SOURCE is a host file (relative to the calling folder) or a
#   generator expression such as $<TARGET_FILE:hub> (its target is built first), or a raw
#   manifest source ("@text:..." with \n escapes, "@empty"). TEXT is content as CMake writes it:
#   "\n" is a newline and "\\" one backslash. EMPTY puts an empty stand-in file.
#   DEPENDS names targets that make a SOURCE file (one written by a custom command of another
#   folder, say), so that the disc is laid out after them.
# console_disc_iso(DISC name)
#   Also makes the ISO 9660 image ${CMAKE_BINARY_DIR}/discs/<name>.iso (needs xorriso).
# console_loader_data(DISC name)
#   Puts the launcher's data image LOADER.IMG on the disc: menu textures, "defaultfont", sound
#   bank 0, menu music and the movies, made by tools/mkloaderdata (target loader_data). The
#   image alone is ${CONSOLE_LOADER_DATA_IMAGE}; the "defaultfont" texture alone is
#   ${CONSOLE_LOADER_DEFAULTFONT} (target loader_defaultfont).
# console_boat_data(DISC name)
#   Puts the boat racer's data image ZELVO.IMG on the disc: the world file "zq.r2" with the demo
#   track, and its textures as ".tps" under "ps2data\\textures\\", made by tools/mkboatdata
#   (target boat_data). The image alone is ${CONSOLE_BOAT_DATA_IMAGE}.
# console_zelvo_data(DISC name)
#   Puts the boat racer's game image ZELVO.IMG on the disc: "zq.r2" with fonts 0 and 1 and
#   "twwopti_z20", and the title and pause pictures, made by tools/mkzelvodata (target
#   zelvo_data). The image alone is ${CONSOLE_ZELVO_DATA_IMAGE}.
#
# console_truck_data(DISC name [BASE])
#   Puts the truck racer's demo archive KELVRIN.GDF on the disc as "VXGDF/KELVRIN.GDF": "gd3.r2",
#   every entry's own file and the textures' pictures, made by tools/mktruckdata (target
#   truck_data), with the engine probe's recorded loading order "cddata\\track_00.lin"; BASE
#   puts the archive without it (target truck_data_base), which the recording run reads. The
#   archives alone are ${CONSOLE_TRUCK_DATA_ARCHIVE} and ${CONSOLE_TRUCK_BASE_ARCHIVE}.
#
# For every disc, the target disc_<name> (part of the default build) writes the manifest
# ${CMAKE_BINARY_DIR}/discs/<name>.manifest at generate time and lays out the folder
# ${CMAKE_BINARY_DIR}/discs/<name>/ with mkdisc at build time.
include_guard(GLOBAL)

function(console_disc_file)
  cmake_parse_arguments(PARSE_ARGV 0 D "EMPTY" "DISC;DISCPATH;SOURCE;TEXT" "DEPENDS")
  if(NOT D_DISC OR NOT D_DISCPATH)
    message(FATAL_ERROR "console_disc_file: DISC and DISCPATH are required")
  endif()
  if(D_DISC MATCHES "[^A-Za-z0-9_]")
    message(FATAL_ERROR "console_disc_file: disc name '${D_DISC}' is not a plain word")
  endif()
  set(deps ${D_DEPENDS})
  if(D_EMPTY)
    set(source "@empty")
  elseif(DEFINED D_TEXT)
    set(text "${D_TEXT}")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(source "@text:${text}")
  elseif(D_SOURCE MATCHES "^@")
    set(source "${D_SOURCE}")
  elseif(D_SOURCE MATCHES "^\\$<")
    set(source "${D_SOURCE}")
    if(D_SOURCE MATCHES "^\\$<TARGET_FILE:([^>]+)>$")
      list(APPEND deps ${CMAKE_MATCH_1})
    else()
      list(APPEND deps "${D_SOURCE}")
    endif()
  elseif(D_SOURCE)
    cmake_path(ABSOLUTE_PATH D_SOURCE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE source)
    list(APPEND deps "${source}")
  else()
    message(FATAL_ERROR "console_disc_file(${D_DISCPATH}): one of SOURCE, TEXT or EMPTY is required")
  endif()

  get_property(discs GLOBAL PROPERTY CONSOLE_DISCS)
  if(NOT D_DISC IN_LIST discs)
    set_property(GLOBAL APPEND PROPERTY CONSOLE_DISCS ${D_DISC})
  endif()
  # One property per entry: sources such as "...;1" hold semicolons that a list would split.
  get_property(count GLOBAL PROPERTY CONSOLE_DISC_${D_DISC}_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  set_property(GLOBAL PROPERTY CONSOLE_DISC_${D_DISC}_ENTRY_${count} "${D_DISCPATH} ${source}")
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY CONSOLE_DISC_${D_DISC}_COUNT ${count})
  set_property(GLOBAL APPEND PROPERTY CONSOLE_DISC_${D_DISC}_DEPENDS ${deps})
endfunction()

function(console_disc_iso)
  cmake_parse_arguments(PARSE_ARGV 0 D "" "DISC" "")
  set_property(GLOBAL PROPERTY CONSOLE_DISC_${D_DISC}_ISO ON)
endfunction()

# Puts a build-made data image on the disc a caller names (`caller` for its messages).
function(_console_data_image caller disc discpath image target)
  if(NOT disc)
    message(FATAL_ERROR "${caller}: DISC is required")
  endif()
  console_disc_file(DISC ${disc} DISCPATH ${discpath} SOURCE ${image} DEPENDS ${target})
endfunction()

set(CONSOLE_LOADER_DATA_DIR ${CMAKE_BINARY_DIR}/loaderdata)
set(CONSOLE_LOADER_DATA_IMAGE ${CONSOLE_LOADER_DATA_DIR}/LOADER.IMG)
set(CONSOLE_LOADER_DEFAULTFONT ${CONSOLE_LOADER_DATA_DIR}/defaultfont.tps)

function(console_loader_data)
  cmake_parse_arguments(PARSE_ARGV 0 L "" "DISC" "")
  _console_data_image(console_loader_data "${L_DISC}" LOADER.IMG ${CONSOLE_LOADER_DATA_IMAGE}
    loader_data)
endfunction()

set(CONSOLE_BOAT_DATA_DIR ${CMAKE_BINARY_DIR}/boatdata)
set(CONSOLE_BOAT_DATA_IMAGE ${CONSOLE_BOAT_DATA_DIR}/ZELVO.IMG)

function(console_boat_data)
  cmake_parse_arguments(PARSE_ARGV 0 B "" "DISC" "")
  _console_data_image(console_boat_data "${B_DISC}" ZELVO.IMG ${CONSOLE_BOAT_DATA_IMAGE} boat_data)
endfunction()

set(CONSOLE_ZELVO_DATA_DIR ${CMAKE_BINARY_DIR}/zelvodata)
set(CONSOLE_ZELVO_DATA_IMAGE ${CONSOLE_ZELVO_DATA_DIR}/ZELVO.IMG)

function(console_zelvo_data)
  cmake_parse_arguments(PARSE_ARGV 0 Z "" "DISC" "")
  _console_data_image(console_zelvo_data "${Z_DISC}" ZELVO.IMG ${CONSOLE_ZELVO_DATA_IMAGE}
    zelvo_data)
endfunction()

set(CONSOLE_KESH_DATA_DIR ${CMAKE_BINARY_DIR}/keshdata)
set(CONSOLE_KESH_DATA_IMAGE ${CONSOLE_KESH_DATA_DIR}/KESH.IMG)
set(CONSOLE_KESH_DATA_LOGO ${CONSOLE_KESH_DATA_DIR}/vxlogo00.x16)

function(console_kesh_data)
  cmake_parse_arguments(PARSE_ARGV 0 K "" "DISC" "")
  _console_data_image(console_kesh_data "${K_DISC}" KESH.IMG ${CONSOLE_KESH_DATA_IMAGE} kesh_data)
  # The in-game loading page's logo when the image is off ("-nodi").
  console_disc_file(DISC ${K_DISC} DISCPATH CDDATA/VXLOGO00.X16 SOURCE ${CONSOLE_KESH_DATA_LOGO}
    DEPENDS kesh_data)
endfunction()

set(CONSOLE_TRUCK_DATA_DIR ${CMAKE_BINARY_DIR}/truckdata)
set(CONSOLE_TRUCK_DATA_ARCHIVE ${CONSOLE_TRUCK_DATA_DIR}/KELVRIN.GDF)
set(CONSOLE_TRUCK_BASE_ARCHIVE ${CONSOLE_TRUCK_DATA_DIR}/base/KELVRIN.GDF)
set(CONSOLE_TRUCK_LINS_DIR ${CONSOLE_TRUCK_DATA_DIR}/lins)

function(console_truck_data)
  cmake_parse_arguments(PARSE_ARGV 0 T "BASE" "DISC" "")
  if(T_BASE)
    _console_data_image(console_truck_data "${T_DISC}" VXGDF/KELVRIN.GDF
      ${CONSOLE_TRUCK_BASE_ARCHIVE} truck_data_base)
  else()
    _console_data_image(console_truck_data "${T_DISC}" VXGDF/KELVRIN.GDF
      ${CONSOLE_TRUCK_DATA_ARCHIVE} truck_data)
  endif()
endfunction()

# Runs once the whole project is read, when every area has added its files.
function(_console_disc_targets)
  get_property(discs GLOBAL PROPERTY CONSOLE_DISCS)
  set(dir ${CMAKE_BINARY_DIR}/discs)
  foreach(disc IN LISTS discs)
    get_property(count GLOBAL PROPERTY CONSOLE_DISC_${disc}_COUNT)
    get_property(deps GLOBAL PROPERTY CONSOLE_DISC_${disc}_DEPENDS)
    get_property(iso GLOBAL PROPERTY CONSOLE_DISC_${disc}_ISO)
    set(content "# disc ${disc}: written by the build (cmake/Disc.cmake)\n")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      get_property(entry GLOBAL PROPERTY CONSOLE_DISC_${disc}_ENTRY_${i})
      string(APPEND content "${entry}\n")
    endforeach()
    file(GENERATE OUTPUT ${dir}/${disc}.manifest CONTENT "${content}")

    set(outputs ${dir}/${disc}.mkdisc)
    set(iso_args "")
    if(iso)
      list(APPEND outputs ${dir}/${disc}.iso)
      set(iso_args --iso ${dir}/${disc}.iso)
    endif()
    add_custom_command(OUTPUT ${outputs}
      COMMAND mkdisc --manifest ${dir}/${disc}.manifest --out ${dir}/${disc} ${iso_args}
      DEPENDS mkdisc ${dir}/${disc}.manifest ${deps}
      COMMENT "Laying out disc ${disc}"
      VERBATIM)
    add_custom_target(disc_${disc} ALL DEPENDS ${outputs})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _console_disc_targets)
