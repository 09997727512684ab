#!/usr/bin/env bash
# Lines of the engine that the fuzz targets reach over their corpora, per folder.
#
#   bash fuzz/coverage.sh [TARGET ...]      (from the repository's root; all targets by default)
#
# Builds the fuzz targets with clang's source-based coverage in build/coverage (a folder of
# its own: the fuzz preset's build stays as it is), replays each target's corpus once
# (fuzz/corpus/<name>, the long runs' inputs in fuzz/corpus-long/<name>, plus
# build/coverage/corpus/<name> when a longer run left inputs there), merges the profiles and prints, for each top folder of the engine's sources and
# for all of them, the lines reached and the lines there are. Only the project's own
# sources count: not fuzz/, the tests or the system's headers.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/coverage
profiles=$build/profiles
# No debug information: the coverage mapping is all llvm-cov needs, and the folder stays small.
flags="-O1 -g0 -fprofile-instr-generate -fcoverage-mapping"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQK_SANITIZE=ON -DQK_FUZZ=ON -DQK_TESTS=OFF \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" >/dev/null

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in "$root"/fuzz/*.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi
cmake --build "$build" --target "${targets[@]}"

rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for name in "${targets[@]}"; do
  corpus=$profiles/corpus-$name
  mkdir -p "$corpus"
  for dir in "$root/fuzz/corpus/$name" "$root/fuzz/corpus-long/$name" "$build/corpus/$name"; do
    [ -d "$dir" ] && find "$dir" -maxdepth 1 -type f -exec cp -t "$corpus" {} +
  done
  [ -n "$(ls -A "$corpus")" ] || continue
  # An input that stops the replay (a finding) is set aside and the replay starts again
  # without it, a few times at most: the profiles of every run count.
  for attempt in 1 2 3 4 5 6 7 8; do
    log=$profiles/$name-$attempt.log
    if LLVM_PROFILE_FILE="$profiles/$name-%p.profraw" ASAN_OPTIONS=detect_leaks=0 \
      "$build/fuzz/$name" -runs=0 -timeout=30 -rss_limit_mb=4096 -artifact_prefix="$profiles/$name-" "$corpus" \
      >"$log" 2>&1; then
      break
    fi
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    echo "coverage: $name stopped on an input (see $log)" >&2
    [ -n "$artifact" ] && [ -f "$artifact" ] || break
    digest=$(sha1sum <"$artifact" | cut -d' ' -f1)
    for f in "$corpus"/*; do
      [ "$(sha1sum <"$f" | cut -d' ' -f1)" = "$digest" ] && rm -f "$f"
    done
  done
  objects+=(-object "$build/fuzz/$name")
done

llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
# The first -object is the binary itself; llvm-cov takes the others as further objects.
first=${objects[1]}
llvm-cov export -summary-only -instr-profile="$profiles/merged.profdata" "$first" "${objects[@]:2}" \
  >"$profiles/summary.json"

python3 - "$root" "$profiles/summary.json" <<'EOF'
import json, os, sys
root, summary = sys.argv[1], sys.argv[2]
skip = ("fuzz", "tests", "build", "deps")
folders = {}
for f in json.load(open(summary))["data"][0]["files"]:
    path = os.path.realpath(f["filename"])
    if not path.startswith(root + "/"):
        continue
    rel = os.path.relpath(path, root)
    top = rel.split("/")[0]
    if top in skip or "/" not in rel:
        continue
    lines = f["summary"]["lines"]
    c, n = folders.get(top, (0, 0))
    folders[top] = (c + lines["covered"], n + lines["count"])
print(f"{'folder':<12} {'reached':>8} {'lines':>8} {'%':>7}")
total_c = total_n = 0
for top in sorted(folders):
    c, n = folders[top]
    total_c += c
    total_n += n
    print(f"{top + '/':<12} {c:>8} {n:>8} {100.0 * c / max(n, 1):>6.1f}%")
print(f"{'all':<12} {total_c:>8} {total_n:>8} {100.0 * total_c / max(total_n, 1):>6.1f}%")
EOF
