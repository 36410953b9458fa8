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
    """ActionPush of ints, floats (single precision) and strings."""
    data = b""
    for v in values:
        if isinstance(v, float):
            data += b"\x01" + struct.pack("<f", v)
        elif isinstance(v, int):
            data += b"\x07" + struct.pack("<i", v)
        else:
            data += b"\x00" + v.encode() + b"\x00"
    return b"\x96" + struct.pack("<H", len(data)) + data


def goto_frame(index):
    """ActionGotoFrame to a 0-based frame; the playhead stops there."""
    return b"\x81" + struct.pack("<H", 2) + struct.pack("<H", index)


def do_action(actions):
    return tag(12, actions + b"\x00")


# ActionGetURL2's flags: how variables go along, and what the target names.
SEND_NONE, SEND_GET, SEND_POST = 0, 1, 2


def get_url2(url, target, send=SEND_NONE, load_variables=False, target_is_clip=False):
    """ActionGetURL2: opens url in a window, or with load_variables reads it into a clip (or a
    level) and sends the clip's variables along with send."""
    # The players read these bits the other way round from how the format's description lists
    # them: the method in the low bits, the two flags in the high ones.
    flags = send | (0x40 if target_is_clip else 0) | (0x80 if load_variables else 0)
    return push(url, target) + b"\x9a" + struct.pack("<HB", 1, flags)


def load_variables(url, send=SEND_NONE):
    """loadVariables(url, "_root"): the file's name=value pairs become _root's variables; with
    send, _root's own variables go along to url."""
    return get_url2(url, "_root", send, load_variables=True, target_is_clip=True)


def open_url(url, window="_self", send=SEND_NONE):
    """getURL(url, window): the browser opens url, with _root's variables when send is set."""
    return get_url2(url, window, send)


def _shared_object(name, path):
    """Leaves SharedObject.getLocal(name, path) on the stack."""
    return push(path, name, 2, "SharedObject") + b"\x1c" + push("getLocal") + b"\x52"


def save_shared(name, path, key, var):
    """so = SharedObject.getLocal(name, path); so.data[key] = _root[var]; so.flush()."""
    return (push("so") + _shared_object(name, path) + b"\x1d" +
            push("so") + b"\x1c" + push("data") + b"\x4e" + push(key, var) + b"\x1c" + b"\x4f" +
            push(0, "so") + b"\x1c" + push("flush") + b"\x52" + b"\x17")


def load_shared(name, path, key, var):
    """_root[var] = SharedObject.getLocal(name, path).data[key]."""
    return (push(var) + _shared_object(name, path) + push("data") + b"\x4e" + push(key) +
            b"\x4e" + b"\x1d")


