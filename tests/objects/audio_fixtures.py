"""Writes the audio clip import fixtures into the folder given, with what Python's own
readers (wave, aifc, sunau) make of each: one manifest line "name channels width rate" a
fixture, and name.pcm holding the samples in the playable form (unsigned 8-bit or
little-endian 16-bit; mu-law as the high byte of its 16-bit expansion, sign flipped)."""
import io
import os
import shutil
import struct
import subprocess
import sys
import warnings

warnings.simplefilter("ignore", DeprecationWarning)
import aifc  # noqa: E402
import audioop  # noqa: E402
import sunau  # noqa: E402
import wave  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
manifest = []


def frames(width, channels, count, seed):
    data = bytearray()
    for i in range(count * channels):
        v = (i * 2654435761 + seed * 40503) & 0xFFFFFFFF
        data += (v >> 8).to_bytes(4, "little")[:width]
    return bytes(data)


def expect(name, blob, channels, width, rate, pcm):
    with open(os.path.join(out, name + ".bin"), "wb") as f:
        f.write(blob)
    with open(os.path.join(out, name + ".pcm"), "wb") as f:
        f.write(pcm)
    manifest.append(f"{name} {channels} {width} {rate}")


def from_wav(name, blob):
    w = wave.open(io.BytesIO(blob))
    pcm = w.readframes(w.getnframes())
    expect(name, blob, w.getnchannels(), w.getsampwidth(), w.getframerate(), pcm)


def from_aiff(name, blob):
    a = aifc.open(io.BytesIO(blob))
    raw = a.readframes(a.getnframes())
    width = a.getsampwidth()
    pcm = audioop.bias(raw, 1, 128) if width == 1 else audioop.byteswap(raw, width)
    expect(name, blob, a.getnchannels(), width, a.getframerate(), pcm)


def from_au(name, blob):
    s = sunau.open(io.BytesIO(blob))
    raw = s.readframes(s.getnframes())
    if s.getcomptype() == "ULAW":
        # sunau expands mu-law to native 16-bit: keep the high byte, sign flipped.
        pcm = bytes(b ^ 0x80 for b in raw[1::2])
        width = 1
    else:
        width = s.getsampwidth()
        # sunau hands linear data over as the file holds it (big-endian).
        pcm = audioop.bias(raw, 1, 128) if width == 1 else audioop.byteswap(raw, width)
    expect(name, blob, s.getnchannels(), width, s.getframerate(), pcm)


class Kept(io.BytesIO):
    """A buffer whose bytes outlive the writer's close."""
    def close(self):
        self.kept = self.getvalue()
        super().close()


def write(module, params, data):
    buf = Kept()
    w = module.open(buf, "wb")
    w.setnchannels(params[0])
    w.setsampwidth(params[1])
    w.setframerate(params[2])
    if module is sunau:  # its writer's default is mu-law
        w.setcomptype("ULAW" if len(params) > 3 else "NONE", "")
    w.writeframes(data)
    w.close()
    return buf.kept if buf.closed else buf.getvalue()


for channels, width, rate in [(1, 1, 8000), (2, 1, 11025), (1, 2, 22050), (2, 2, 44100), (2, 2, 48000)]:
    # An even count: Python's AIFF writer counts the pad byte of an odd SSND in its size.
    data = frames(width, channels, 38, rate)
    from_wav(f"wav_{channels}_{width}_{rate}", write(wave, (channels, width, rate), data))
    from_aiff(f"aiff_{channels}_{width}_{rate}", write(aifc, (channels, width, rate), data))
for channels, width, rate in [(1, 1, 8000), (2, 2, 16000)]:
    from_au(f"au_lin_{channels}_{width}_{rate}", write(sunau, (channels, width, rate), frames(width, channels, 29, rate)))
from_au("au_ulaw_1_8000", write(sunau, (1, 1, 8000, "ULAW"), frames(2, 1, 41, 3)))
from_au("au_ulaw_2_11025", write(sunau, (2, 1, 11025, "ULAW"), frames(2, 2, 17, 4)))


def odd_chunk_wav():
    blob = write(wave, (2, 2, 32000), frames(2, 2, 21, 9))
    fmt_end = 12 + 8 + struct.unpack("<I", blob[16:20])[0]
    extra = b"LIST" + struct.pack("<I", 5) + b"INFOx" + b"\0"
    body = blob[12:fmt_end] + extra + blob[fmt_end:]
    return b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body


def odd_chunk_aiff():
    blob = write(aifc, (1, 2, 22050), frames(2, 1, 19, 5))
    at = 12
    while blob[at:at + 4] != b"SSND":
        size = struct.unpack(">I", blob[at + 4:at + 8])[0]
        at += 8 + size + (size & 1)
    extra = b"ANNO" + struct.pack(">I", 3) + b"odd" + b"\0"
    body = blob[12:at] + extra + blob[at:]
    return b"FORM" + struct.pack(">I", 4 + len(body)) + b"AIFF" + body


from_wav("wav_odd_list", odd_chunk_wav())
from_aiff("aiff_odd_anno", odd_chunk_aiff())

sox = shutil.which("sox")
if sox:
    for name, args in [("sox_wav_2_16_22050", ["-r", "22050", "-c", "2", "-b", "16", "x.wav"]),
                       ("sox_wav_1_8_11025", ["-r", "11025", "-c", "1", "-b", "8", "x.wav"]),
                       ("sox_aiff_2_16_44100", ["-r", "44100", "-c", "2", "-b", "16", "x.aiff"]),
                       ("sox_au_ulaw_8000", ["-r", "8000", "-c", "1", "-e", "mu-law", "x.au"]),
                       ("sox_au_16_16000", ["-r", "16000", "-c", "1", "-b", "16", "-e", "signed", "x.au"])]:
        path = os.path.join(out, "sox_tmp_" + args[-1])
        subprocess.run([sox, "-n"] + args[:-1] + [path, "synth", "0.01", "sine", "440"], check=True,
                       stderr=subprocess.DEVNULL)
        with open(path, "rb") as f:
            blob = f.read()
        os.remove(path)
        {"wav": from_wav, "aiff": from_aiff, "au": from_au}[args[-1].split(".")[1]](name, blob)

with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
