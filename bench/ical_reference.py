#!/usr/bin/python3
"""Reference for bench_exporter: the same duty-day events written with Debian's
python3-icalendar (apt-get install python3-icalendar), one .ics file per
platoon, so the exporter's speed can be compared with a general library.

usage: ical_reference.py OUTDIR ROTATION START FIRST LAST
  ROTATION  one platoon letter per day, e.g. AABBCCDDEEFF
  START     the rotation's first day, FIRST and LAST the range: YYYY-MM-DD
Prints the number of events written.
"""
import datetime
import os
import sys

from icalendar import Calendar, Event


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    outdir, rotation = argv[1], argv[2]
    start, first, last = (datetime.date.fromisoformat(a) for a in argv[3:6])
    one_day = datetime.timedelta(days=1)
    total = 0
    for code in sorted(set(rotation)):
        title = code + "-Plt"
        cal = Calendar()
        cal.add("version", "2.0")
        cal.add("calscale", "GREGORIAN")
        cal.add("method", "PUBLISH")
        cal.add("x-wr-calname", title)
        cal.add("x-wr-caldesc", "")
        day = first
        while day <= last:
            if day >= start and rotation[(day - start).days % len(rotation)] == code:
                ev = Event()
                ev.add("dtstamp", datetime.datetime.now().replace(microsecond=0))
                ev.add("dtstart", day)
                ev.add("dtend", day + one_day)
                ev.add("description", "")
                ev.add("location", "")
                ev.add("sequence", 0)
                ev.add("status", "CONFIRMED")
                ev.add("summary", title)
                ev.add("priority", 1)
                ev.add("transp", "OPAQUE")
                cal.add_component(ev)
                total += 1
            day += one_day
        with open(os.path.join(outdir, code + "-Platoon.ics"), "wb") as f:
            f.write(cal.to_ical())
    print(total)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