def unless_equal(name, value, actions):
    """Runs actions unless the variable name holds value."""
    return (push(name) + b"\x1c" + push(value) + b"\x13" +
            b"\x9d" + struct.pack("<Hh", 2, len(actions)) + actions)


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
    # FileAttributes' UseNetwork: a local movie reaches the network and no local file.
    use_network: bool = False
    # Actions run on the first and on the second frame (see load_variables, open_url).
    first_actions: bytes = b""
    second_actions: bytes = b""
    # (name, value): the rectangle moves to its second place only once the variable holds the
    # value, e.g. from a file loadVariables read in first_actions.
    waits_for: tuple = None
    # A first-frame script that reads _root.filters (and changes nothing): a movie the player
    # must draw with Ruffle's renderer that draws filters.
    names_filters: bool = False
    # A blurred square on the first frame, below the rectangle's two places.
    blurred: bool = False

    def build(self):
        body = rect(0, self.width * TWIPS, 0, self.height * TWIPS)
        rate = int(round(self.fps * 256))
        if not 1 <= rate <= 0xFFFF:
            raise ValueError("frame rate out of range")
        frames = 3 if self.interactive else 4 if self.waits_for else 2
        body += struct.pack("<HH", rate, frames)
        # FileAttributes: AS1/2; UseNetwork picks the local sandbox.
        body += tag(69, struct.pack("<I", 0x01 if self.use_network else 0))
        body += tag(9, rgb(self.background))
        body += define_shape(1, self.rect_w * TWIPS, self.rect_h * TWIPS, self.colour)
        shown = 1
        if self.interactive:
            body += define_button(2, 1, moved_frame=2)
            shown = 2
        body += place(1, self.first[0] * TWIPS, self.first[1] * TWIPS, character=shown)
        if self.blurred:
            body += define_shape(20, 60 * TWIPS, 40 * TWIPS, self.colour)
            body += place3(2, 20, 180 * TWIPS, 300 * TWIPS, filters=(blur_filter(8, 8),))
        if self.first_actions:
            body += do_action(self.first_actions)
        if self.names_filters:
            body += do_action(push("_root") + b"\x1c" + push("filters") + b"\x4e" + b"\x17")
        if self.waits_for:
            # Frames 2 and 3 loop until the variable holds its value; frame 4 moves and stops.
            name, value = self.waits_for
            body += tag(1)
            body += tag(1)
            body += do_action(unless_equal(name, value, goto_frame(1) + b"\x06"))
        if self.interactive:
            # Frames 1 and 2 loop until the key is down, then the playhead stops on frame 3.
            not_down_skip = struct.pack("<h", len(goto_frame(2)))
            body += do_action(push(_KEY_CODE, 1, "Key") + b"\x1c" + push("isDown") + b"\x52" +
                              b"\x12" + b"\x9d\x02\x00" + not_down_skip + goto_frame(2))
            body += tag(1)
            body += do_action(goto_frame(0) + b"\x06")  # back to frame 1 and play
        body += tag(1)
        body += place(1, self.second[0] * TWIPS, self.second[1] * TWIPS)
        if self.second_actions:
            body += do_action(self.second_actions)
        if self.stop_on_second or self.interactive or self.waits_for:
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


# Effects: blend modes, filters and bitmap smoothing, each over a known background, so a
# screenshot can be checked against the formula of each effect. Stage pixels are screen pixels:
# the stage is the size of the screen the tests use, so "show all" scales by exactly 1.

BLEND_MODES = {  # name: the BlendMode byte of PlaceObject3
    "normal": 1, "layer": 2, "multiply": 3, "screen": 4, "lighten": 5, "darken": 6,
    "difference": 7, "add": 8, "subtract": 9, "invert": 10, "alpha": 11, "erase": 12,
    "overlay": 13, "hardlight": 14,
}


def _ch(value, i):
    return (value >> (16 - 8 * i)) & 0xFF


def blend_expected(mode, src, dst, alpha=1.0, backdrop=None):
    """What a mode gives per channel (0-255) for a source over an opaque destination, as the
    Flash player composes it. alpha and erase act on the layer's own backdrop colour, which then
    lies with full alpha over dst: alpha keeps the backdrop by the source's alpha, erase by one
    minus it."""
    out = []
    for i in range(3):
        s, d = _ch(src, i), _ch(dst, i)
        if mode in ("normal", "layer"):
            v = s
        elif mode == "multiply":
            v = s * d / 255
        elif mode == "screen":
            v = 255 - (255 - s) * (255 - d) / 255
        elif mode == "lighten":
            v = max(s, d)
        elif mode == "darken":
            v = min(s, d)
        elif mode == "difference":
            v = abs(s - d)
        elif mode == "add":
            v = min(255, s + d)
        elif mode == "subtract":
            v = max(0, d - s)
        elif mode == "invert":
            v = 255 - d
        elif mode in ("overlay", "hardlight"):
            low = d if mode == "overlay" else s
            v = 2 * s * d / 255 if low < 128 else 255 - 2 * (255 - s) * (255 - d) / 255
        elif mode in ("alpha", "erase"):
            b = _ch(backdrop, i)
            keep = alpha if mode == "alpha" else 1 - alpha
            v = b * keep + d * (1 - keep)
        else:
            raise ValueError(mode)
        out.append(int(round(v)))
    return tuple(out)


def matrix_scaled(sx, sy, tx, ty):
    """A matrix with a scale (16.16 fixed) and a translation in twips."""
    b = Bits()
    b.ub(1, 1)
    fx, fy = int(round(sx * 65536)), int(round(sy * 65536))
    nbits = signed_bits(fx, fy)
    b.ub(nbits, 5)
    b.sb(fx, nbits)
    b.sb(fy, nbits)
    b.ub(0, 1)  # no rotate
    nbits = signed_bits(tx, ty)
    b.ub(nbits, 5)
    b.sb(tx, nbits)
    b.sb(ty, nbits)
    return b.bytes()


