#!/usr/bin/env bash
# The main job: pack examples/ into an installer executable and run it under Wine into a
# temporary folder. Until the engine's installer road exists it reports that and stops.
set -u
cd "$(dirname "$0")/.."
if [ ! -f build/win32/kernel/engine.exe ]; then
  echo "demo: the engine's installer road is not built yet, so no installer can be packed or run"
  exit 2
fi
