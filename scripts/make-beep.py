#!/usr/bin/env python3
"""Writes assets/sounds/beep.wav: the scan beep, a 0.12 s sine tone of 1760 Hz at 44.1 kHz,
16-bit mono, with 5 ms fades so it does not click. Run with /usr/bin/python3 (standard library
only); the build does not run it."""
import math
import os
import struct
import wave

RATE, FREQ, SECONDS, FADE, LEVEL = 44100, 1760.0, 0.12, 0.005, 0.45
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds", "beep.wav")
frames = bytearray()
count = int(RATE * SECONDS)
for i in range(count):
    t = i / RATE
    gain = min(1.0, t / FADE, (SECONDS - t) / FADE)
    frames += struct.pack("<h", int(32767 * LEVEL * gain * math.sin(2 * math.pi * FREQ * t)))
with wave.open(out, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(bytes(frames))
