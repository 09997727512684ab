#!/usr/bin/env bash
# Runs CTest for each preset named, then prints one closing line over all of them.
set -u
passed=0; failed=0; status=0
for preset in "$@"; do
  echo "== tests: $preset"
  out=$(mktemp)
  ctest --preset "$preset" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -1)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad)); failed=$((failed + bad))
  elif grep -q 'No tests were found' "$out"; then
    :
  else
    status=1
  fi
  rm -f "$out"
done
# Nothing of Wine may outlive the run.
for p in build/*/wineprefix build/*/wineprefix-windows; do
  [ -d "$p" ] && WINEPREFIX=$(cd "$p" && pwd) wineserver -k 2>/dev/null
done
echo "all presets: $passed passed, $failed failed"
exit $status