def _rect_edges(b, width, height):
    for dx, dy in ((width, 0), (0, height), (-width, 0), (0, -height)):
        nbits = max(2, signed_bits(dx, dy))
        b.ub(1, 1)
        b.ub(1, 1)
        b.ub(nbits - 2, 4)
        b.ub(0, 1)
        if dx:
            b.ub(0, 1)
            b.sb(dx, nbits)
        else:
            b.ub(1, 1)
            b.sb(dy, nbits)


def define_shape_styled(shape_id, width, height, fill_style, code=32):
    """A rectangle (twips, top-left at the origin) filled with one fill style record, no outline:
    DefineShape3 by default, so solid fills carry alpha."""
    body = struct.pack("<H", shape_id) + rect(0, width, 0, height)
    body += b"\x01" + fill_style + b"\x00"
    b = Bits()
    b.ub(1, 4)
    b.ub(0, 4)
    b.ub(0, 1)
    b.ub(0, 1)
    b.ub(0, 1)
    b.ub(1, 1)  # fill style 1
    b.ub(0, 1)
    b.ub(1, 1)  # move to the origin
    b.ub(1, 5)
    b.sb(0, 1)
    b.sb(0, 1)
    b.ub(1, 1)
    _rect_edges(b, width, height)
    b.ub(0, 6)
    body += b.bytes()
    return tag(code, body)


def solid_rgba(colour, alpha=255):
    return b"\x00" + rgb(colour) + bytes((alpha,))


def bitmap_fill(bitmap_id, scale, smoothed):
    """A clipped bitmap fill: one bitmap pixel becomes scale stage pixels."""
    kind = 0x41 if smoothed else 0x43
    return bytes((kind,)) + struct.pack("<H", bitmap_id) + matrix_scaled(
        scale * TWIPS, scale * TWIPS, 0, 0)


def define_bits_lossless(bitmap_id, pixels):
    """DefineBitsLossless, 24-bit: pixels is a list of rows of 0xRRGGBB."""
    import zlib
    data = b"".join(b"\x00" + rgb(p) for row in pixels for p in row)
    body = struct.pack("<HBHH", bitmap_id, 5, len(pixels[0]), len(pixels)) + zlib.compress(data)
    return tag(20, body)


def blur_filter(blur_x, blur_y, passes=1):
    return b"\x01" + struct.pack("<ii", int(blur_x * 65536), int(blur_y * 65536)) + bytes(
        (passes << 3,))


def glow_filter(colour, blur_x, blur_y, strength=1.0, passes=1, alpha=255):
    flags = 0x20 | passes  # composite source, outer glow, no knockout
    return b"\x02" + rgb(colour) + bytes((alpha,)) + struct.pack(
        "<iiH", int(blur_x * 65536), int(blur_y * 65536), int(strength * 256)) + bytes((flags,))


def place3(depth, character, x, y, blend=None, filters=()):
    """PlaceObject3 of a character at (x, y) twips with a blend mode byte and filter records."""
    flags2 = (0x02 if blend is not None else 0) | (0x01 if filters else 0)
    body = struct.pack("<BBHH", 0x06, flags2, depth, character) + matrix(x, y)
    if filters:
        body += bytes((len(filters),)) + b"".join(filters)
    if blend is not None:
        body += bytes((blend,))
    return tag(70, body)


def define_sprite(sprite_id, tags):
    return tag(39, struct.pack("<HH", sprite_id, 1) + b"".join(tags) + tag(1) + tag(0))


def still_movie(width, height, background, tags, version=10):
    """A one-frame movie that stops on it."""
    body = rect(0, width * TWIPS, 0, height * TWIPS) + struct.pack("<HH", 24 * 256, 1)
    body += tag(69, struct.pack("<I", 0)) + tag(9, rgb(background))
    body += b"".join(tags) + do_action(b"\x07") + tag(1) + tag(0)
    return b"FWS" + bytes((version,)) + struct.pack("<I", 8 + len(body)) + body


