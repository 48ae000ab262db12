#!/usr/bin/env python3
"""Synthesizes the game's sound effects (data/sounds/*.wav) and writes their clip assets
(data/assets/*.json, each naming its file and length). Standard library only; the output is the
same on every run, so the files can be rebuilt and compared."""

import json
import math
import os
import random
import struct
import wave

RATE = 22050  # mono, 16-bit: small files; the mixer converts to the device's format on load
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def envelope(t, length, attack=0.005):
    """A short attack, then an exponential-ish fall to silence at the end."""
    if t < attack:
        return t / attack
    return max(0.0, 1.0 - (t - attack) / (length - attack)) ** 2


def tone(freq_from, freq_to, length, shape="sine", noise=0.0, seed=1):
    rng = random.Random(seed)
    out, phase = [], 0.0
    n = int(RATE * length)
    for i in range(n):
        t = i / RATE
        freq = freq_from + (freq_to - freq_from) * (i / n)
        phase += 2 * math.pi * freq / RATE
        if shape == "square":
            s = 1.0 if math.sin(phase) >= 0 else -1.0
            s *= 0.5
        elif shape == "triangle":
            s = 2 / math.pi * math.asin(math.sin(phase))
        else:
            s = math.sin(phase)
        s = s * (1 - noise) + (rng.random() * 2 - 1) * noise
        out.append(s * envelope(t, length))
    return out


def sequence(notes, note_length, shape="triangle"):
    """Notes one after another (frequencies in Hz)."""
    out = []
    for k, f in enumerate(notes):
        out += tone(f, f, note_length, shape, seed=k + 1)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) / len(parts) for i in range(n)]


SOUNDS = {
    # name: (file, samples)
    "Gate": ("sounds/gate.wav", tone(520, 1040, 0.25, "triangle")),
    "Hit": ("sounds/hit.wav", tone(180, 60, 0.18, "sine", noise=0.45, seed=2)),
    "WallBurst": ("sounds/wall_burst.wav", tone(120, 40, 0.5, "sine", noise=0.7, seed=3)),
    "BossSmash": ("sounds/boss_smash.wav", mix(tone(90, 45, 0.35, "square", seed=4), tone(60, 30, 0.35, noise=0.8, seed=5))),
    "Win": ("sounds/win.wav", sequence([523.25, 659.25, 783.99, 1046.5], 0.16)),
    "Lose": ("sounds/lose.wav", sequence([392.0, 329.63, 261.63], 0.22, "square")),
}


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    peak = max(1e-9, max(abs(s) for s in samples))
    frames = b"".join(struct.pack("<h", int(round(s / peak * 0.8 * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    for name, (file, samples) in SOUNDS.items():
        write_wav(os.path.join(ROOT, file), samples)
        asset = {"type": "AudioClip", "file": file, "length": round(len(samples) / RATE, 4)}
        with open(os.path.join(ROOT, "assets", name + ".json"), "w") as f:
            json.dump(asset, f)
            f.write("\n")
        print(f"{file}: {len(samples) / RATE:.2f} s, {os.path.getsize(os.path.join(ROOT, file))} bytes")


if __name__ == "__main__":
    main()
