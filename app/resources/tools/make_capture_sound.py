#!/usr/bin/env python3
"""Writes sounds/Capture.wav, the shutter sound played with every capture:
mono, 16-bit, 44100 Hz, 21888 samples. A mechanical shutter is two clicks
(the blades opening and closing) made of band-limited noise with a short
metallic ring, followed by a soft mirror-return tail.

Run by hand when the sound should change; the build only uses the result.
  python3 app/resources/tools/make_capture_sound.py
"""
import math, os, struct, wave

RATE = 44100
SAMPLES = 21888
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'sounds', 'Capture.wav')


def noise(seed):
    # A fixed generator, so the file is the same on every run.
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7fffffff
        yield (state / 0x3fffffff) - 1.0


def click(start, length, decay, cutoff, ring_hz, gain, seed, out):
    gen = noise(seed)
    alpha = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
    low = 0.0
    for i in range(length):
        t = i / RATE
        low += alpha * (next(gen) - low)
        attack = min(1.0, i / (0.0015 * RATE))
        env = attack * math.exp(-t / decay)
        ring = 0.35 * math.sin(2.0 * math.pi * ring_hz * t) * math.exp(-t / (decay * 0.6))
        k = start + i
        if k < len(out):
            out[k] += gain * env * (low * 2.2 + ring)


def main():
    out = [0.0] * SAMPLES
    click(0, 2600, 0.012, 4200, 2900, 0.85, 7, out)
    click(3600, 4200, 0.018, 3000, 2100, 0.75, 11, out)
    click(8400, SAMPLES - 8400, 0.06, 900, 640, 0.22, 23, out)
    # Fade the last 40 ms to silence so the end never clicks.
    fade = int(0.04 * RATE)
    for i in range(fade):
        out[SAMPLES - fade + i] *= 1.0 - i / fade
    peak = max(abs(v) for v in out) or 1.0
    frames = b''.join(struct.pack('<h', int(round(v / peak * 0.7 * 32767))) for v in out)
    with wave.open(OUT, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


if __name__ == '__main__':
    main()
