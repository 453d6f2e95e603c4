#!/usr/bin/env python3
"""Makes the terminal's own short event sounds in resources/Sounds/.

Tones are synthesised here; the five MP3 files go through `lame` (run by
hand when the sounds change; the results are committed):

    python3 resources/make-sounds.py
"""
import math
import os
import struct
import subprocess
import tempfile
import wave

RATE = 22050
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Sounds")


def tone(freq, seconds, volume=0.5):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        # A soft start and an exponential fade, so nothing clicks.
        env = min(1.0, i / (RATE * 0.005)) * math.exp(-4.0 * t / seconds)
        s = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t)
        out.append(volume * env * s / 1.3)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000)) for s in samples))


SOUNDS = {
    "buy.mp3": tone(660, 0.15) + tone(880, 0.25),
    "sell.mp3": tone(880, 0.15) + tone(660, 0.25),
    "frankfurt_start.mp3": tone(523, 0.12) + tone(659, 0.12) + tone(784, 0.3),
    "reject.mp3": tone(220, 0.15, 0.6) + silence(0.05) + tone(208, 0.3, 0.6),
    "message.mp3": tone(1046, 0.45, 0.4),
    "tamasha.wav": tone(784, 0.08) + tone(988, 0.08) + tone(1175, 0.08) + tone(1568, 0.25),
    "train.wav": [a + b for a, b in zip(tone(370, 0.5, 0.4), tone(466, 0.5, 0.4))],
    "mm.wav": tone(1200, 0.1) + silence(0.06) + tone(1200, 0.1),
}


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, samples in SOUNDS.items():
        target = os.path.join(HERE, name)
        if name.endswith(".wav"):
            write_wav(target, samples)
            continue
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, "tone.wav")
            write_wav(wav, samples)
            subprocess.run(["lame", "--quiet", "-m", "m", "-b", "48", wav, target], check=True)


if __name__ == "__main__":
    main()
