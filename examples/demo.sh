#!/usr/bin/env bash
# The main job: pack examples/ into an installer executable and run it under Wine into a
# temporary folder. Until the installer road exists it runs the bare engine, which has no
# project inside and so stops at once, and says plainly what is missing.
set -u
cd "$(dirname "$0")/.."
engine=build/win32/engine.exe
if [ ! -f "$engine" ]; then
  echo "demo: $engine is not built"
  exit 2
fi
echo "demo: running $engine -u under Wine (no project inside: it reports a corrupted installer)"
bash cmake/wine-run.sh "$engine" -u demo-argument
status=$?
echo "demo: engine.exe ended with exit status $status"
echo "demo: no installer can be run yet: the packer (tools/packer) and the installer start-up are built, but the payload commands and the installer project (examples/installer) are not"
exit 2
