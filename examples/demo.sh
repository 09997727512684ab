#!/usr/bin/env bash
# The main job: pack examples/ into an installer executable and run it under Wine into a
# temporary folder. Until the installer road exists it runs the bare engine, shows that it
# starts and stops, and says plainly that no installer can be packed or run yet.
set -u
cd "$(dirname "$0")/.."
engine=build/win32/engine.exe
if [ ! -f "$engine" ]; then
  echo "demo: $engine is not built"
  exit 2
fi
echo "demo: running $engine -u under Wine (no project inside, so nothing to open)"
bash cmake/wine-run.sh "$engine" -u demo-argument
status=$?
echo "demo: engine.exe ended with exit status $status"
echo "demo: no installer can be packed or run yet (the packer, the installer start-up and the payload commands are not built)"
exit 2
