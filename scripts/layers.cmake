# The layers of the code, bottom up: a folder each (src/<layer>, or server/<part>), and a
# static library each (vanguard_<layer>, "/" written "_"). A layer may use the layers it
# lists and, through them, everything below those. The build links exactly these, and
# check_layers.cmake fails on any include that reaches anywhere else (up, or sideways
# between layers that do not list each other). Sub-folders belong to their layer.
#
# app and server are the two programs' own folders; every other layer is a library.
set(VANGUARD_LAYERS
    engine
    definitions
    progress
    battle
    online
    presentation
    screens/common
    screens/play
    screens/collection
    screens/shop
    screens/social
    server/storage
    server/core
    server/http
    net
    app
    server)

set(VANGUARD_LAYER_USES_engine)
set(VANGUARD_LAYER_USES_definitions engine)
set(VANGUARD_LAYER_USES_progress definitions)
set(VANGUARD_LAYER_USES_battle progress)
# The game's services: the backend client, adverts, chat, analytics; and sound, sprites
# and canvas scaling. Neither knows the other.
set(VANGUARD_LAYER_USES_online battle)
set(VANGUARD_LAYER_USES_presentation battle)
# What every screen uses; the four screen folders never use each other.
set(VANGUARD_LAYER_USES_screens/common online presentation)
set(VANGUARD_LAYER_USES_screens/play screens/common)
set(VANGUARD_LAYER_USES_screens/collection screens/common)
set(VANGUARD_LAYER_USES_screens/shop screens/common)
set(VANGUARD_LAYER_USES_screens/social screens/common)
# The backend; its core signs with the engine's digest and judges ranking reports by the
# game's own definitions.
set(VANGUARD_LAYER_USES_server/storage)
set(VANGUARD_LAYER_USES_server/core server/storage definitions)
set(VANGUARD_LAYER_USES_server/http server/core)
# The transports behind the online services' client interfaces, without SDL.
set(VANGUARD_LAYER_USES_net online server/http)
# The game program: the window (the only SDL user), the headless runner and the scene
# builder, the one place that knows every screen.
set(VANGUARD_LAYER_USES_app screens/play screens/collection screens/shop screens/social net)
set(VANGUARD_LAYER_USES_server server/http)

# The layers `layer` may include: those it lists and everything below them.
function(vanguard_layer_reach layer out)
  set(reach)
  set(pending ${VANGUARD_LAYER_USES_${layer}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND pending ${VANGUARD_LAYER_USES_${next}})
    endif()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# The library of a layer.
function(vanguard_layer_target layer out)
  string(REPLACE "/" "_" name "${layer}")
  set(${out} vanguard_${name} PARENT_SCOPE)
endfunction()

# The folder of a layer under the checkout `top`.
function(vanguard_layer_dir top layer out)
  if(layer MATCHES "^server")
    set(${out} "${top}/${layer}" PARENT_SCOPE)
  else()
    set(${out} "${top}/src/${layer}" PARENT_SCOPE)
  endif()
endfunction()
