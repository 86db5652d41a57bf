#!/usr/bin/env bash
# Makes the golden set of one build: screenshots of the three programs with a
# usual and a heavy event file, every print format as PNG pages, and the
# exports as bytes, so that two builds can be compared pixel by pixel.
#
#   scripts/golden-set.sh BUILD_BIN OUT [INPUTS]
#   scripts/golden-set.sh --compare OUT_A OUT_B
#
# BUILD_BIN is a build's bin folder (tarnwick, vendal, morvane). INPUTS holds
# the event files both builds are run on; when it has none yet they are made
# from generated iCalendar files with this build's --import-ics (give the
# same INPUTS to the second build). Run the two builds one after the other:
# both use one work folder, whose path shows in Morvane's window. Needs Xvfb,
# xdotool, ImageMagick, poppler-utils and faketime (not installed by
# ./test.sh). Looks: the usual window (Center Date off), Autoscale with
# scaled print fonts, Start Maximized, Center Date on; letter and A4 paper.
set -u

if [ "${1:-}" = "--compare" ]; then
    a=$2 b=$3 status=0
    (cd "$a" && find . -type f | sort) > /tmp/golden-files-a.$$
    (cd "$b" && find . -type f | sort) > /tmp/golden-files-b.$$
    if ! cmp -s /tmp/golden-files-a.$$ /tmp/golden-files-b.$$; then
        echo "file lists differ:"; diff /tmp/golden-files-a.$$ /tmp/golden-files-b.$$; status=1
    fi
    while read -r f; do
        [ -f "$b/$f" ] || continue
        case "$f" in
        *.png)
            ae=$(compare -metric AE "$a/$f" "$b/$f" null: 2>&1)
            if [ "$ae" = "0" ]; then echo "identical  $f"; else echo "DIFFERS    $f  ($ae pixels)"; status=1; fi ;;
        *.log) ;;
        *)
            if cmp -s "$a/$f" "$b/$f"; then echo "identical  $f"; else echo "DIFFERS    $f  (bytes)"; status=1; fi ;;
        esac
    done < /tmp/golden-files-a.$$
    rm -f /tmp/golden-files-a.$$ /tmp/golden-files-b.$$
    exit $status
fi

bin=$(cd "$1" && pwd) out=$2 inputs=${3:-$2/inputs}
mkdir -p "$out" "$inputs"
out=$(cd "$out" && pwd) inputs=$(cd "$inputs" && pwd)
# A fixed folder: its path shows in the windows (Morvane names its files).
work=${TMPDIR:-/tmp}/golden-set-work
rm -rf "$work"; mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# The machine stays out: a home of our own, US English, UTC, one font
# folder, 96 dpi, a frozen clock (the monotonic clock runs, for Qt's timers).
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run XDG_DATA_DIRS=$work/usr-share
export XDG_CONFIG_DIRS=$work/etc-xdg LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 TZ=UTC
export QT_FONT_DPI=96 QT_SCALE_FACTOR=1 QT_AUTO_SCREEN_SCALE_FACTOR=0 QT_ENABLE_HIGHDPI_SCALING=0
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_DIRS" "$XDG_CONFIG_DIRS"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$work/fonts.conf" <<FC
<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$work/fc-cache</cachedir>
<config><rescan><int>0</int></rescan></config></fontconfig>
FC
export FONTCONFIG_FILE=$work/fonts.conf
export FAKETIME_DONT_FAKE_MONOTONIC=1
fake() { faketime -f "2025-03-12 10:00:00" "$@"; }
data=$XDG_DATA_HOME/Bramholt/Tarnwick6
# GOLDEN_PARTS="print export screen" (default all) makes only those parts.
want() { [ -z "${GOLDEN_PARTS:-}" ] || [[ " $GOLDEN_PARTS " == *" $1 "* ]]; }

