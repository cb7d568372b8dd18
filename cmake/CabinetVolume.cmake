# CabinetVolume.cmake -- arcade disk volumes that the build lays out with tools/mkcabvol.
#
# cabinet_volume(NAME name MANIFEST file [SECTORS n] [DAMAGE what ...] [DEPENDS ...])
#   Lays the volume ${CMAKE_BINARY_DIR}/discs/<name>.img out from MANIFEST (relative to the
#   calling folder; its lines are "VOLPATH SOURCE" or "@unused", docs/cabinet-disk.md) at build
#   time, remade when the manifest or a host file it names changes. SECTORS fixes the volume's
#   size (default: the content's with room to spare); DAMAGE passes mkcabvol's --damage
#   switches, for volumes the fault tests read. DEPENDS names targets that make a source. The
#   target cabvol_<name> is part of the default build; ${CABINET_VOLUME_<name>} is the image.
include_guard(GLOBAL)

function(cabinet_volume)
  cmake_parse_arguments(PARSE_ARGV 0 V "" "NAME;MANIFEST;SECTORS" "DAMAGE;DEPENDS")
  if(NOT V_NAME OR NOT V_MANIFEST)
    message(FATAL_ERROR "cabinet_volume: NAME and MANIFEST are required")
  endif()
  if(V_NAME MATCHES "[^A-Za-z0-9_]")
    message(FATAL_ERROR "cabinet_volume: volume name '${V_NAME}' is not a plain word")
  endif()
  cmake_path(ABSOLUTE_PATH V_MANIFEST BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    OUTPUT_VARIABLE manifest)
  cmake_path(GET manifest PARENT_PATH folder)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
  # The host files the manifest names (mkcabvol refuses any outside its folder).
  set(sources)
  file(STRINGS ${manifest} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*[^#@ \t][^ \t]*[ \t]+([^@ \t][^ \t]*)[ \t]*$")
      list(APPEND sources ${folder}/${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(args)
  if(V_SECTORS)
    list(APPEND args --sectors ${V_SECTORS})
  endif()
  foreach(damage IN LISTS V_DAMAGE)
    list(APPEND args --damage ${damage})
  endforeach()
  set(out ${CMAKE_BINARY_DIR}/discs/${V_NAME}.img)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/discs
    COMMAND mkcabvol ${manifest} ${out} ${args}
    DEPENDS mkcabvol ${manifest} ${sources} ${V_DEPENDS}
    COMMENT "Laying out volume ${V_NAME}"
    VERBATIM)
  add_custom_target(cabvol_${V_NAME} ALL DEPENDS ${out})
  set(CABINET_VOLUME_${V_NAME} ${out} PARENT_SCOPE)
endfunction()
