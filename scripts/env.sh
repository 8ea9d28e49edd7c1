# Sourced by ./run and ./test: the build folder and the environment that headless runs need.
TESSERA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TESSERA_BUILD=${TESSERA_BUILD:-$TESSERA_ROOT/build}
TESSERA_JOBS=${TESSERA_JOBS:-$(nproc)}

tessera_configure() {
  local werror=OFF
  [[ -n "${CI:-}" ]] && werror=ON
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
