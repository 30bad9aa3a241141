# Fails on any #include "..." under src/ and server/ that reaches up the layers or
# sideways, naming the file, the line and both layers (the table: layers.cmake).
#
#   cmake -P scripts/check_layers.cmake            (from the checkout)
#   cmake -DTOP=<checkout> [-DSTAMP=<file>] -P scripts/check_layers.cmake
#
# STAMP is touched when every include is sound, so a build runs the check only again
# after a source has changed.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED TOP)
  get_filename_component(TOP "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/layers.cmake")

# The layer of a path as written from src/ ("engine/ui/text.h") or from the checkout
# ("server/core/backend_core.h"): its first folder, or its first two under screens/ and
# server/. Empty for a file that sits directly in src/, and for server/main.cpp "server".
function(layer_of path out)
  string(REPLACE "/" ";" parts "${path}")
  list(LENGTH parts count)
  list(GET parts 0 first)
  if(first STREQUAL "screens" OR first STREQUAL "server")
    if(count GREATER 2)
      list(GET parts 1 second)
      set(${out} "${first}/${second}" PARENT_SCOPE)
    else()
      set(${out} "${first}" PARENT_SCOPE)
    endif()
  elseif(count GREATER 1)
    set(${out} "${first}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The first folders our own includes start with; any other quoted include is not ours.
set(roots)
foreach(layer IN LISTS VANGUARD_LAYERS)
  string(REGEX REPLACE "/.*" "" root "${layer}")
  list(APPEND roots ${root})
endforeach()
list(REMOVE_DUPLICATES roots)

set(include_line "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
set(faults 0)
file(GLOB_RECURSE files RELATIVE "${TOP}" "${TOP}/src/*.h" "${TOP}/src/*.cpp" "${TOP}/server/*.h"
     "${TOP}/server/*.cpp")
list(SORT files)
foreach(file IN LISTS files)
  string(REGEX REPLACE "^src/" "" written "${file}")
  layer_of("${written}" here)
  if(NOT here IN_LIST VANGUARD_LAYERS)
    message(NOTICE "${file}: error: the folder of this file is not a layer; add it to "
                   "scripts/layers.cmake with the layers it may use")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  vanguard_layer_reach(${here} reach)
  file(STRINGS "${TOP}/${file}" lines REGEX "${include_line}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${include_line}" _ "${line}")
    set(included "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "/.*" "" root "${included}")
    if(NOT root IN_LIST roots AND NOT included MATCHES "(^|/)\\.\\.(/|$)")
      continue()  # not one of ours
    endif()
    layer_of("${included}" there)
    if(included MATCHES "(^|/)\\.\\.(/|$)")
      set(why "goes through \"..\"; write it from src/ (or from the checkout for server/)")
    elseif(NOT there IN_LIST VANGUARD_LAYERS)
      set(why "names no layer (scripts/layers.cmake)")
    elseif(there STREQUAL here OR there IN_LIST reach)
      continue()
    else()
      list(JOIN reach ", " allowed)
      if(NOT allowed)
        set(allowed "no other layer")
      endif()
      set(why "reaches from ${here} up or sideways into ${there}; ${here} may use ${allowed}")
    endif()
    # The line number, found only for a fault: the text before the line, counted.
    file(READ "${TOP}/${file}" text)
    string(FIND "${text}" "${line}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks number)
    math(EXPR number "${number} + 1")
    message(NOTICE "${file}:${number}: error: #include \"${included}\" ${why}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "layer check: ${faults} fault(s) against the layers (scripts/layers.cmake)")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
