#!/usr/bin/env python3
"""The pencil dragged across an image in a stack window, and a snapshot of a screen area.

Packs an installer whose main stack shows a white image with the pencil chosen, runs it under
Wine's X11 driver on a private Xvfb server and drives it with xdotool: a drag across the image
with the first button. Key "s" makes the script export a snapshot of a screen rectangle over
its window as raw pixels, import it again and write both (base64) with the rectangle; the
driver then takes ImageMagick's "import -window root" and crops it to the same area. Key "q" makes
the script write the image's data and quit.

Checked: the drag painted exactly one horizontal run of pen-coloured pixels as long as the
drag (a one-pixel line: the model), every other pixel stays white; the exported snapshot
equals the imported image's pixels and ImageMagick's capture of the area, pixel for pixel.

    xvfb_paint_snapshot_e2e.py --engine ENGINE --packer PACKER --emulator WINE_RUN --prefix PREFIX --work DIR
"""

import argparse
import base64
import os
import shutil
import subprocess
import sys

WIDTH, HEIGHT = 160, 60
DRAG = (20, 30, 120, 30)  # image coordinates: from x1,y1 to x2,y2

STACK = r'''script "Installer"
on test
  set the name of this stack to "Paint Snapshot"
  set the rect of this stack to 100,100,420,300
  set the visible of this stack to true
  toplevel this stack
  set the grid to false
  create image "canvas"
  set the rect of image "canvas" to 20,20,%(right)d,%(bottom)d
  set the imageData of image "canvas" to repeatBytes(%(pixels)d)
  set the pencolor to "200,30,40"
  choose pencil tool
end test
function oneLine pData
  put base64Encode(pData) into t
  replace numToChar(13) with empty in t
  replace numToChar(10) with empty in t
  return t
end oneLine
function repeatBytes pCount
  put numToByte(255) & numToByte(255) & numToByte(255) & numToByte(255) into tPixel
  put empty into tOut
  repeat pCount
    put tPixel after tOut
  end repeat
  return tOut
end repeatBytes
on keyDown pKey
  if pKey is "s" then
    -- Over the painted line and the image's edge, so that the area is not of one colour.
    put the left of this stack & "," & the top of this stack & "," & the left of this stack + 200 & "," & the top of this stack + 100 into tRect
    export snapshot from rect tRect to tRaw as raw
    import snapshot from rect tRect
    -- A file, whole once written: standard output reaches the driver only at the end.
    put "rect:" && tRect & numToChar(10) & "snapshot:" && oneLine(tRaw) & numToChar(10) & "imported:" && oneLine(the imageData of last image) & numToChar(10) into tText
    delete last image
    put tText into url ("binfile:" & "%(snap)s")
    put "done" into url ("binfile:" & "%(snap)s.done")
  else if pKey is "q" then
    choose browse tool
    write "image:" && oneLine(the imageData of image "canvas") & numToChar(10) to stdout
    quit
  end if
end keyDown
'''

# Run on the server: the engine in the background, then the input once its window is there.
# Every wait is for a state, with a deadline.
DRIVER = r'''set -u
# Polls the condition until it holds or a minute has passed (the machine may be loaded).
holds_within_a_minute() { local end=$((SECONDS + 60)); until eval "$1"; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done; }
"$@" > "$QK_E2E_OUT" 2> "$QK_E2E_ERR" &
engine=$!
window=$(timeout 60 xdotool search --sync --name "Paint Snapshot" | head -1)
if [ -z "$window" ]; then echo "no window" >&2; kill $engine; exit 3; fi
# The window is mapped once xdotool can read its geometry.
holds_within_a_minute 'xdotool getwindowgeometry "$window" >/dev/null 2>&1' || { echo "the window never mapped" >&2; kill $engine; exit 3; }
xdotool mousemove --window "$window" $QK_X1 $QK_Y1 mousedown 1
for x in $(seq $QK_X1 10 $QK_X2); do xdotool mousemove --window "$window" $x $QK_Y1; done
xdotool mousemove --window "$window" $QK_X2 $QK_Y1 mouseup 1
xdotool key --window "$window" s
holds_within_a_minute '[ -e "$QK_E2E_SNAP.done" ]' || { echo "no snapshot was written" >&2; kill $engine; exit 4; }
rect=$(sed -n 's/^rect: //p' "$QK_E2E_SNAP" | tr -d '\r')
IFS=, read -r l t r b <<EOF
$rect
EOF
import -window root "$QK_E2E_SHOT.root.png"
convert "$QK_E2E_SHOT.root.png" -crop "$((r - l))x$((b - t))+$l+$t" +repage "$QK_E2E_SHOT"
xdotool key --window "$window" q
holds_within_a_minute '! kill -0 $engine 2>/dev/null' || { echo "the engine did not quit" >&2; kill $engine; exit 4; }
wait $engine
'''


def field(text, name):
    for line in text.splitlines():
        if line.startswith(name + ": "):
            return line[len(name) + 2:].strip()
    return None


