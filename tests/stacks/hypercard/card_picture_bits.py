#!/usr/bin/python3
# Writes a card picture of the fixtures as one byte a pixel (1 black, 0 white), row after
# row, read by PIL; an empty file when the fixtures are absent.
import sys
from pathlib import Path

source, target = Path(sys.argv[1]), Path(sys.argv[2])
data = b""
if source.exists():
    from PIL import Image
    image = Image.open(source).convert("L")
    data = bytes(1 if value < 128 else 0 for value in image.getdata())
target.write_bytes(data)
