#!/usr/bin/env bash
# Builds the Debian package of the suite into build/ (tarnwick_<version>_<arch>.deb).
# Install it with:  sudo apt install ./build/tarnwick_*.deb
# With lintian installed, the package is checked as well.
source "$(dirname "$0")/scripts/common.sh"
install_missing
build Release
cd "$BUILD_DIR"
rm -f tarnwick_*.deb
cpack -G DEB
deb="$(ls tarnwick_*.deb)"
echo "Package: $BUILD_DIR/$deb"
if command -v lintian >/dev/null 2>&1; then
  lintian --info "$deb" || true
fi