ini() { # $1: extra [Config] lines, $2: Center Date (default off)
    printf '[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\nShiftRotation=ABC\r\nStartDate=1/1/2020\r\n'
    printf '[Config]\r\nCenterDate=%s\r\n' "${2:-0}"
    printf 'ShowMsgs=1\r\nPrnPltLegend=1\r\nFormWidth=900\r\nFormHeight=700\r\nTitle=Station 9\r\n'
    printf '%s' "$1"
}
ini "" > "$work/usual.ini"
ini $'Autoscale=1\r\nScalePrnFont=1\r\n' > "$work/autoscale.ini"
ini $'StartMaximized=1\r\nCenterDateMax=0\r\n' > "$work/maximized.ini"
ini "" 1 > "$work/centered.ini"

# ---- event files
make_ics() { # $1 usual|heavy
    python3 - "$1" <<'PY'
import sys, datetime
heavy = sys.argv[1] == "heavy"
out = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//golden//EN"]
n = 0
def ev(day, text, time=None):
    global n
    n += 1
    out.append("BEGIN:VEVENT"); out.append("UID:g%d" % n)
    if time:
        out.append("DTSTART:%sT%s00" % (day.strftime("%Y%m%d"), time))
    else:
        out.append("DTSTART;VALUE=DATE:" + day.strftime("%Y%m%d"))
    out.append("SUMMARY:" + text); out.append("END:VEVENT")
words = ["Drill", "Hose test", "Pump check", "Training: ladder rescue at the old mill",
         "Birthday Sam", "Shift swap with Jo", "Inspection", "Station meeting and quarterly review of equipment"]
if not heavy:
    for m in range(1, 13):
        for k, d in enumerate((3, 12, 21)):
            ev(datetime.date(2025, m, d), words[(m + k) % len(words)])
else:
    d = datetime.date(2025, 1, 1)
    while d.year == 2025:
        for k in range(9):
            ev(d, words[(d.toordinal() + k) % len(words)] + " %d" % k, "%02d%02d" % (7 + k, 15 * (k % 4)))
        d += datetime.timedelta(days=1)
out.append("END:VCALENDAR")
sys.stdout.write("\r\n".join(out) + "\r\n")
PY
}
for kind in usual heavy; do
    make_ics $kind > "$work/$kind.ics"
    # This build's import, kept as bytes too.
    rm -f "$work/$kind-import.cds"
    fake "$bin/tarnwick" --import-ics "$work/$kind.ics" --events "$work/$kind-import.cds" \
        --from 2025-01-01 --to 2025-12-31 --zone UTC > "$out/import-$kind.log" 2>&1
    cp "$work/$kind-import.cds" "$out/import-$kind.cds" 2>/dev/null
    [ -f "$inputs/$kind.cds" ] || cp "$work/$kind-import.cds" "$inputs/$kind.cds"
done

# ---- printouts, as 72 dpi pages
if want print; then
mkdir -p "$out/print"
pages() { # $1 pdf $2 name
    [ -f "$1" ] && pdftoppm -r 72 -png "$1" "$out/print/$2"
}
export QT_QPA_PLATFORM=offscreen
for look in usual autoscale maximized centered; do
  for kind in usual heavy; do
    [ $look != usual ] && [ $kind = heavy ] && continue
    for fmt in monthly annual organizer wallet folded; do
        case $fmt in organizer) range=(--from 2025-03-04 --to 2025-03-17) ;; *) range=(--from 2025-03 --to 2025-04) ;; esac
        for orient in portrait landscape; do
            name=$look-$kind-$fmt-$orient
            extra=(); [ $orient = landscape ] && extra=(--landscape)
            fake "$bin/tarnwick" --print $fmt --pdf "$work/$name.pdf" --ini "$work/$look.ini" \
                --events "$inputs/$kind.cds" "${range[@]}" --paper letter "${extra[@]}" > "$out/print/$name.log" 2>&1
            echo "exit $?" >> "$out/print/$name.log"
            pages "$work/$name.pdf" "$name"
            pages "$work/$name-back.pdf" "$name-back"
            [ $look = usual ] || continue
            name=$name-a4
            fake "$bin/tarnwick" --print $fmt --pdf "$work/$name.pdf" --ini "$work/$look.ini" \
                --events "$inputs/$kind.cds" "${range[@]}" --paper a4 "${extra[@]}" > "$out/print/$name.log" 2>&1
            echo "exit $?" >> "$out/print/$name.log"
            pages "$work/$name.pdf" "$name"
            pages "$work/$name-back.pdf" "$name-back"
        done
    done
  done
