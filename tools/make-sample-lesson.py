#!/usr/bin/python3
"""Makes the sample lesson's movie and sound into a folder (the build's program folder): a small
SWF and a short WAV, generated here so the folder carries nothing copied from elsewhere.

    make-sample-lesson.py MOVIE.swf SOUND.wav
"""
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import swfgen  # noqa: E402


def movie():
    """A yellow card crossing a blue stage twice a second: the lesson's "animation"."""
    return swfgen.Movie(width=480, height=270, background=0x1B4FA8, colour=0xF0C020,
                        rect_w=120, rect_h=80, first=(40, 40), second=(320, 150), fps=2.0)


def sound(path, seconds=1.2, rate=22050):
    # Two soft notes, a fifth apart, fading out.
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = []
        for i in range(int(rate * seconds)):
            t = i / rate
            freq = 523.25 if t < seconds / 2 else 783.99
            fade = 1.0 - (t % (seconds / 2)) / (seconds / 2)
            frames.append(struct.pack("<h", int(7000 * fade * math.sin(2 * math.pi * freq * t))))
        w.writeframes(b"".join(frames))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    swf, wav = sys.argv[1:]
    write(swf, movie().build())
    os.makedirs(os.path.dirname(wav), exist_ok=True)
    sound(wav + ".tmp")
    os.replace(wav + ".tmp", wav)


if __name__ == "__main__":
    main()
