#!/usr/bin/env python3
# Regenerates python_dates.txt with Python's datetime, calendar and email.utils.
# Each line: year month day hour minute second bias(minutes east) TAB seconds since 1970 of
# that local time TAB weekday (Sunday 1) TAB leap year (0/1) TAB the internet date that
# email.utils.format_datetime writes for it.
import calendar, datetime, email.utils

rows = [
    (2015, 3, 5, 14, 7, 9, 60), (1970, 1, 1, 0, 0, 0, 0), (2000, 2, 29, 23, 59, 59, -300),
    (1999, 12, 31, 12, 0, 0, 330), (2024, 7, 4, 1, 2, 3, -90), (2038, 1, 19, 3, 14, 8, 0),
    (2100, 3, 1, 0, 0, 0, 600), (1985, 10, 26, 21, 0, 0, -420), (2012, 6, 30, 23, 59, 59, 120),
    (2400, 2, 29, 6, 30, 0, 0), (1973, 11, 29, 21, 33, 9, 0), (2021, 1, 3, 8, 8, 8, 45),
]
with open("python_dates.txt", "w") as out:
    for y, mo, d, h, mi, s, bias in rows:
        tz = datetime.timezone(datetime.timedelta(minutes=bias))
        dt = datetime.datetime(y, mo, d, h, mi, s, tzinfo=tz)
        seconds = calendar.timegm(dt.utctimetuple())
        weekday = dt.isoweekday() % 7 + 1
        out.write("%d %d %d %d %d %d %d\t%d\t%d\t%d\t%s\n" % (
            y, mo, d, h, mi, s, bias, seconds, weekday, int(calendar.isleap(y)), email.utils.format_datetime(dt)))
