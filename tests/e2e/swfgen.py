"""Writes small SWF files for the Flash tests, so no movie from elsewhere is ever needed.

A movie is a stage of a background colour with one filled rectangle on it. The first frame places
the rectangle, the second moves it; an optional stop() on the second frame keeps it there.
All lengths are in pixels here and in twips (1/20 px) in the file.

Run as a script to write one: python3 swfgen.py out.swf
"""

import struct
import sys
from dataclasses import dataclass, field

TWIPS = 20


class Bits:
    """Big-endian bit writer for the packed records of the format."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def ub(self, value, nbits):
        if value < 0 or value >= (1 << nbits) and nbits:
            raise ValueError(f"{value} does not fit in {nbits} unsigned bits")
        for i in range(nbits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = 0
                self.n = 0

    def sb(self, value, nbits):
        if not -(1 << (nbits - 1)) <= value < (1 << (nbits - 1)):
            raise ValueError(f"{value} does not fit in {nbits} signed bits")
        self.ub(value & ((1 << nbits) - 1), nbits)

    def align(self):
        if self.n:
            self.ub(0, 8 - self.n)

    def bytes(self):
        self.align()
        return bytes(self.out)


def signed_bits(*values):
    """Bits a signed field needs to hold every value (at least 1)."""
    need = 1
    for v in values:
        n = 1
        while not -(1 << (n - 1)) <= v < (1 << (n - 1)):
            n += 1
        need = max(need, n)
    return need


def rect(xmin, xmax, ymin, ymax):
    nbits = signed_bits(xmin, xmax, ymin, ymax)
    b = Bits()
    b.ub(nbits, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.sb(v, nbits)
    return b.bytes()


def matrix(tx, ty):
    b = Bits()
    b.ub(0, 1)  # no scale
    b.ub(0, 1)  # no rotate
    nbits = signed_bits(tx, ty)
    b.ub(nbits, 5)
    b.sb(tx, nbits)
    b.sb(ty, nbits)
    return b.bytes()


def tag(code, body=b""):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def rgb(colour):
    return bytes(((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF))


def define_shape(shape_id, width, height, colour):
    """A filled rectangle with its top-left corner at the shape's origin, no outline."""
    body = struct.pack("<H", shape_id) + rect(0, width, 0, height)
    body += b"\x01\x00" + rgb(colour)  # one solid fill style
    body += b"\x00"  # no line styles
    b = Bits()
    b.ub(1, 4)  # fill bits
    b.ub(0, 4)  # line bits
    # Style change: pick fill style 1 and move to the origin.
    b.ub(0, 1)
    b.ub(0, 1)  # new styles
    b.ub(0, 1)  # line style
    b.ub(1, 1)  # fill style 1
    b.ub(0, 1)  # fill style 0
    b.ub(1, 1)  # move to
    b.ub(1, 5)
    b.sb(0, 1)
    b.sb(0, 1)
    b.ub(1, 1)  # fill style 1 = the first style
    # Clockwise on screen (y grows downwards), so the inside is on the right: fill style 1.
    for dx, dy in ((width, 0), (0, height), (-width, 0), (0, -height)):
        nbits = max(2, signed_bits(dx, dy))
        b.ub(1, 1)  # edge
        b.ub(1, 1)  # straight
        b.ub(nbits - 2, 4)
        b.ub(0, 1)  # not a general line
        if dx:
            b.ub(0, 1)  # horizontal
            b.sb(dx, nbits)
        else:
            b.ub(1, 1)  # vertical
            b.sb(dy, nbits)
    b.ub(0, 6)  # end of shape
    body += b.bytes()
    return tag(2, body)


KEY_TO_ADVANCE = "k"  # held down, it moves the rectangle of an interactive movie
_KEY_CODE = ord(KEY_TO_ADVANCE.upper())  # Key.isDown() takes the virtual key code


def push(*values):
    """ActionPush of ints and strings."""
    data = b""
    for v in values:
        if isinstance(v, int):
            data += b"\x07" + struct.pack("<i", v)
        else:
            data += b"\x00" + v.encode() + b"\x00"
    return b"\x96" + struct.pack("<H", len(data)) + data


def goto_frame(index):
    """ActionGotoFrame to a 0-based frame; the playhead stops there."""
    return b"\x81" + struct.pack("<H", 2) + struct.pack("<H", index)


