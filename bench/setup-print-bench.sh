#!/usr/bin/env bash
# Installs the reference printer of the print benchmark (pcal, with
# ghostscript's ps2pdf) from Debian's archive. Not part of ./test.sh.
set -euo pipefail
missing=()
for p in pcal ghostscript; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
