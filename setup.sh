#!/usr/bin/env bash
# Set-up, build, run and test of Korvanix on Debian 12.
#   bash setup.sh run     install what is missing, build, start the compiler
#   bash setup.sh test    install what is missing, build twice (plain and
#                         with sanitizers), run every test, then the fuzz targets
#   bash setup.sh bench   build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=$(nproc 2>/dev/null || echo 4)

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6printsupport6 libgl-dev
  fonts-liberation2 libgtest-dev libgmock-dev googletest
  clang libclang-rt-14-dev clang-format-14
  lhasa jlha-utils poppler-utils gzip xdg-utils
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  # The variable goes through env, since sudo resets the environment.
  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
  [ "$(id -u)" -ne 0 ] && apt=(sudo "${apt[@]}")
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
}

configure_build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$JOBS"
}

run_tests() { # dir
  (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")
}

cmd_run() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "korvanix needs a display: none is set (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM)." >&2
    exit 1
  fi
  install_packages
  configure_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  # The program folder holds the program, its settings and its Readme.htm.
  exec "$ROOT/build/release/compiler/korvanix" "$@"
}

cmd_test() {
  install_packages
  # A warning in our code fails the test command.
  configure_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVX_WERROR=ON
  run_tests "$ROOT/build/release"

  configure_build "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKVX_SANITIZE=ON -DKVX_WERROR=ON
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  run_tests "$ROOT/build/asan"

  configure_build "$ROOT/build/fuzz" -DKVX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVX_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  (cd "$ROOT/build/fuzz" && ctest --output-on-failure -j "$JOBS")
  echo "All tests passed."
}

cmd_bench() {
  install_packages
  # Peers that only the benchmarks use.
  PACKAGES=(zim-tools xvfb)
  install_packages
  configure_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release
  local found=0
  for b in "$ROOT"/bench/*.sh; do
    [ -e "$b" ] || continue
    found=1
    bash "$b" "$ROOT/build/release"
  done
  [ $found -eq 1 ] || echo "No benchmarks yet."
}

case "${1:-}" in
  run) shift; cmd_run "$@" ;;
  test) cmd_test ;;
  bench) cmd_bench ;;
  *) echo "usage: bash setup.sh run|test|bench" >&2; exit 2 ;;
esac
