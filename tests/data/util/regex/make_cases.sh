#!/bin/sh
# Regenerates pcregrep_cases.txt with pcregrep (Debian package pcregrep) from the table
# below. Each output line: pattern TAB subject TAB flags TAB whole-match "offset,length" (or
# "nomatch") TAB the texts of groups 1-4 joined by '|' (an unset group prints as empty).
set -eu
out=pcregrep_cases.txt
: > "$out"
while IFS='	' read -r pattern subject flags; do
    [ -n "$pattern" ] || continue
    opt=""
    [ "$flags" = "i" ] && opt="-i"
    if whole=$(printf '%s\n' "$subject" | pcregrep $opt --file-offsets -e "$pattern"); then
        groups=$(printf '%s\n' "$subject" | pcregrep $opt --om-separator='|' -o1 -o2 -o3 -o4 -e "$pattern" | head -1)
    else
        whole=nomatch
        groups=""
    fi
    printf '%s\t%s\t%s\t%s\t%s\n' "$pattern" "$subject" "$flags" "$whole" "$groups" >> "$out"
done <<'TABLE'
(a)(b)?	ac	-
\d+	abc123def	-
\D+	123abc	i
hello	say HeLLo world	i
hello	say HeLLo world	-
^(\w+)\s(\w+)$	hello world	-
colou?r	my color	-
(x)(y)(z)?	xy	-
[0-9]{3}-[0-9]{4}	call 555-1234 now	-
(\d+)\.(\d+)\.(\d+)\.(\d+)	ip 192.168.1.20 end	-
(foo|bar)baz	xbarbaz	-
a+?b	aaab	-
(?:ab)*(c)	ababc	-
[[:alpha:]]+(\d)	abc7	-
xyz	abc	-
\bword\b	a sword word	-
(A)(b)	ab	i
TABLE
