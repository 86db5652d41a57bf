#!/usr/bin/env bash
# Builds the Debian package of the suite into build/ (tarnwick_<version>_<arch>.deb).
# Install it with:  sudo apt install ./build/tarnwick_*.deb
# With lintian installed, the package is checked as well.
source "$(dirname "$0")/scripts/common.sh"
install_missing
# Only what the package holds: the three programs and the compressed
# documents, not the tests and benchmarks (the help pages and pictures are
# copied as they are). Packaging then installs without building everything.
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target tarnwick vendal morvane tk_gzipped
cd "$BUILD_DIR"
rm -f tarnwick_*.deb
cpack -G DEB
deb="$(ls tarnwick_*.deb)"
echo "Package: $BUILD_DIR/$deb"
if command -v lintian >/dev/null 2>&1; then
  lintian --info "$deb" || true
fi