@dataclass
class BlendTiles:
    """One tile per blend mode: a square of the source colour over the stage background; alpha
    and erase act inside a layer sprite that holds a square of the backdrop colour under a
    half-covering source square with the source alpha."""
    width: int = 1024
    height: int = 768
    background: int = 0x3C8CDC
    source: int = 0xD2641E
    backdrop: int = 0x28C850
    alpha: int = 64  # of the source square inside the alpha and erase tiles, 0-255
    tile: int = 120  # side of a source square, px
    pitch: int = 180
    left: int = 60
    top: int = 60
    per_row: int = 5
    modes: tuple = tuple(BLEND_MODES)

    def box(self, index):
        """The source square of the index-th mode on the stage (x, y, w, h)."""
        col, row = index % self.per_row, index // self.per_row
        return (self.left + col * self.pitch, self.top + row * self.pitch, self.tile, self.tile)

    def expected(self, mode):
        return blend_expected(mode, self.source, self.background,
                              alpha=self.alpha / 255, backdrop=self.backdrop)

    def build(self):
        t = self.tile * TWIPS
        tags = [define_shape_styled(1, t, t, solid_rgba(self.source)),
                define_shape_styled(2, t, t, solid_rgba(self.source, self.alpha)),
                define_shape_styled(3, t, t, solid_rgba(self.backdrop))]
        next_id = 10
        for i, mode in enumerate(self.modes):
            x, y, _, _ = self.box(i)
            if mode in ("alpha", "erase"):
                tags.append(define_sprite(next_id, [
                    place3(1, 3, 0, 0), place3(2, 2, 0, 0, blend=BLEND_MODES[mode])]))
                tags.append(place3(i + 1, next_id, x * TWIPS, y * TWIPS, blend=BLEND_MODES["layer"]))
                next_id += 1
            else:
                tags.append(place3(i + 1, 1, x * TWIPS, y * TWIPS, blend=BLEND_MODES[mode]))
        return still_movie(self.width, self.height, self.background, tags)


@dataclass
class FilterTiles:
    """A blurred square and a glowing square, each with a plain twin, over the background."""
    width: int = 1024
    height: int = 768
    background: int = 0x202020
    colour: int = 0xF0F0F0
    glow: int = 0xFF2000
    blur: int = 32  # px, both filters, one pass
    side: int = 160
    boxes: dict = field(default_factory=lambda: {
        "blur": (120, 120), "glow": (520, 120), "plain": (120, 440)})

    def box(self, name):
        x, y = self.boxes[name]
        return (x, y, self.side, self.side)

    def build(self):
        s = self.side * TWIPS
        tags = [define_shape_styled(1, s, s, solid_rgba(self.colour))]
        filters = {"blur": [blur_filter(self.blur, self.blur)],
                   "glow": [glow_filter(self.glow, self.blur, self.blur)], "plain": []}
        for depth, (name, (x, y)) in enumerate(self.boxes.items(), start=1):
            tags.append(place3(depth, 1, x * TWIPS, y * TWIPS, filters=tuple(filters[name])))
        return still_movie(self.width, self.height, self.background, tags)


def place_named(depth, character, x, y, name):
    """PlaceObject2 of a character at (x, y) twips under an instance name scripts reach it by."""
    body = struct.pack("<BHH", 0x26, depth, character) + matrix(x, y) + name.encode() + b"\x00"
    return tag(26, body)


def set_blur_by_script(name, blur):
    """Frame actions: name.filters = [new flash.filters.BlurFilter(blur, blur, 1)]."""
    new_filter = (push(1, blur, blur, 3) + push("flash") + b"\x1c" + push("filters") + b"\x4e" +
                  push("BlurFilter") + b"\x53")
    return (push(name) + b"\x1c" + push("filters") + new_filter + push(1) + b"\x42" +
            b"\x4f")


@dataclass
class ScriptedBlur(FilterTiles):
    """FilterTiles' blurred square and its plain twin, the blur set by a script on the first
    frame instead of by the placement: the placements themselves ask for no effect."""
    boxes: dict = field(default_factory=lambda: {"blur": (120, 120), "plain": (120, 440)})

    def build(self):
        s = self.side * TWIPS
        # Scripts reach clips only (a named shape stands for its parent): each square in a sprite.
        tags = [define_shape_styled(1, s, s, solid_rgba(self.colour)),
                define_sprite(2, [place3(1, 1, 0, 0)])]
        for depth, (name, (x, y)) in enumerate(self.boxes.items(), start=1):
            tags.append(place_named(depth, 2, x * TWIPS, y * TWIPS, name))
        tags.append(do_action(set_blur_by_script("blur", self.blur)))
        return still_movie(self.width, self.height, self.background, tags)


