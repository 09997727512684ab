#!/usr/bin/env bash
# Runs CTest for each preset named, then prints one closing line over all of them. The
# exit status is CTest's own; the counts come from CTest's line per test
# ("  3/9 Test  #3: util/Gzip.RoundTrip ......   Passed    0.01 sec").
set -u
passed=0; failed=0; skipped=0; status=0
rm -f build/*/wineprefix.reruns
for preset in "$@"; do
  echo "== tests: $preset"
  out=$(mktemp)
  ctest --preset "$preset" 2>&1 | tee "$out"
  if [ "${PIPESTATUS[0]}" -ne 0 ]; then
    status=1
    echo "== tests: ctest failed for $preset"
  fi
  # A test without a result line (CTest stopped early) counts as failed.
  read -r p f s < <(awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      split($1, nm, "/"); total = nm[2]; n++
      if ($0 ~ / Passed +[0-9.]+ sec$/) p++
      else if ($0 ~ /\*\*\*Skipped|\(Disabled\)/) s++
      else f++
    }
    END { if (total > n) f += total - n; print p + 0, f + 0, s + 0 }' "$out")
  passed=$((passed + p)); failed=$((failed + f)); skipped=$((skipped + s))
  rm -f "$out"
done
# Nothing of Wine may outlive the run.
for p in build/*/wineprefix build/*/wineprefix-windows; do
  [ -d "$p" ] && WINEPREFIX=$(cd "$p" && pwd) wineserver -k 2>/dev/null
done
# Programs that Wine itself crashed on after they had ended, and that ran again (wine-run.sh).
for f in build/*/wineprefix.reruns; do
  [ -f "$f" ] && echo "($(wc -l < "$f") Wine programs ran twice: Wine died on their exit; see $f)"
done
[ "$skipped" -eq 0 ] || echo "($skipped skipped or disabled)"
echo "all presets: $passed passed, $failed failed"
exit $status
