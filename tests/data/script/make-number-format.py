#!/usr/bin/env python3
# Writes number-format.txt: doubles (as the hex of their 64 bits) with the text that the
# default number format (width 8, 6 trailing digits, none forced) gives them, by Python's
# own '%0*.*f' and the trim rule: values from -2.220446e-15 up to 0 print as 0; trailing
# zeros of the fraction go, then a bare point; a "-" before nothing but zeros and the point
# goes.
import random
import struct

def expected(x):
    if -2.220446049250313e-15 <= x < 0:
        x = 0.0
    text = '%0*.*f' % (8, 6, x)
    if '.' in text:
        text = text.rstrip('0')
        if text.endswith('.'):
            text = text[:-1]
    if text.startswith('-') and set(text[1:]) <= set('0.'):
        text = text[1:]
    return text

values = [k / 2 for k in range(-40, 41)]
values += [k / 3 for k in range(-30, 31)]
values += [-1e-7, -1e-15, -2e-15, -2.220446049250313e-15, -3e-15, -1e-300, -5e-7, -4.9e-7,
           5e-7, 4.9e-7, 1e-7, -0.0, 0.0]
values += [1e10, 123456789.123, 1e20, 1.5e15, -9.87654321e12, 2.0 ** 53, 1e300, -1e300,
           4294967295.5, 2147483647.25, -2147483648.75]
rng = random.Random(16)
values += [rng.uniform(-1000, 1000) for _ in range(80)]
values += [rng.uniform(-1, 1) * 10 ** rng.randint(-8, 12) for _ in range(60)]

with open('number-format.txt', 'w') as out:
    for x in values:
        bits = struct.unpack('<Q', struct.pack('<d', x))[0]
        out.write('%016x %s\n' % (bits, expected(x)))