@dataclass
class ScaledBitmap:
    """A 2x2 bitmap, black left column and white right, scaled up as a smoothed fill and, below
    it, as an unsmoothed one: smoothing draws a ramp between the texel centres, its absence a
    step."""
    width: int = 1024
    height: int = 768
    background: int = 0x8020A0
    scale: int = 160  # stage pixels per bitmap pixel
    boxes: dict = field(default_factory=lambda: {"smoothed": (200, 40), "unsmoothed": (200, 400)})

    def box(self, name):
        x, y = self.boxes[name]
        return (x, y, 2 * self.scale, 2 * self.scale)

    def expected_grey(self, dx):
        """Grey level at dx px from the fill's left edge, smoothed: texel centres at scale/2 and
        3*scale/2, clamped outside them."""
        t = (dx + 0.5) / self.scale - 0.5
        return int(round(255 * min(1.0, max(0.0, t))))

    def build(self):
        side = 2 * self.scale * TWIPS
        tags = [define_bits_lossless(1, [[0x000000, 0xFFFFFF], [0x000000, 0xFFFFFF]])]
        for depth, (name, (x, y)) in enumerate(self.boxes.items(), start=1):
            tags.append(define_shape_styled(10 + depth, side, side,
                                            bitmap_fill(1, self.scale, name == "smoothed")))
            tags.append(place3(depth, 10 + depth, x * TWIPS, y * TWIPS))
        return still_movie(self.width, self.height, self.background, tags)


def gradient_fill(kind, stops, sx, sy, tx, ty, focal=None, spread=0, interpolation=0):
    """A gradient fill style record: kind 0x10 linear, 0x12 radial, 0x13 focal; stops of (ratio,
    0xRRGGBB) opaque; the gradient square (-16384..16384) scaled by sx, sy and moved to tx, ty
    (twips); focal the focal point's place on the horizontal radius, -1..1; spread 0 pad, 1
    reflect, 2 repeat."""
    body = bytes((kind,)) + matrix_scaled(sx, sy, tx, ty) + bytes((spread << 6 | interpolation << 4 | len(stops),))
    body += b"".join(bytes((ratio,)) + rgb(c) + b"\xff" for ratio, c in stops)
    if focal is not None:
        body += struct.pack("<h", int(round(focal * 256)))
    return body


def light(c):
    """A colour channel's value (0-255) as linear light, 0-1, through sRGB's curve."""
    v = c / 255
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def lerp_stops(stops, ratio, linear_rgb=False):
    """The colour of a gradient at ratio (0-255, a float), as the Flash player draws it: between
    the stops of the first pair, in their order, whose second ratio is not below it (so a ratio
    two stops share steps from one colour to the next, and a ratio below the one before it
    starts its ramp from there); the end stops' colours beyond them. linear_rgb interpolates in
    linear light (sRGB's curve) instead of in the stops' own values."""
    def back(v):
        v = min(1.0, max(0.0, v))
        return 255 * (v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055)

    def mix(c0, c1, k):
        a, b = colour_tuple(c0), colour_tuple(c1)
        if linear_rgb:
            return tuple(back(light(x) + (light(y) - light(x)) * k) for x, y in zip(a, b))
        return tuple(x + (y - x) * k for x, y in zip(a, b))

    if ratio <= stops[0][0]:
        return colour_tuple(stops[0][1])
    for (r0, c0), (r1, c1) in zip(stops, stops[1:]):
        if ratio <= r1:
            return mix(c0, c1, min(1.0, max(0.0, (ratio - r0) / (r1 - r0))) if r1 != r0 else 1.0)
    return colour_tuple(stops[-1][1])


