#!/usr/bin/env bash
# Folders point one way: core < gui < events < printing, annual < calendar,
# and editor and exporter use only core and gui. Reads every
# #include "folder/..." of the product folders and fails on one that points
# up or sideways against that order, naming the file, the line and the two
# folders. The libraries' own include folders enforce who links whom; this
# keeps the folder picture the same as the library picture.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

folders=(core gui events printing annual calendar editor exporter)
# The folders each folder may include besides itself.
declare -A allowed=(
  [core]=""
  [gui]="core"
  [events]="core gui"
  [printing]="core gui events"
  [annual]="core gui events"
  [calendar]="core gui events printing annual"
  [editor]="core gui"
  [exporter]="core gui"
)

bad=0
checked=0
for from in "${folders[@]}"; do
  [ -d "$from" ] || { echo "missing folder: $from"; exit 1; }
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    to=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"${rest#*:}")
    checked=$((checked + 1))
    [ "$to" = "$from" ] && continue
    # Only the product folders are ordered; anything else is not ours to judge.
    case " ${folders[*]} " in *" $to "*) ;; *) continue ;; esac
    case " ${allowed[$from]} " in
      *" $to "*) ;;
      *)
        echo "$file:$line: $from includes $to (${from} may use only: ${allowed[$from]:-nothing})"
        bad=$((bad + 1))
        ;;
    esac
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$from" || true)
done

if [ "$checked" -eq 0 ]; then
  echo "no includes found under $root"
  exit 1
fi
if [ "$bad" -ne 0 ]; then
  echo "$bad include(s) against the folder order"
  exit 1
fi
echo "$checked includes follow the folder order"