done

fi

# ---- exports, as bytes
if want export; then
mkdir -p "$out/export"
for kind in usual heavy; do
    fake "$bin/tarnwick" --export-ics "$out/export/tarnwick-$kind.ics" --events "$inputs/$kind.cds" \
        --from 2025-01-01 --to 2025-12-31 > "$out/export/tarnwick-$kind.log" 2>&1
done
for variant in "ics plain" "ics standard" "csv"; do
    set -- $variant
    for scheme in pre post; do
        dir=$out/export/morvane-$1${2:+-$2}-$scheme; mkdir -p "$dir"
        fake "$bin/morvane" --export --ini "$work/usual.ini" --out "$dir" --from 2025-01-01 --to 2025-12-31 \
            --format $1 --scheme $scheme ${2:+--$2} > "$dir.log" 2>&1
    done
done

fi

# ---- screenshots, each on a display of its own
if want screen; then
mkdir -p "$out/screen"
cat > "$work/shoot.sh" <<'SH'
#!/usr/bin/env bash
# $1 png, $2 title to wait for, $3... program and arguments. KEYS: steps
# separated by ';', each "TITLE=keys": the window of that title takes the
# focus (there is no window manager to give it), then the keys.
png=$1 title=$2; shift 2
"$@" > "$png.log" 2>&1 &
pid=$!
window() { # the newest visible window of a title, waited for
    local w
    for i in $(seq 100); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}
window "$title" >/dev/null
sleep 1.5
IFS=';' read -ra steps <<< "${KEYS:-}"
for step in "${steps[@]}"; do
    [ -n "$step" ] || continue
    w=$(window "${step%%=*}") && xdotool windowfocus --sync "$w"
    xdotool key --delay 150 ${step#*=}; sleep 1.5
done
[ -n "${WAITFOR:-}" ] && window "$WAITFOR" >/dev/null
sleep 1
import -window root "$png"
kill $pid 2>/dev/null; wait $pid 2>/dev/null
exit 0
SH
chmod +x "$work/shoot.sh"
export QT_QPA_PLATFORM=xcb
shoot() { # name title keys waitfor program args...
    local name=$1 title=$2 keys=$3 waitfor=$4; shift 4
    KEYS=$keys WAITFOR=$waitfor fake xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" \
        "$work/shoot.sh" "$out/screen/$name.png" "$title" "$@"
}
for look in usual autoscale maximized centered; do
  for kind in usual heavy; do
    [ $look != usual ] && [ $kind = heavy ] && continue
    mkdir -p "$data"; rm -f "$data"/*
    cp "$work/$look.ini" "$data/Tarnwick.ini"; cp "$inputs/$kind.cds" "$data/tarnwick.cds"
    shoot $look-$kind-month "^Tarnwick" "" "" "$bin/tarnwick"
    [ $look != usual ] && continue
    shoot $kind-messages "^Tarnwick" "^Tarnwick=alt+e m" "Messages" "$bin/tarnwick"
    shoot $kind-annual "^Tarnwick" "^Tarnwick=F2" "Annual|20" "$bin/tarnwick"
    po="^Tarnwick=alt+f t"
    shoot $kind-printoptions "^Tarnwick" "$po" "Print Options" "$bin/tarnwick"
    po="$po;Print Options=ctrl+Tab"
    shoot $kind-printoptions-annual "^Tarnwick" "$po" "Print Options" "$bin/tarnwick"
    po="$po;Print Options=ctrl+Tab"
    shoot $kind-printoptions-organizer "^Tarnwick" "$po" "Print Options" "$bin/tarnwick"
    po="$po;Print Options=ctrl+Tab"
    shoot $kind-printoptions-wallet "^Tarnwick" "$po" "Print Options" "$bin/tarnwick"
    shoot $kind-vendal "^Vendal" "" "" "$bin/vendal" "$data/Tarnwick.ini"
    shoot $kind-morvane "." "" "" "$bin/morvane" "/I$data/Tarnwick.ini" "/O$work/morvane-out"
  done
done
fi
echo "golden set in $out"