def colour_tuple(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


def _square_path(b, x, y, side, first):
    """A style change to (x, y) (picking fill style 1 when first) and a clockwise square."""
    b.ub(0, 1)
    b.ub(0, 1)  # new styles
    b.ub(0, 1)  # line style
    b.ub(1 if first else 0, 1)  # fill style 1
    b.ub(0, 1)  # fill style 0
    b.ub(1, 1)  # move to
    nbits = signed_bits(x, y)
    b.ub(nbits, 5)
    b.sb(x, nbits)
    b.sb(y, nbits)
    if first:
        b.ub(1, 1)
    _rect_edges(b, side, side)


def define_two_squares(shape_id, side, offset, colour, non_zero):
    """Two clockwise squares (twips) in one path of one fill, the second moved by offset both
    ways, so they overlap: under the non-zero winding rule (DefineShape4 with its flag) the
    overlap is filled, under the even-odd rule (DefineShape3) it is a hole."""
    end = side + offset
    body = struct.pack("<H", shape_id) + rect(0, end, 0, end)
    if non_zero:
        body += rect(0, end, 0, end) + b"\x04"  # edge bounds, the winding rule's flag
    body += b"\x01" + solid_rgba(colour) + b"\x00"
    b = Bits()
    b.ub(1, 4)
    b.ub(0, 4)
    _square_path(b, 0, 0, side, first=True)
    _square_path(b, offset, offset, side, first=False)
    b.ub(0, 6)
    body += b.bytes()
    return tag(83 if non_zero else 32, body)


def push_array(values):
    """Actions that leave a new array of the ints on the stack."""
    return push(*reversed(values)) + push(len(values)) + b"\x42"


def push_object(pairs):
    """Actions that leave a new object of the (name, int or string) pairs on the stack."""
    out = b""
    for name, value in pairs:
        out += push(name, value)
    return out + push(len(pairs)) + b"\x43"


def call_root(method, *args):
    """_root.method(args), its result dropped: each arg the actions that push it."""
    return (b"".join(reversed(args)) + push(len(args), "_root") + b"\x1c" + push(method) +
            b"\x52\x17")


@dataclass
class Gradients:
    """What Ruffle's canvas renderer draws wrong and its wgpu one by the formulas: a linear
    gradient whose ratios repeat and go back, a focal radial gradient that reflects beyond its
    circle, a gradient the drawing API fills (beginGradientFill with a "box" matrix, in linear
    light), and two overlapping squares in one path under the non-zero winding rule beside their
    even-odd twin. Stage pixels are screen pixels."""
    width: int = 1024
    height: int = 768
    background: int = 0x404040
    repeated: tuple = (60, 60, 400, 120)  # x, y, w, h
    repeated_stops: tuple = ((0, 0xFF0000), (100, 0xFFFF00), (100, 0x0000FF), (200, 0x00FF00),
                             (150, 0xFF00FF), (255, 0x00FFFF))
    drawn: tuple = (560, 60, 400, 120)
    drawn_stops: tuple = ((0, 0xFF2000), (64, 0x20FF20), (255, 0x2020FF))
    focal: tuple = (60, 240, 280)  # x, y, side of the square the gradient fills
    focal_radius: int = 90  # px, about the square's centre
    focal_point: float = 0.75
    focal_stops: tuple = ((0, 0xFFFFFF), (160, 0xFF8000), (255, 0x2000A0))
    squares: dict = field(default_factory=lambda: {"non-zero": (420, 260), "even-odd": (720, 260)})
    square: int = 140
    offset: int = 70
    fill: int = 0xF0C020

    def linear_expected(self, box, stops, x, y):
        """The colour of a linear gradient that spans box from left to right, at the pixel whose
        top-left corner is (x, y)."""
        bx, _, bw, _ = box
        return lerp_stops(stops, (x + 0.5 - bx) / bw * 255)

    def ratio_steps(self):
        """The stage x where the repeated ratios' gradient steps from one ramp to another."""
        bx, _, bw, _ = self.repeated
        return [bx + bw * r / 255 for r in (100, 200)]

    def drawn_expected(self, x, y):
        bx, _, bw, _ = self.drawn
        return lerp_stops(self.drawn_stops, (x + 0.5 - bx) / bw * 255, linear_rgb=True)

    def focal_expected(self, x, y):
        """The focal gradient's colour at a pixel: the ratio is how far the pixel lies from the
        focal point towards the circle, along the ray from the focal point through it, beyond
        the circle reflected back and forth."""
        fx, fy, side = self.focal
        r = self.focal_radius
        px, py = (x + 0.5 - fx - side / 2) / r, (y + 0.5 - fy - side / 2) / r
        f = self.focal_point
        dx, dy = px - f, py
        dist = (dx * dx + dy * dy) ** 0.5
        if dist == 0:
            return lerp_stops(self.focal_stops, 0)
        b = f * dx / dist
        reach = -b + (b * b - f * f + 1) ** 0.5
        t = (dist / reach) % 2
        return lerp_stops(self.focal_stops, (2 - t if t > 1 else t) * 255)

    def square_regions(self, name):
        """{region: (box, filled)} of one pair of squares: the parts only one square covers, the
        overlap, and the corners neither covers, each as (left, top, right, bottom)."""
        x, y = self.squares[name]
        s, o = self.square, self.offset
        return {"first alone": ((x, y, x + o, y + s), True),
                "second alone": ((x + s, y + o, x + s + o, y + s + o), True),
                "overlap": ((x + o, y + o, x + s, y + s), name == "non-zero"),
                "outside": ((x + s, y, x + s + o, y + o), False)}

    def build(self):
        t = TWIPS
        rx, ry, rw, rh = self.repeated
        fx, fy, side = self.focal
        unit = 32768 / t  # the gradient square's side in px at scale 1
        tags = [
            define_shape_styled(1, rw * t, rh * t, gradient_fill(
                0x10, self.repeated_stops, rw / unit, rh / unit, rw * t // 2, rh * t // 2)),
            place3(1, 1, rx * t, ry * t),
            define_shape_styled(2, side * t, side * t, gradient_fill(
                0x13, self.focal_stops, 2 * self.focal_radius / unit, 2 * self.focal_radius / unit,
                side * t // 2, side * t // 2, focal=self.focal_point, spread=1)),
            place3(2, 2, fx * t, fy * t),
        ]
        for depth, (name, (x, y)) in enumerate(self.squares.items(), start=3):
            tags.append(define_two_squares(depth, self.square * t, self.offset * t, self.fill,
                                           non_zero=name == "non-zero"))
            tags.append(place3(depth, depth, x * t, y * t))
        dx, dy, dw, dh = self.drawn
        colours = [c for _, c in self.drawn_stops]
        fill = call_root("beginGradientFill", push("linear"), push_array(colours),
                         push_array([100] * len(colours)),
                         push_array([r for r, _ in self.drawn_stops]),
                         push_object([("matrixType", "box"), ("x", dx), ("y", dy), ("w", dw),
                                      ("h", dh), ("r", 0)]),
                         push("pad"), push("linearRGB"))
        path = call_root("moveTo", push(dx), push(dy))
        for px, py in ((dx + dw, dy), (dx + dw, dy + dh), (dx, dy + dh), (dx, dy)):
            path += call_root("lineTo", push(px), push(py))
        tags.append(do_action(fill + path + call_root("endFill")))
        return still_movie(self.width, self.height, self.background, tags)


def define_triangle(shape_id, width, height, colour):
    """A right triangle (twips) with its right angle at the origin: across the top, back along
    the diagonal, up the left side."""
    body = struct.pack("<H", shape_id) + rect(0, width, 0, height)
    body += b"\x01" + solid_rgba(colour) + b"\x00"
    b = Bits()
    b.ub(1, 4)
    b.ub(0, 4)
    b.ub(0, 3)  # a style change, no new styles, no line style
    b.ub(1, 1)  # fill style 1
    b.ub(0, 1)
    b.ub(1, 1)  # move to the origin
    b.ub(1, 5)
    b.sb(0, 1)
    b.sb(0, 1)
    b.ub(1, 1)
    for dx, dy in ((width, 0), (-width, height), (0, -height)):
        nbits = max(2, signed_bits(dx, dy))
        b.ub(1, 1)  # edge
        b.ub(1, 1)  # straight
        b.ub(nbits - 2, 4)
        if dx and dy:
            b.ub(1, 1)  # a general line
            b.sb(dx, nbits)
            b.sb(dy, nbits)
        else:
            b.ub(0, 1)
            b.ub(1 if dy else 0, 1)
            b.sb(dy or dx, nbits)
    b.ub(0, 6)
    body += b.bytes()
    return tag(32, body)


@dataclass
class Diagonal:
    """A still movie of one triangle whose long side runs from the stage's top-right to its
    bottom-left corner: with antialiased edges the pixels along it mix the two colours, without
    they are one or the other."""
    width: int = 200
    height: int = 160
    background: int = 0x102040
    colour: int = 0xF0E0A0

    def build(self):
        return still_movie(self.width, self.height, self.background, [
            define_triangle(1, self.width * TWIPS, self.height * TWIPS, self.colour),
            place(1, 0, 0, character=1)])

    def edge_x(self, y):
        """Where the diagonal crosses the middle of the stage's pixel row y."""
        return self.width * (1 - (y + 0.5) / self.height)


@dataclass
class FrameCounter:
    """A looping movie whose every frame shows its own number: bits squares along the bottom,
    white for a set bit, black for a clear one, and the rectangle a step further right. Reading
    the squares off screenshots taken faster than the frame rate shows every frame drawn, and a
    number skipped is a frame dropped."""
    width: int = 550
    height: int = 400
    background: int = 0x2060C0
    colour: int = 0xF0C020
    fps: float = 24.0
    frames: int = 24
    bits: int = 5
    square: int = 30
    squares_y: int = 350
    # The moving rectangle blurred and glowing, and a square in the multiply blend mode moving
    # across it the other way: every frame draws a filter and a blend anew.
    effects: bool = False

    def square_centre(self, bit):
        """Centre of a bit's square on the stage (x, y)."""
        return (40 + bit * 50 + self.square // 2, self.squares_y + self.square // 2)

    def build(self):
        q = self.square * TWIPS
        body = rect(0, self.width * TWIPS, 0, self.height * TWIPS)
        body += struct.pack("<HH", int(round(self.fps * 256)), self.frames)
        body += tag(69, struct.pack("<I", 0)) + tag(9, rgb(self.background))
        body += define_shape(1, 110 * TWIPS, 80 * TWIPS, self.colour)
        body += define_shape(2, q, q, 0xFFFFFF)
        body += define_shape(3, q, q, 0x000000)
        if self.effects:
            body += define_shape(4, 140 * TWIPS, 140 * TWIPS, 0x40C0A0)
        for frame in range(self.frames):
            flags = 0x04 | 0x02 | (0x01 if frame else 0)
            x = (40 + 14 * frame) * TWIPS
            if self.effects and not frame:
                body += place3(1, 1, x, 60 * TWIPS, filters=(
                    blur_filter(8, 8), glow_filter(0xFF4000, 12, 12)))
                body += place3(2, 4, (400 - 12 * frame) * TWIPS, 100 * TWIPS,
                               blend=BLEND_MODES["multiply"])
            elif self.effects:
                body += tag(26, struct.pack("<BH", 0x05, 1) + matrix(x, 60 * TWIPS))
                body += tag(26, struct.pack("<BH", 0x05, 2) + matrix(
                    (400 - 12 * frame) * TWIPS, 100 * TWIPS))
            else:
                body += tag(26, struct.pack("<BHH", flags, 1, 1) + matrix(x, 60 * TWIPS))
            for bit in range(self.bits):
                x, y = self.square_centre(bit)
                shape = 2 if frame >> bit & 1 else 3
                body += tag(26, struct.pack("<BHH", flags, 10 + bit, shape) + matrix(
                    (x - self.square // 2) * TWIPS, (y - self.square // 2) * TWIPS))
            body += tag(1)
        body += tag(0)
        return b"FWS" + bytes((10,)) + struct.pack("<I", 8 + len(body)) + body


def count_frames(codes, frames):
    """(frames shown, frames skipped) from the numbers read off successive screenshots; None for
    a screenshot that showed no number."""
    shown = skipped = 0
    last = None
    for code in codes:
        if code is None or code == last:
            continue
        if last is not None:
            skipped += (code - last) % frames - 1
        shown += 1
        last = code
    return shown, skipped


def main(argv):
    if len(argv) != 2:
        print("usage: swfgen.py OUT.swf", file=sys.stderr)
        return 2
    with open(argv[1], "wb") as f:
        f.write(Movie().build())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
