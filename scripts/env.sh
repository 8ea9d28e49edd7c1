# Sourced by ./run and ./test: the build folder and the environment that headless runs need.
TESSERA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TESSERA_BUILD=${TESSERA_BUILD:-$TESSERA_ROOT/build}
TESSERA_JOBS=${TESSERA_JOBS:-$(nproc)}

# Warnings are errors in every build, so that none piles up; TESSERA_WERROR=OFF lets a compiler
# newer than the project's (with warnings of its own) build anyway.
tessera_configure() {
  local werror=ON
  [[ "${TESSERA_WERROR:-ON}" =~ ^(0|OFF|off|no|false)$ ]] && werror=OFF
  cmake -S "$TESSERA_ROOT" -B "$TESSERA_BUILD" -G Ninja -DTESSERA_WERROR=$werror "$@" >/dev/null
}

tessera_build() {
  cmake --build "$TESSERA_BUILD" -j "$TESSERA_JOBS" "$@"
}

# No display and no sound card in CI: SDL renders offscreen and plays to a dummy device.
tessera_headless_env() {
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  if [[ -z "${XDG_RUNTIME_DIR:-}" || ! -w "${XDG_RUNTIME_DIR:-}" ]]; then
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/tessera-runtime.XXXXXX)
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
  fi
}
