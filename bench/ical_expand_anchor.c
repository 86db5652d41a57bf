/* The anchor of the command-line import: libical on its own, in C, parsing an
 * iCalendar file and expanding every event's repeats over a range into one
 * (day, summary) pair each, as a small program would. It prints the count.
 * Usage: bench_ical_anchor FILE FROM TO   (dates YYYYMMDD, both included) */
#include <libical/ical.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct pairs {
    long count;
    long day_sum; /* the days, so the expansion cannot be left out */
    const char *summary;
    size_t summary_len;
};

static void take(icalcomponent *comp, struct icaltime_span *span, void *data)
{
    struct pairs *p = data;
    (void)comp;
    p->count++;
    p->day_sum += (long)(span->start / 86400);
    p->summary_len += p->summary ? strlen(p->summary) : 0;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s FILE FROM TO\n", argv[0]);
        return 2;
    }
    FILE *f = fopen(argv[1], "rb");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *text = malloc((size_t)size + 1);
    if (!text || fread(text, 1, (size_t)size, f) != (size_t)size) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    text[size] = '\0';
    fclose(f);

    icalcomponent *calendar = icalparser_parse_string(text);
    if (!calendar) {
        fprintf(stderr, "%s: not an iCalendar file\n", argv[1]);
        return 1;
    }
    struct icaltimetype from = icaltime_from_string(argv[2]);
    struct icaltimetype to = icaltime_from_string(argv[3]);
    icaltime_adjust(&to, 1, 0, 0, 0); /* the last day included */
    struct pairs p = {0, 0, NULL, 0};
    for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        p.summary = icalcomponent_get_summary(event);
        icalcomponent_foreach_recurrence(event, from, to, take, &p);
    }
    printf("%ld\n%ld %zu\n", p.count, p.day_sum, p.summary_len);
    return 0;
}
