#!/usr/bin/python3
"""Reference for bench_ics: what an import does, written with Debian's
python3-icalendar and python3-dateutil (apt-get install python3-icalendar):
parse the file, expand each repeat rule within the range with dateutil's
rrule, and list one (day, summary) pair per occurrence. No store, no
duplicate check: a lower bound for the same work in Python.

usage: ics_expand_reference.py FILE FIRST LAST    (FIRST, LAST: YYYY-MM-DD)
Prints the number of occurrences listed, then the process's peak memory in kB.
"""
import datetime
import sys

import icalendar
from dateutil.rrule import rrulestr


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        cal = icalendar.Calendar.from_ical(f.read())
    first, last = (datetime.date.fromisoformat(a) for a in argv[2:4])
    listed = []
    for ev in cal.walk("VEVENT"):
        start = ev.decoded("DTSTART")
        if not isinstance(start, datetime.datetime):
            start = datetime.datetime.combine(start, datetime.time())
        summary = str(ev.get("SUMMARY", ""))
        if "RRULE" in ev:
            rule = rrulestr(ev["RRULE"].to_ical().decode(), dtstart=start)
            lo = datetime.datetime.combine(first, datetime.time(), tzinfo=start.tzinfo)
            hi = datetime.datetime.combine(last, datetime.time(23, 59, 59), tzinfo=start.tzinfo)
            listed.extend((o.date(), summary) for o in rule.between(lo, hi, inc=True))
        elif first <= start.date() <= last:
            listed.append((start.date(), summary))
    print(len(listed))
    with open("/proc/self/status") as f:
        print(next(line.split()[1] for line in f if line.startswith("VmHWM:")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
