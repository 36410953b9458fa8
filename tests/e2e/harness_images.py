"""e2e harness: colours, pages of one colour and what screenshots hold."""



from PIL import ImageChops

# ---------------------------------------------------------------------------------------------
# Colours and images

def parse_colour(c):
    """'#rrggbb', 'rrggbb' or an (r, g, b) tuple to an (r, g, b) tuple."""
    if isinstance(c, str):
        h = c.lstrip("#")
        if len(h) == 3:
            h = "".join(ch * 2 for ch in h)
        return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
    return tuple(int(v) for v in c[:3])


def solid_page(colour, title="solid"):
    """Bytes of an HTML page whose whole viewport is one colour."""
    r, g, b = parse_colour(colour)
    return (f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{title}</title>"
            f"<style>html,body{{margin:0;padding:0;width:100%;height:100%;overflow:hidden;"
            f"background:#{r:02x}{g:02x}{b:02x}}}</style></head><body></body></html>").encode()


def titled_page(title, body="", colour="#ffffff"):
    """Bytes of an HTML page with a title and a body; colour (None: no style at all) is the
    body's background, with no margin."""
    style = "" if colour is None else f" style='margin:0;background:{colour}'"
    return (f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{title}</title></head>"
            f"<body{style}>{body}</body></html>").encode()


def pixel(img, x, y):
    """(r, g, b) of one pixel."""
    return img.getpixel((x, y))[:3]


def near(c1, c2, tol=16):
    """True when every channel differs by at most tol."""
    return all(abs(a - b) <= tol for a, b in zip(c1[:3], parse_colour(c2)))


def _box(img, box):
    return (0, 0, img.width, img.height) if box is None else tuple(box)


def fraction_near(img, colour, box=None, tol=16):
    """Fraction (0..1) of the pixels in box (left, top, right, bottom; None = whole image)
    within tol of colour in every channel."""
    r, g, b = parse_colour(colour)
    region = img.crop(_box(img, box)).convert("RGB")
    bands = region.split()
    masks = [band.point(lambda v, c=c: 255 if abs(v - c) <= tol else 0)
             for band, c in zip(bands, (r, g, b))]
    mask = ImageChops.multiply(ImageChops.multiply(masks[0], masks[1]), masks[2])
    total = region.width * region.height
    if total == 0:
        return 0.0
    return mask.histogram()[255] / total


def is_uniform(img, colour, box=None, tol=16):
    """True when every pixel of box is within tol of colour."""
    return fraction_near(img, colour, box, tol) >= 1.0


def region_stats(img, box=None):
    """{'mean': (r,g,b), 'min': (r,g,b), 'max': (r,g,b), 'dominant': ((r,g,b), fraction)}."""
    region = img.crop(_box(img, box)).convert("RGB")
    n = region.width * region.height
    ext = region.getextrema()
    hist = region.histogram()
    mean = tuple(sum(i * hist[k * 256 + i] for i in range(256)) / n for k in range(3))
    colours = region.getcolors(maxcolors=n + 1) or []
    count, dom = max(colours) if colours else (0, (0, 0, 0))
    return {"mean": mean, "min": tuple(e[0] for e in ext), "max": tuple(e[1] for e in ext),
            "dominant": (dom, count / n if n else 0.0)}