def do_action(actions):
    return tag(12, actions + b"\x00")


def define_button(button_id, shape_id, moved_frame):
    """A button drawn by the shape in every state; a click on it goes to moved_frame."""
    record = bytes((0x0F,)) + struct.pack("<HH", shape_id, 1) + matrix(0, 0) + b"\x00"
    conditions = struct.pack("<H", 0x0008)  # release inside
    characters = record + b"\x00"
    body = struct.pack("<HB", button_id, 0)
    body += struct.pack("<H", 2 + len(characters)) + characters
    body += struct.pack("<H", 0) + conditions + goto_frame(moved_frame) + b"\x00"
    return tag(34, body)


def place(depth, x, y, character=None):
    flags = 0x04  # has matrix
    body = b""
    if character is None:
        flags |= 0x01  # move the character already at this depth
    else:
        flags |= 0x02
    body = struct.pack("<BH", flags, depth)
    if character is not None:
        body += struct.pack("<H", character)
    return tag(26, body + matrix(x, y))


@dataclass
class Movie:
    width: int = 550  # stage, pixels
    height: int = 400
    background: int = 0x2060C0
    colour: int = 0xF0C020  # the rectangle
    rect_w: int = 110
    rect_h: int = 80
    first: tuple = (40, 60)  # rectangle's top-left on the first frame
    second: tuple = (360, 260)  # and on the second
    fps: float = 1.0
    stop_on_second: bool = False
    # The rectangle is a button and the movie waits for a click on it or for the key
    # KEY_TO_ADVANCE to be held down, then moves it and stops.
    interactive: bool = False
    version: int = 10
    extra_tags: list = field(default_factory=list)

    def build(self):
        body = rect(0, self.width * TWIPS, 0, self.height * TWIPS)
        rate = int(round(self.fps * 256))
        if not 1 <= rate <= 0xFFFF:
            raise ValueError("frame rate out of range")
        frames = 3 if self.interactive else 2
        body += struct.pack("<HH", rate, frames)
        body += tag(69, struct.pack("<I", 0))  # FileAttributes: AS1/2, local playback
        body += tag(9, rgb(self.background))
        body += define_shape(1, self.rect_w * TWIPS, self.rect_h * TWIPS, self.colour)
        shown = 1
        if self.interactive:
            body += define_button(2, 1, moved_frame=2)
            shown = 2
        body += place(1, self.first[0] * TWIPS, self.first[1] * TWIPS, character=shown)
        if self.interactive:
            # Frames 1 and 2 loop until the key is down, then the playhead stops on frame 3.
            not_down_skip = struct.pack("<h", len(goto_frame(2)))
            body += do_action(push(_KEY_CODE, 1, "Key") + b"\x1c" + push("isDown") + b"\x52" +
                              b"\x12" + b"\x9d\x02\x00" + not_down_skip + goto_frame(2))
            body += tag(1)
            body += do_action(goto_frame(0) + b"\x06")  # back to frame 1 and play
        body += tag(1)
        body += place(1, self.second[0] * TWIPS, self.second[1] * TWIPS)
        if self.stop_on_second or self.interactive:
            body += do_action(b"\x07")  # stop
        for t in self.extra_tags:
            body += t
        body += tag(1)
        body += tag(0)
        return b"FWS" + bytes((self.version,)) + struct.pack("<I", 8 + len(body)) + body

    def rect_on_frame(self, frame):
        """The rectangle on the stage (x, y, w, h) in stage pixels: frame 1, or 2 for where it
        moves (the last frame of an interactive movie)."""
        x, y = self.first if frame == 1 else self.second
        return (x, y, self.rect_w, self.rect_h)


def fit(movie, view_w, view_h):
    """Where the stage lands in a view under "show all": (scale, left, top)."""
    scale = min(view_w / movie.width, view_h / movie.height)
    return scale, (view_w - movie.width * scale) / 2, (view_h - movie.height * scale) / 2


def broken_swf():
    """Starts like a SWF and then is not one: the player must show an error, not crash."""
    return b"FWS\x0a" + struct.pack("<I", 64) + b"\xff" * 56


def main(argv):
    if len(argv) != 2:
        print("usage: swfgen.py OUT.swf", file=sys.stderr)
        return 2
    with open(argv[1], "wb") as f:
        f.write(Movie().build())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
