# Layer rules the compiler keeps. Each layer compiles against an include folder of its own in the
# build tree that holds links only to the source folders it may use, so an include across the
# rules fails to compile ("No such file or directory") instead of passing unnoticed. The include
# lines stay as they are ("engine/core/Event.h"); a folder is linked under its own name
# (tools/voxelizer is seen as voxelizer/, tools/authoring as authoring/).
#
#   engine     engine
#   game       engine game
#   platform   engine platform
#   authoring  engine game authoring
#   voxelizer  engine game voxelizer
#   app        engine game platform voxelizer app
#   tools      everything above, and the tools' own folders
#
# Tests, benchmarks and fuzz targets see the whole repository.
include_guard(GLOBAL)

set(TESSERA_LAYER_engine engine)
set(TESSERA_LAYER_game engine game)
set(TESSERA_LAYER_platform engine platform)
set(TESSERA_LAYER_authoring engine game tools/authoring)
set(TESSERA_LAYER_voxelizer engine game tools/voxelizer)
set(TESSERA_LAYER_app engine game platform tools/voxelizer app)
set(TESSERA_LAYER_tools engine game platform app tools/authoring tools/voxelizer tools/modelgen tools/soundgen)

# The include folder of `layer` (made on first use).
function(tessera_layer_root layer out)
  if(NOT DEFINED TESSERA_LAYER_${layer})
    message(FATAL_ERROR "No layer called ${layer}")
  endif()
  set(root ${CMAKE_BINARY_DIR}/include-roots/${layer})
  foreach(folder ${TESSERA_LAYER_${layer}})
    get_filename_component(name ${folder} NAME)
    set(target ${TESSERA_SOURCE_ROOT}/${folder})
    set(link ${root}/${name})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(current STREQUAL target)
        continue()
      endif()
      file(REMOVE ${link})
    endif()
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${target} ${link} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Compiles `target` against the include folder of `layer`; PUBLIC for libraries, so that what
# links them sees what their headers include.
function(tessera_layer target visibility layer)
  tessera_layer_root(${layer} root)
  target_include_directories(${target} ${visibility} ${root})
  set_property(TARGET ${target} PROPERTY TESSERA_LAYER ${layer})
endfunction()