def check_pencil(data, problems):
    """One run of pen-coloured pixels as long as the drag on one row; all else white."""
    if data is None or len(data) != WIDTH * HEIGHT * 4:
        problems.append(f"image data of {0 if data is None else len(data)} bytes")
        return
    pen = (255, 200, 30, 40)
    white = (255, 255, 255, 255)
    painted = []
    for i in range(WIDTH * HEIGHT):
        pixel = tuple(data[4 * i:4 * i + 4])
        if pixel == pen:
            painted.append((i % WIDTH, i // WIDTH))
        elif pixel != white:
            problems.append(f"pixel {i % WIDTH},{i // WIDTH} is {pixel}")
            return
    rows = {y for _, y in painted}
    xs = sorted(x for x, _ in painted)
    length = DRAG[2] - DRAG[0] + 1
    if len(rows) != 1 or len(xs) != length or xs != list(range(xs[0], xs[0] + length)):
        problems.append(f"painted {len(painted)} pixels on rows {sorted(rows)}; a run of {length} expected")


def check_snapshot(output, shot, problems):
    from PIL import Image  # the Debian Python's
    raw = base64.b64decode(field(output, "snapshot") or "")
    imported = base64.b64decode(field(output, "imported") or "")
    if raw != imported:
        problems.append("the exported snapshot and the imported image differ")
    picture = Image.open(shot).convert("RGB")
    w, h = picture.size
    if len(raw) != w * h * 4:
        problems.append(f"snapshot of {len(raw)} bytes for ImageMagick's {w} x {h}")
        return
    if len(set(picture.getdata())) < 2:
        problems.append("the captured area is of one colour: it shows nothing to compare")
    for i, (red, green, blue) in enumerate(picture.getdata()):
        ours = tuple(raw[4 * i + 1:4 * i + 4])
        if ours != (red, green, blue):
            problems.append(f"pixel {i % w},{i // w}: ours {ours}, ImageMagick's {(red, green, blue)}")
            picture.save(shot + ".expected.png")
            Image.frombytes("RGBA", (w, h), bytes(b for j in range(w * h) for b in
                                                   (raw[4 * j + 1], raw[4 * j + 2], raw[4 * j + 3], 255))
                            ).save(shot + ".actual.png")
            return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    for tool in ("xdotool", "xvfb-run", "import"):
        if shutil.which(tool) is None:
            print(f"needs {tool}")
            return 77
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "payload"))
    emulator = os.path.abspath(args.emulator)
    stack = os.path.join(work, "main.qks")
    with open(stack, "w", encoding="utf-8-sig", newline="\n") as f:
        # Wine's Z: drive is the root of the file system.
        f.write(STACK % {"right": 20 + WIDTH, "bottom": 20 + HEIGHT, "pixels": WIDTH * HEIGHT,
                         "snap": "Z:" + os.path.join(work, "snap.txt")})
    startup = os.path.join(work, "startup.txt")
    with open(startup, "w", encoding="ascii", newline="\n") as f:
        f.write("test\n")
    installer = os.path.join(work, "paint.exe")
    pack = subprocess.run([emulator, os.path.abspath(args.packer), "--engine", os.path.abspath(args.engine),
                           "--stack", stack, "--startup", startup, "--payload", os.path.join(work, "payload"),
                           "--output", installer], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                          cwd=work)
    if pack.returncode != 0:
        sys.stdout.write(pack.stdout.decode("utf-8", "replace"))
        print(f"the packer failed with status {pack.returncode}")
        return 1
    driver = os.path.join(work, "driver.sh")
    with open(driver, "w", encoding="ascii", newline="\n") as f:
        f.write(DRIVER)
    out, err, shot = (os.path.join(work, name) for name in ("stdout.txt", "stderr.txt", "shot.png"))
    # The drag in window coordinates: the image's origin is at 20,20 of the card.
    x1, y1, x2 = DRAG[0] + 20, DRAG[1] + 20, DRAG[2] + 20
    environment = dict(os.environ, QK_WINE_PREFIX=os.path.abspath(args.prefix), QK_E2E_OUT=out, QK_E2E_ERR=err,
                       QK_E2E_SHOT=shot, QK_E2E_SNAP=os.path.join(work, "snap.txt"), QK_X1=str(x1), QK_Y1=str(y1), QK_X2=str(x2))
    environment.pop("QK_WINE_GRAPHICS", None)
    try:
        run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "bash", driver, "bash", emulator,
                              installer], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240, cwd=work,
                             env=environment)
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=os.path.abspath(args.prefix)),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    output = ""
    if os.path.exists(out):
        with open(out, encoding="latin-1") as f:
            output = f.read().replace("\r\n", "\n")
    problems = []
    if run.returncode != 0:
        problems.append(f"status {run.returncode}")
    image = field(output, "image")
    check_pencil(base64.b64decode(image) if image is not None else None, problems)
    snapshot = ""
    if os.path.exists(os.path.join(work, "snap.txt")):
        with open(os.path.join(work, "snap.txt"), encoding="latin-1") as f:
            snapshot = f.read()
    if os.path.exists(shot):
        check_snapshot(snapshot, shot, problems)
    else:
        problems.append("no ImageMagick capture")
    if problems:
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        with open(err, encoding="latin-1", errors="replace") as f:
            sys.stdout.write(f.read())
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
