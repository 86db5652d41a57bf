# Shared by run.sh and test.sh: install what is missing, then configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins libxkbcommon-dev libgl-dev
  libbenchmark-dev
  xvfb xauth xdotool xdg-utils x11-apps
  fonts-dejavu-core fonts-liberation2
  desktop-file-utils appstream shared-mime-info dpkg-dev file
  poppler-utils man-db groff-base dbus-daemon
  libical-dev qtkeychain-qt6-dev
  radicale python3-icalendar
  libcups2-dev cups printer-driver-cups-pdf
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "These packages are needed but this is not a Debian/Ubuntu system: ${missing[*]}" >&2
    echo "Install their equivalents (Qt 6 base, CMake, Ninja, Google Benchmark) and run again." >&2
    exit 1
  fi
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  local type="${1:-Release}"
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$type"
  fi
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

# The tests again with AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of their own; benchmarks are left out (they prove nothing here).
build_sanitized() {
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE
  fi
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

# Lists the tests that skipped themselves (QSKIP) in the last ctest run, with
# their reasons, so a run that silently covers less is visible.
report_skips() {
  local log="$1"
  [ -f "$log" ] || return 0
  local skips
  skips="$(grep -E '^SKIP +: ' "$log" || true)"
  if [ -z "$skips" ]; then
    echo "Skipped test functions: 0"
    return 0
  fi
  echo "Skipped test functions: $(printf '%s\n' "$skips" | wc -l)"
  printf '%s\n' "$skips" | sed -E 's/^SKIP +: [^:]+::[^(]*\([^)]*\) ?//' | sort | uniq -c | sort -rn | sed 's/^/  /'
}

# clang and its libFuzzer runtime, for the fuzz targets only.
install_fuzz_tools() {
  local missing=()
  for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
