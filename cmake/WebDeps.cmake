# The libraries of the browser build, made under the same names the native build finds on the
# system. emscripten's own ports download their sources, and this machine builds offline: SDL2,
# SDL2_mixer and giflib are compiled here from the Debian source packages that `scripts/setup
# --web` unpacks into TESSERA_WEB_DEPS, from fixed source lists (SDL's own configure takes
# minutes under emcmake). glm, nlohmann-json and stb are the system's headers.
set(TESSERA_WEB_DEPS "" CACHE PATH "The unpacked sources of SDL2, SDL2_mixer and giflib")
foreach(dir libsdl2-2.26.5+dfsg libsdl2-mixer-2.6.2+dfsg giflib-5.2.1)
  if(NOT EXISTS ${TESSERA_WEB_DEPS}/${dir})
    message(FATAL_ERROR "The browser build needs ${TESSERA_WEB_DEPS}/${dir}: run scripts/setup --web")
  endif()
endforeach()
set(SDL2_DIR ${TESSERA_WEB_DEPS}/libsdl2-2.26.5+dfsg)
set(MIXER_DIR ${TESSERA_WEB_DEPS}/libsdl2-mixer-2.6.2+dfsg)
set(GIFLIB_DIR ${TESSERA_WEB_DEPS}/giflib-5.2.1)

# Header-only libraries: the system's copies through a folder of links, so that the rest of
# /usr/include (glibc's headers) stays out of the browser build.
set(WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${WEB_HEADERS})
foreach(link glm nlohmann)
  file(CREATE_LINK /usr/include/${link} ${WEB_HEADERS}/${link} SYMBOLIC)
endforeach()
add_library(glm::glm INTERFACE IMPORTED GLOBAL)
target_include_directories(glm::glm SYSTEM INTERFACE ${WEB_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${WEB_HEADERS})

set(WEB_DEP_OPTIONS -O2 -w)

# stb: Debian ships the implementations as a shared library; here they are compiled in.
add_library(tessera_web_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/web/stb.c)
target_include_directories(tessera_web_stb SYSTEM PUBLIC /usr/include/stb)
target_compile_options(tessera_web_stb PRIVATE ${WEB_DEP_OPTIONS})
add_library(PkgConfig::STB ALIAS tessera_web_stb)

add_library(tessera_web_gif STATIC ${GIFLIB_DIR}/dgif_lib.c ${GIFLIB_DIR}/egif_lib.c ${GIFLIB_DIR}/gif_err.c
  ${GIFLIB_DIR}/gif_hash.c ${GIFLIB_DIR}/gifalloc.c ${GIFLIB_DIR}/openbsd-reallocarray.c ${GIFLIB_DIR}/quantize.c)
target_include_directories(tessera_web_gif SYSTEM PUBLIC ${GIFLIB_DIR})
target_compile_options(tessera_web_gif PRIVATE ${WEB_DEP_OPTIONS})
add_library(GIF::GIF ALIAS tessera_web_gif)

# SDL2 with the drivers its emscripten configuration header names (no threads, no haptics).
set(SDL_SRC ${SDL2_DIR}/src)
file(GLOB SDL2_SOURCES
  ${SDL_SRC}/*.c ${SDL_SRC}/atomic/*.c ${SDL_SRC}/audio/*.c ${SDL_SRC}/audio/disk/*.c
  ${SDL_SRC}/audio/dummy/*.c ${SDL_SRC}/audio/emscripten/*.c ${SDL_SRC}/cpuinfo/*.c
  ${SDL_SRC}/dynapi/*.c ${SDL_SRC}/events/*.c ${SDL_SRC}/file/*.c ${SDL_SRC}/filesystem/emscripten/*.c
  ${SDL_SRC}/haptic/*.c ${SDL_SRC}/haptic/dummy/*.c ${SDL_SRC}/hidapi/SDL_hidapi.c
  ${SDL_SRC}/joystick/*.c ${SDL_SRC}/joystick/emscripten/*.c ${SDL_SRC}/libm/*.c
  ${SDL_SRC}/loadso/dlopen/*.c ${SDL_SRC}/locale/*.c ${SDL_SRC}/locale/emscripten/*.c
  ${SDL_SRC}/misc/*.c ${SDL_SRC}/misc/emscripten/*.c ${SDL_SRC}/power/*.c
  ${SDL_SRC}/power/emscripten/*.c ${SDL_SRC}/render/*.c ${SDL_SRC}/render/opengles2/*.c
  ${SDL_SRC}/render/software/*.c ${SDL_SRC}/sensor/*.c ${SDL_SRC}/sensor/dummy/*.c
  ${SDL_SRC}/stdlib/*.c ${SDL_SRC}/thread/*.c ${SDL_SRC}/thread/generic/*.c ${SDL_SRC}/timer/*.c
  ${SDL_SRC}/timer/unix/*.c ${SDL_SRC}/video/*.c ${SDL_SRC}/video/dummy/*.c
  ${SDL_SRC}/video/emscripten/*.c ${SDL_SRC}/video/yuv2rgb/*.c)
add_library(tessera_web_sdl2 STATIC ${SDL2_SOURCES})
target_include_directories(tessera_web_sdl2 SYSTEM PUBLIC ${SDL2_DIR}/include)
target_compile_options(tessera_web_sdl2 PRIVATE ${WEB_DEP_OPTIONS})
add_library(SDL2::SDL2 ALIAS tessera_web_sdl2)

# SDL_mixer: the game's sounds are WAV files.
file(GLOB MIXER_SOURCES ${MIXER_DIR}/src/*.c)
add_library(tessera_web_sdl2_mixer STATIC ${MIXER_SOURCES} ${MIXER_DIR}/src/codecs/music_wav.c
  ${MIXER_DIR}/src/codecs/mp3utils.c ${MIXER_DIR}/src/codecs/load_aiff.c ${MIXER_DIR}/src/codecs/load_voc.c)
target_include_directories(tessera_web_sdl2_mixer SYSTEM PUBLIC ${MIXER_DIR}/include
  PRIVATE ${MIXER_DIR}/src ${MIXER_DIR}/src/codecs)
target_compile_definitions(tessera_web_sdl2_mixer PRIVATE MUSIC_WAV)
target_compile_options(tessera_web_sdl2_mixer PRIVATE ${WEB_DEP_OPTIONS})
target_link_libraries(tessera_web_sdl2_mixer PUBLIC tessera_web_sdl2)
add_library(SDL2_mixer::SDL2_mixer ALIAS tessera_web_sdl2_mixer)

# The game catches what its libraries throw (a damaged save is kept aside, not a crash).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
