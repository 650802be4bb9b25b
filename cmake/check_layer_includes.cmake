cmake_minimum_required(VERSION 3.25)
# Fails when a source file includes a header of a higher layer: the link
# order catches calls that run back up, this catches the includes (a header
# can bring inline code, records and constants that never reach the linker).
#   cmake -DSOURCE_DIR=<tree> [-DSTAMP=<file>] -P check_layer_includes.cmake
# Layers, bottom to top; folders of one layer are siblings, which include one
# another only where one draws or drives what the other owns.
set(layer_platform 0)
set(layer_common 1)
set(layer_track 2)
set(layer_input 3)
set(layer_graphics 3)
set(layer_vehicle 3)
set(layer_sound 3)
set(layer_cars 4)
set(layer_app 5)
# "folder>sibling": graphics draws the cars and effects of vehicle, input
# drives the car of vehicle.
set(allowed_siblings "graphics>vehicle" "input>vehicle")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(faults)
foreach(folder platform common track input graphics vehicle sound cars app)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(f ${files})
    file(STRINGS ${SOURCE_DIR}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/([^\"]*)\".*" "\\1;\\2" parts "${line}")
      list(GET parts 0 target)
      list(GET parts 1 rest)
      if(NOT DEFINED layer_${target} OR target STREQUAL folder)
        # The backend-neutral platform code reaches a backend only through
        # its table (platform/backend_ops.h), never by its private headers.
        if(folder STREQUAL "platform" AND target STREQUAL "platform" AND rest MATCHES "^(sdl|headless)/")
          get_filename_component(dir ${f} DIRECTORY)
          if(NOT dir STREQUAL "platform/${CMAKE_MATCH_1}")
            list(APPEND faults "${f}: includes ${target}/${rest}, a backend's private header")
          endif()
        endif()
        continue()
      endif()
      if(layer_${target} GREATER layer_${folder})
        list(APPEND faults "${f}: includes ${target}/${rest}, a higher layer")
      elseif(layer_${target} EQUAL layer_${folder} AND NOT "${folder}>${target}" IN_LIST allowed_siblings)
        list(APPEND faults "${f}: includes ${target}/${rest}, a sibling it neither draws nor drives")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  # One plain line per fault (a fatal message would wrap them).
  foreach(fault ${faults})
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "Layer check: ${count} include(s) run against the layers")
endif()
if(STAMP)
  file(WRITE ${STAMP} "")
endif()
