#!/usr/bin/env python3
"""The picture through the real binary, read by a real XML parser and rendered
by headless Chromium.

    svg_render.py ESTMOD SOURCE_DIR [--keep DIR]

Every example deck and acceptance deck is run with --svg. Each picture must
parse (xml.dom.minidom) and render; nothing may be drawn outside the
document's area (the picture is rendered on a magenta margin that must stay
magenta), and in each dissolved-oxygen or combined table's panel the
dissolved-oxygen line's colour must reach down to the height and section
where the listing's minimum dissolved oxygen maps by the panel's axis, and no
lower. Each results panel marks on its section axis exactly the sections the
listing's load lines of that run name. Decks with a hostile title and decks
that stop are run the same way. The survey of examples/tidal.dat, and one
of examples/nitrogen.dat made here from its results, are drawn with their
markers at the heights of the survey's means and their bars from the lowest
to the highest, caps showing beside the marker, on the panels of the runs the
CSV file says they were held against. The allocation's picture draws the
standard and the target, the marks below each and the minimum after the
allocation; an uncertainty analysis's picture draws on every panel the
band from the CSV file's 5th to its 95th percentiles by the panel's axis,
and under each table's sections the bars of the probability below the
standard; the names punched on the load cards of
tests/data/picture/dischargers.dat label their marks. In every picture no two
texts of a panel overlap, as Chromium lays them out. Exits 77 (skipped) when
chromium is absent.
"""

import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.dom.minidom
import zlib

OXYGEN = (0x1F, 0x5F, 0xA8)  # the dissolved-oxygen line and its points
LOAD = (0x44, 0x44, 0x44)  # the marks of the sections a load card names
OBSERVED = (0x20, 0x20, 0x20)  # an observation's marker and bar
OBSERVED_DEFICIT = (0x8E, 0x24, 0xAA)
AFTER = (0xE0, 0x78, 0x00)  # the dissolved oxygen after an allocation
STANDARD = (0xB0, 0x00, 0x4A)  # the standard's line and the marks of the sections below it
TARGET = (0xD6, 0x33, 0x6C)  # the target's line and the outlines of the sections below it only
MAGENTA = (255, 0, 255)
MARGIN = 40  # pixels of magenta around the document when it is rendered


class Image:
    """The pixels of a decoded PNG: rows of bytes, bpp bytes a pixel."""

    def __init__(self, width, height, bpp, rows):
        self.width, self.height, self.bpp, self.rows = width, height, bpp, rows

    def pixel(self, x, y):
        p = x * self.bpp
        return tuple(self.rows[y][p:p + 3])

    def span_is(self, y, x0, x1, colour):
        """Whether pixels x0..x1-1 of row y are all this colour."""
        if x1 <= x0:
            return True
        pattern = bytes(colour) + (b"\xff" if self.bpp == 4 else b"")
        return self.rows[y][x0 * self.bpp:x1 * self.bpp] == pattern * (x1 - x0)


def decode_png(data):
    """An 8-bit RGB or RGBA PNG that is not interlaced (what Chromium writes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("PNG of depth %d, colour type %d, interlace %d" % (depth, colour, interlace))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise ValueError("image data of %d bytes for %dx%d" % (len(raw), width, height))
    high = int.from_bytes(b"\x80" * stride, "big")
    rows, prev, p = [], bytes(stride), 0
    for _ in range(height):
        kind = raw[p]
        line = raw[p + 1:p + 1 + stride]
        p += 1 + stride
        if kind == 2:
            # Up: each byte plus the byte above, modulo 256, all bytes at once.
            a, b = int.from_bytes(line, "big"), int.from_bytes(prev, "big")
            line = (((a & ~high) + (b & ~high)) ^ ((a ^ b) & high)).to_bytes(stride, "big")
        elif kind != 0:
            line = bytearray(line)
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif kind == 4:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
                else:
                    raise ValueError("filter type %d" % kind)
            line = bytes(line)
        rows.append(line)
        prev = line
    return Image(width, height, bpp, rows)


def near(pixel, colour, tolerance=40):
    return sum(abs(a - b) for a, b in zip(pixel, colour)) <= tolerance


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def render(browser, svg_path, png_path, width, height):
    profile = tempfile.mkdtemp(prefix="estmod-chromium-")
    args = [browser, "--headless", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--no-first-run", "--hide-scrollbars",
            "--force-device-scale-factor=1", "--user-data-dir=" + profile,
            "--screenshot=" + png_path, "--window-size=%d,%d" % (width, height), "file://" + svg_path]
    if os.geteuid() == 0:
        args.insert(2, "--no-sandbox")
    try:
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    with open(png_path, "rb") as f:
        return decode_png(f.read())


def listing_tables(listing):
    """The dissolved-oxygen and combined tables of a listing: lists of (section, DO)."""
    tables, current = [], None
    for line in listing.split("\r\n"):
        if "SECTION   CHLORIDES    TEMPERATURE    DEFICITSATURATION       DO" in line:
            current = []
            tables.append(current)
            continue
        if current is None:
            continue
        m = re.fullmatch(r" {10}([ \d]{3})((?: {4}.{9}){5})", line)
        if m:
            fields = [m.group(2)[k * 13 + 4:k * 13 + 13] for k in range(5)]
            current.append((int(m.group(1)), fields[4].strip()))
        elif line.strip() and not line.strip().startswith("(MG/L)"):
            current = None
    return tables


def classes(node):
    return (node.getAttribute("class") or "").split()


def descendants(node, tag=None):
    for child in node.childNodes:
        if child.nodeType == child.ELEMENT_NODE:
            if tag is None or child.tagName == tag:
                yield child
            yield from descendants(child, tag)


def text_of(node):
    return "".join(c.data for c in node.childNodes if c.nodeType == c.TEXT_NODE)


def panel_frame(panel):
    """A panel's plot area (left, top, right, bottom), its y ticks' values and
    its x ticks as (section, x)."""
    plot = next(r for r in descendants(panel, "rect") if "plot" in classes(r))
    left, top = float(plot.getAttribute("x")), float(plot.getAttribute("y"))
    right, bottom = left + float(plot.getAttribute("width")), top + float(plot.getAttribute("height"))
    yticks = [float(text_of(t)) for t in descendants(panel, "text") if "ytick" in classes(t)]
    xticks = [(int(text_of(t)), float(t.getAttribute("x"))) for t in descendants(panel, "text")
              if "xtick" in classes(t)]
    return left, top, right, bottom, yticks, xticks


class Frame:
    """A panel's plot area and its axes, from the document."""

    def __init__(self, panel):
        self.left, self.top, self.right, self.bottom, self.yticks, self.xticks = panel_frame(panel)

    def y(self, v):
        low, high = self.yticks[0], self.yticks[-1]
        return self.bottom - (v - low) / (high - low) * (self.bottom - self.top)

    def x(self, section):
        if len(self.xticks) < 2:
            return self.xticks[0][1]
        (s0, x0), (s1, x1) = self.xticks[0], self.xticks[-1]
        return x0 + (section - s0) * (x1 - x0) / (s1 - s0)


def listing_loads(listing):
    """The sections each run's load lines name, in the order of the runs' results blocks."""
    runs, current = [], set()
    for line in listing.split("\r\n"):
        m = re.fullmatch(r" (?:BOD|DEF) LOAD =.{10} POUNDS/DAY FOR SECTION (.{3})", line)
        if m:
            current.add(int(m.group(1)))
        elif re.fullmatch(r"1 SECTION +(?:CHLORIDES|BOD|DEFICIT)\(MG/L\)", line):
            runs.append(current)
            current = set()
    return runs


def colour_near(img, x, y, colour, reach=1):
    return any(near(img.pixel(u, v), colour) for v in range(y - reach, y + reach + 1)
               for u in range(x - reach, x + reach + 1))


def blended(pixel, colour, cover=0.6):
    """Whether the pixel is the colour laid over white at `cover` or more, every channel alike: a line of
    1.4-1.6 pixels at a height between pixel rows covers no row whole, and the renderer blends its edges."""
    alphas = [(255 - p) / (255 - c) for p, c in zip(pixel, colour) if c < 235]
    return bool(alphas) and min(alphas) >= cover and max(alphas) - min(alphas) <= 0.2 and \
        all(abs(p - 255) <= 25 for p, c in zip(pixel, colour) if c >= 235)


def thin_line_near(img, x, y, colour, reach=1):
    return any(near(img.pixel(u, v), colour) or blended(img.pixel(u, v), colour)
               for v in range(y - reach, y + reach + 1) for u in range(x - reach, x + reach + 1))


def check_loads(name, img, root, listing, faults):
    m = re.search(r"NUMBER OF SECTIONS = +(\d+)", listing)
    if not m:
        return
    sections = int(m.group(1))
    loads = listing_loads(listing)
    for panel in descendants(root, "g"):
        if "results" not in classes(panel) or not any("plot" in classes(r) for r in descendants(panel, "rect")):
            continue
        run = int(panel.getAttribute("id").split("-")[1])
        if run > len(loads):
            continue
        f = Frame(panel)
        for s in range(1, sections + 1):
            px, py = int(f.x(s)) + MARGIN, int(f.bottom) - 4 + MARGIN
            if colour_near(img, px, py, LOAD) != (s in loads[run - 1]):
                faults.append("%s run %d: section %d is %smarked as loaded; the listing's loads are %s" %
                              (name, run, s, "" if s not in loads[run - 1] else "not ", sorted(loads[run - 1])))


def check_deck(binary, browser, deck, work, failures, keep):
    name = os.path.splitext(os.path.basename(deck))[0]
    svg = os.path.join(work, name + ".svg")
    lst = os.path.join(work, name + ".lst")
    result = subprocess.run([binary, "--svg", svg, deck, lst], capture_output=True, timeout=120)
    faults = []
    if not os.path.exists(svg):
        return ["%s: no picture (status %d)" % (name, result.returncode)]
    with open(lst, "rb") as f:
        listing = f.read().decode("latin-1")
    try:
        doc = xml.dom.minidom.parse(svg)
    except Exception as e:  # the parser's own message says where
        return ["%s: the picture is not well-formed XML: %s" % (name, e)]
    root = doc.documentElement
    width, height = float(root.getAttribute("width")), float(root.getAttribute("height"))
    if root.tagName != "svg" or root.getAttribute("version") != "1.1":
        faults.append("%s: root is <%s> version %r" % (name, root.tagName, root.getAttribute("version")))
    for node in descendants(root):
        if node.tagName in ("script", "image", "foreignObject", "a", "use", "style") or any(
                a.startswith("xlink") or a == "href" for a in node.attributes.keys()):
            faults.append("%s: <%s> refers outside or runs code" % (name, node.tagName))
    stop_lines = [text_of(t) for t in descendants(root, "text") if "stop" in classes(t)]
    if (result.returncode != 0) != bool(stop_lines) and "listing says why" not in " ".join(stop_lines):
        faults.append("%s: status %d but stop lines %r" % (name, result.returncode, stop_lines))
    if result.returncode == 24 and not any("severe (24)" in t for t in stop_lines):
        faults.append("%s: the stop line does not say severe (24): %r" % (name, stop_lines))
    tables = listing_tables(listing)
    panels = [g for g in descendants(root, "g") if "table" in classes(g)]
    if len(panels) != len(tables):
        faults.append("%s: %d table panels for the %d tables of the listing" % (name, len(panels), len(tables)))

    # The document on a magenta margin: the original area moved by MARGIN.
    framed = doc.cloneNode(True)
    froot = framed.documentElement
    W, H = int(width) + 2 * MARGIN, int(round(height)) + 2 * MARGIN
    froot.setAttribute("width", str(W))
    froot.setAttribute("height", str(H))
    froot.setAttribute("viewBox", "%d %d %d %d" % (-MARGIN, -MARGIN, W, H))
    back = framed.createElement("rect")
    for k, v in (("x", -MARGIN), ("y", -MARGIN), ("width", W), ("height", H), ("fill", "#ff00ff")):
        back.setAttribute(k, str(v))
    froot.insertBefore(back, froot.firstChild)
    framed_path = os.path.join(work, name + ".framed.svg")
    with open(framed_path, "w", encoding="utf-8") as f:
        f.write(framed.toxml())
    png = os.path.join(keep or work, name + ".png")
    try:
        img = render(browser, framed_path, png, W, H)
    except Exception as e:
        return faults + ["%s: chromium gave no picture: %s" % (name, e)]
    if (img.width, img.height) != (W, H):
        return faults + ["%s: rendered %dx%d, not %dx%d" % (name, img.width, img.height, W, H)]
    check_loads(name, img, root, listing, faults)
    x_end, y_end = MARGIN + int(width), MARGIN + int(round(height))
    outside = [y for y in range(H) if not (
        img.span_is(y, 0, W, MAGENTA) if y < MARGIN or y >= y_end else
        img.span_is(y, 0, MARGIN, MAGENTA) and img.span_is(y, x_end, W, MAGENTA))]
    if outside:
        faults.append("%s: drawn outside the document in %d pixel rows, the first row %d" %
                      (name, len(outside), outside[0] - MARGIN))
    if not all(img.span_is(y, MARGIN, MARGIN + 10, (255, 255, 255)) for y in range(MARGIN, MARGIN + 10)):
        faults.append("%s: the document's area is not white" % name)

    for k, (panel, table) in enumerate(zip(panels, tables)):
        left, top, right, bottom, yticks, xticks = panel_frame(panel)
        finite = [(s, float(v)) for s, v in table if re.fullmatch(r"-?\d+\.\d\d", v)]
        if not finite:
            continue
        section, low = min(finite, key=lambda sv: sv[1])
        # The label names the minimum as the listing prints it (to its two decimals).
        label = [text_of(t) for t in descendants(panel, "text") if "minimum-label" in classes(t)]
        m = re.fullmatch(r"Minimum (-?[\d.]+(?:e[-+]\d+)?) mg/L at section (\d+)", label[0]) if label else None
        if not m or abs(float(m.group(1)) - low) > 0.006 + 0.005 * abs(low) or \
                int(m.group(2)) not in [s for s, v in finite if v == low]:
            faults.append("%s table %d: minimum label %r, the listing's minimum %.2f at section %d" %
                          (name, k + 1, label, low, section))
        # The axis runs from its lowest tick at the bottom of the frame to its highest at the top.
        y = bottom - (low - yticks[0]) / (yticks[-1] - yticks[0]) * (bottom - top)
        if len(xticks) >= 2:
            (s0, x0), (s1, x1) = xticks[0], xticks[-1]
            x = x0 + (section - s0) * (x1 - x0) / (s1 - s0)
        else:
            x = xticks[0][1]
        px, py = int(x) + MARGIN, int(y) + MARGIN
        hit = [(u, v) for v in range(py - 2, py + 3) for u in range(px - 2, px + 3) if near(img.pixel(u, v), OXYGEN)]
        if not hit:
            faults.append("%s table %d: no dissolved-oxygen colour at section %d, DO %.2f (pixel %d,%d)" %
                          (name, k + 1, section, low, px, py))
        lowest = max((v for v in range(int(top) + MARGIN, int(bottom) + MARGIN)
                      for u in range(int(left) + MARGIN + 1, int(right) + MARGIN - 1) if near(img.pixel(u, v), OXYGEN)),
                     default=None)
        if lowest is None or lowest > py + 6:
            faults.append("%s table %d: the dissolved-oxygen line reaches row %s, below its minimum at row %d" %
                          (name, k + 1, lowest, py))
    return faults


def survey_of(path):
    """Per (quantity, section) of a survey file: its values, as Python's csv module reads them."""
    import csv
    values = {}
    with open(path, newline="", encoding="utf-8-sig") as f:
        for row in csv.DictReader(f):
            values.setdefault((row["quantity"], int(row["section"])), []).append(float(row["value"]))
    return values


def nitrogen_survey(binary, source, work):
    """A survey of examples/nitrogen.dat made from its own results: every quantity, two or three rows
    in most sections, scattered by up to 8% about the model's value (the last run of each kind, and
    the combined table)."""
    import csv
    deck = os.path.join(source, "examples", "nitrogen.dat")
    out = os.path.join(work, "nitrogen-own.csv")
    subprocess.run([binary, "--csv", out, deck, os.path.join(work, "nitrogen-own.lst")], check=True, timeout=120)
    last = {}
    with open(out, newline="") as f:
        for r in csv.DictReader(f):
            q = {"results": r["quantity"], "combined": {"total deficit": "deficit"}.get(r["quantity"], r["quantity"])}
            q = q.get(r["table"])
            if q in ("chlorides", "BOD", "nitrogenous BOD") and r["table"] == "results" or \
                    q in ("deficit", "dissolved oxygen") and r["table"] == "combined":
                last[(q, int(r["section"]))] = float(r["value"])
    path = os.path.join(work, "nitrogen-survey.csv")
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["station", "quantity", "value", "section"])
        for k, ((q, section), v) in enumerate(sorted(last.items())):
            for j in range(1 + (k + section) % 3):
                w.writerow(["S%d" % section, q, "%.4g" % (v * (1 + 0.08 * ((k * 7 + j * 3) % 5 - 2) / 2)), section])
    return deck, path


def check_observed(binary, browser, deck, survey_path, work, keep, extra=()):
    """A survey on the picture of its deck (with the extra options), checked on the rendered pixels;
    nothing may be drawn outside the document."""
    import csv
    tag = os.path.splitext(os.path.basename(deck))[0] + "-observed" + ("-allocated" if extra else "")
    svg, lst, out = (os.path.join(work, tag + "." + e) for e in ("svg", "lst", "csv"))
    result = subprocess.run([binary, "--observed", survey_path, "--csv", out, "--svg", svg, *extra, deck, lst],
                            capture_output=True, timeout=120)
    if result.returncode != 0:
        return ["%s: status %d: %s" % (tag, result.returncode, result.stderr)]
    with open(out, newline="") as f:
        held = {r["quantity"][:-len(" sections")]: int(r["run"]) for r in csv.DictReader(f)
                if r["table"] == "fit" and r["quantity"].endswith(" sections")}
    with open(lst, "rb") as f:
        listing = f.read().decode("latin-1")
    saturation = {}
    for line in listing.split("\r\n"):
        m = re.fullmatch(r" {10}([ \d]{3})((?: {4}.{9}){5})", line)
        if m:
            saturation[int(m.group(1))] = float(m.group(2)[3 * 13 + 4:3 * 13 + 13])
    root = xml.dom.minidom.parse(svg).documentElement
    panels = {g.getAttribute("id"): g for g in descendants(root, "g") if "panel" in classes(g)}
    width, height = int(float(root.getAttribute("width"))), int(round(float(root.getAttribute("height"))))
    png = os.path.join(keep or work, tag + ".png")
    framed = xml.dom.minidom.parse(svg)
    fr = framed.documentElement
    fr.setAttribute("width", str(width + 2 * MARGIN))
    fr.setAttribute("height", str(height + 2 * MARGIN))
    fr.setAttribute("viewBox", "%d %d %d %d" % (-MARGIN, -MARGIN, width + 2 * MARGIN, height + 2 * MARGIN))
    back = framed.createElement("rect")
    for k, v in (("x", -MARGIN), ("y", -MARGIN), ("width", width + 2 * MARGIN), ("height", height + 2 * MARGIN),
                 ("fill", "#ff00ff")):
        back.setAttribute(k, str(v))
    fr.insertBefore(back, fr.firstChild)
    with open(svg + ".framed.svg", "w", encoding="utf-8") as f:
        f.write(framed.toxml())
    img = render(browser, svg + ".framed.svg", png, width + 2 * MARGIN, height + 2 * MARGIN)
    faults, seen, ranges = [], 0, 0
    W, H = width + 2 * MARGIN, height + 2 * MARGIN
    outside = [y for y in range(H) if not (
        img.span_is(y, 0, W, MAGENTA) if y < MARGIN or y >= MARGIN + height else
        img.span_is(y, 0, MARGIN, MAGENTA) and img.span_is(y, MARGIN + width, W, MAGENTA))]
    if outside:
        faults.append("%s: drawn outside the document in %d pixel rows, the first row %d" %
                      (tag, len(outside), outside[0] - MARGIN))
    survey = survey_of(survey_path)
    oxygen_sections = {s for q, s in survey if q == "dissolved oxygen"}
    for (quantity, section), values in sorted(survey.items()):
        where = "%s: %s, section %d" % (tag, quantity, section)
        on_table = quantity in ("deficit", "dissolved oxygen")
        panel = panels.get(("table-%d" if on_table else "run-%d") % held.get(quantity, 0))
        if panel is None:
            faults.append("%s: no panel for run %s" % (where, held.get(quantity)))
            continue
        f = Frame(panel)
        colour = OBSERVED_DEFICIT if quantity == "deficit" else OBSERVED
        at = (lambda v: saturation[section] - v) if quantity == "deficit" else (lambda v: v)
        x = f.x(section) + (16 if quantity == "deficit" and section in oxygen_sections else 0)
        mean, low, high = sum(values) / len(values), min(values), max(values)
        px = int(round(x)) + MARGIN
        py = int(round(f.y(at(mean)))) + MARGIN
        if not colour_near(img, px, py, colour):
            faults.append("%s: no marker at the mean %.3f (pixel %d,%d)" % (where, mean, px - MARGIN, py - MARGIN))
        seen += 1
        # The caps of the bar reach past the marker (4.5 pixels each side of its middle): 6 pixels right of
        # the middle they show at the lowest and the highest value and nowhere between or beyond, so that a
        # range narrower than the marker still shows. Equal values draw no bar.
        cx = px + 6
        if low == high:
            if any(colour_near(img, cx, v, colour, 0) for v in range(py - 8, py + 9)):
                faults.append("%s: a bar beside a single value %.3f (pixel %d,%d)" % (where, mean, cx - MARGIN,
                                                                                   py - MARGIN))
            continue
        ends = sorted(int(round(f.y(at(v)))) + MARGIN for v in (low, high))
        for v in (low, high):
            cy = int(round(f.y(at(v)))) + MARGIN
            if not thin_line_near(img, cx, cy, colour):
                faults.append("%s: no bar end at %.3f (pixel %d,%d)" % (where, v, cx - MARGIN, cy - MARGIN))
        for cy in (ends[0] - 3, ends[1] + 3):
            if colour_near(img, cx, cy, colour, 0):
                faults.append("%s: the bar goes past its ends at pixel %d,%d" % (where, cx - MARGIN, cy - MARGIN))
        if ends[1] - ends[0] >= 5 and colour_near(img, cx, (ends[0] + ends[1]) // 2, colour, 0):
            faults.append("%s: the caps of the range %.3f-%.3f run together (pixel %d,%d)" %
                          (where, low, high, cx - MARGIN, (ends[0] + ends[1]) // 2 - MARGIN))
        ranges += 1
    if seen != len(survey):
        faults.append("%s: %d of %d markers checked" % (tag, seen, len(survey)))
    if ranges < 3:
        faults.append("%s: only %d ranges checked" % (tag, ranges))
    faults += overlapping_labels(browser, svg, tag, work)
    return faults


BOXES_SCRIPT = """<script>
const boxes = [];
for (const svg of document.querySelectorAll("div.picture > svg")) {
  const one = [];
  for (const t of svg.querySelectorAll("text")) {
    const r = t.getBoundingClientRect(), s = svg.getBoundingClientRect();
    const panel = t.closest("g.panel");
    one.push([r.left - s.left, r.top - s.top, r.right - s.left, r.bottom - s.top, t.textContent,
              panel ? panel.id : ""]);
  }
  boxes.push(one);
}
document.getElementById("boxes").textContent = JSON.stringify(boxes);
</script>"""


def text_boxes_of(browser, svg_paths, work):
    """The box of every text of each picture as headless Chromium lays it out, from the page's DOM after
    a script in one HTML page holding the pictures has measured them: per picture, a list of
    (left, top, right, bottom, text, panel id)."""
    import html
    import json
    parts = []
    for path in svg_paths:
        with open(path, encoding="utf-8") as f:
            svg = f.read()
        parts.append('<div class="picture">' + svg[svg.index("<svg"):] + "</div>")
    handle, page = tempfile.mkstemp(prefix="text-boxes-", suffix=".html", dir=work)
    with os.fdopen(handle, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0">' + "".join(parts) +
                '<pre id="boxes"></pre>' + BOXES_SCRIPT + "</body></html>")
    profile = tempfile.mkdtemp(prefix="estmod-chromium-")
    args = [browser, "--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--no-first-run", "--user-data-dir=" + profile, "--dump-dom", "file://" + page]
    if os.geteuid() == 0:
        args.insert(2, "--no-sandbox")
    try:
        out = subprocess.run(args, capture_output=True, timeout=120, check=False).stdout.decode("utf-8")
    finally:
        shutil.rmtree(profile, ignore_errors=True)
        os.remove(page)
    m = re.search(r'<pre id="boxes">(.*?)</pre>', out, re.S)
    if not m:
        raise RuntimeError("no text boxes measured for " + ", ".join(svg_paths))
    return [[tuple(b) for b in one] for one in json.loads(html.unescape(m.group(1)))]


def text_boxes(browser, svg_path, work):
    return text_boxes_of(browser, [svg_path], work)[0]


def overlaps(boxes, tag):
    """Faults for any two texts of one panel (legend, labels, names, ticks) whose laid-out boxes cover each
    other by more than 3 pixels both ways; a font's box is a little taller than its letters."""
    faults = []
    boxes = [b for b in boxes if b[4].strip()]
    if not boxes:
        return ["%s: no text measured" % tag]
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if a[5] != b[5]:
                continue
            w = min(a[2], b[2]) - max(a[0], b[0])
            h = min(a[3], b[3]) - max(a[1], b[1])
            if w > 3 and h > 3:
                faults.append("%s: %r and %r overlap by %.0f x %.0f pixels" % (tag, a[4], b[4], w, h))
    return faults


def overlapping_labels(browser, svg_path, tag, work):
    return overlaps(text_boxes(browser, svg_path, work), tag)


def hostile_title_deck(source, work, name, title):
    """The tidal example with another title."""
    with open(os.path.join(source, "examples", "tidal.dat"), "rb") as f:
        cards = f.read().split(b"\n")
    cards[0] = title.ljust(40)[:40] + cards[0][40:]
    path = os.path.join(work, name + ".dat")
    with open(path, "wb") as f:
        f.write(b"\n".join(cards))
    return path


def stopped_deck(source, work):
    """The tidal example without its last card: the deck ends where the next run card is read,
    after the dissolved-oxygen table (status 24)."""
    with open(os.path.join(source, "examples", "tidal.dat"), "rb") as f:
        cards = f.read().rstrip(b"\n").split(b"\n")
    path = os.path.join(work, "stopped-after-table.dat")
    with open(path, "wb") as f:
        f.write(b"\n".join(cards[:-1]) + b"\n")
    return path


def sig3(v):
    """A value as the picture labels it: three significant digits, trailing zeros kept (5.40, 14.9)."""
    import math
    return "%.*f" % (max(0, 2 - int(math.floor(math.log10(abs(v))))), v) if v else "0.00"


def allocation_picture(binary, browser, source, work, keep):
    """The nitrogen example against a standard of 5.3 mg/L with a margin of 0.3: in both table panels
    the standard and the target (5.6) are labelled lines at their heights by the panel's axis, each
    section the listing shows below the standard is marked solid and each below the target only
    outlined, both kinds named in the legend; the profile after the allocation is drawn in its own
    colour, named in the legend, reaching down to the report's lowest DO at the binding section,
    where its minimum is ringed and labelled; no two labels overlap."""
    svg, lst, alloc, csv_path = (os.path.join(work, "allocated." + e) for e in ("svg", "lst", "alloc", "csv"))
    deck = os.path.join(source, "examples", "nitrogen.dat")
    result = subprocess.run([binary, "--standard", "5.3", "--margin", "0.3", "--allocate", alloc, "--svg", svg,
                             "--csv", csv_path, deck, lst], capture_output=True, timeout=120)
    if result.returncode != 0:
        return ["allocated: status %d" % result.returncode]
    import csv
    with open(csv_path, newline="") as f:
        rows = [r for r in csv.DictReader(f) if r["table"] == "allocation"]
    low_row = next(r for r in rows if r["quantity"] == "lowest dissolved oxygen after allocation")
    low_after, low_section, low_run = float(low_row["value"]), int(low_row["section"]), int(low_row["run"])
    with open(lst, "rb") as f:
        tables = listing_tables(f.read().decode("latin-1"))
    doc = xml.dom.minidom.parse(svg)
    root = doc.documentElement
    width, height = int(float(root.getAttribute("width"))), int(round(float(root.getAttribute("height"))))
    png = os.path.join(keep or work, "allocated.png")
    img = render(browser, svg, png, width, height)
    faults = []
    panels = [g for g in descendants(root, "g") if "table" in classes(g)]
    if len(panels) != 2 or len(tables) != 2:
        return ["allocated: %d panels, %d tables" % (len(panels), len(tables))]
    outlined_seen = 0
    for panel, table in zip(panels, tables):
        run = int(panel.getAttribute("id").split("-")[1])
        left, top, right, bottom, yticks, xticks = panel_frame(panel)
        to_y = lambda v: bottom - (v - yticks[0]) / (yticks[-1] - yticks[0]) * (bottom - top)
        (s0, x0), (s1, x1) = xticks[0], xticks[-1]
        to_x = lambda s: x0 + (s - s0) * (x1 - x0) / (s1 - s0)
        texts = [text_of(t) for t in descendants(panel, "text")]
        below = {s for s, v in table if float(v) < 5.3}
        below_target = {s for s, v in table if 5.3 <= float(v) < 5.6}
        for name, wanted in (("DO after allocation", True), ("Standard 5.30 mg/L", True),
                             ("Target 5.60 mg/L", True), ("Target (standard + margin)", True),
                             ("Below standard", bool(below)), ("Below target", bool(below_target))):
            if (name in texts) != wanted:
                faults.append("allocated run %d: %r %s among %r" % (run, name, "not" if wanted else "", texts))
        # The standard's and the target's lines: their colours across the plot at their heights.
        for level, colour in ((5.3, STANDARD), (5.6, TARGET)):
            y = int(round(to_y(level)))
            columns = [u for u in range(int(left) + 2, int(right) - 2)
                       if any(near(img.pixel(u, v), colour) for v in (y - 1, y, y + 1))]
            if len(columns) < (right - left) * 0.3:
                faults.append("allocated run %d: the colour of the line at %.1f in %d columns at row %d" %
                              (run, level, len(columns), y))
        # A mark at the foot of the plot under every section below the standard (solid) or below the
        # target only (outlined: its edge in the target's colour, white inside), and none elsewhere.
        for s, v in table:
            u = int(round(to_x(s)))
            solid = near(img.pixel(u, int(bottom) - 4), STANDARD)
            outlined = thin_line_near(img, u, int(bottom) - 7, TARGET) and \
                near(img.pixel(u, int(bottom) - 4), (255, 255, 255), 30)
            if solid != (s in below) or outlined != (s in below_target):
                faults.append("allocated run %d: section %d (DO %s) marked solid %s, outlined %s" %
                              (run, s, v, solid, outlined))
            outlined_seen += outlined
        # The profile after: its colour reaches the lowest DO after the allocation, and no lower but
        # for the ring round its minimum.
        after = [u for u in range(int(left) + 1, int(right) - 1) for v in range(int(top), int(bottom))
                 if near(img.pixel(u, v), AFTER, 30)]
        if not after:
            faults.append("allocated run %d: no colour of the DO after allocation" % run)
        ring = next((c for c in descendants(panel, "circle") if "minimum-after" in classes(c)), None)
        label = [text_of(t) for t in descendants(panel, "text") if "minimum-after-label" in classes(t)]
        if ring is None or len(label) != 1:
            faults.append("allocated run %d: the minimum after allocation is not ringed and labelled" % run)
            continue
        rx, ry = float(ring.getAttribute("cx")), float(ring.getAttribute("cy"))
        if run == low_run:
            px, py = int(to_x(low_section)), int(to_y(low_after))
            if abs(rx - to_x(low_section)) > 0.5 or abs(ry - to_y(low_after)) > 1:
                faults.append("allocated run %d: the ring of the minimum after at %.1f,%.1f, not %d,%d" %
                              (run, rx, ry, px, py))
            want = "DO after allocation: minimum %s mg/L at section %d" % (sig3(low_after), low_section)
            if label[0] != want:
                faults.append("allocated run %d: the label %r, not %r" % (run, label[0], want))
            hit = [(u, v) for v in range(py - 2, py + 3) for u in range(px - 2, px + 3)
                   if near(img.pixel(u, v), AFTER, 60)]
            lowest = max((v for v in range(int(top), int(bottom)) for u in range(int(left) + 1, int(right) - 1)
                          if near(img.pixel(u, v), AFTER, 30) and (u - rx) ** 2 + (v - ry) ** 2 > 8.5 ** 2),
                         default=None)
            if not hit or lowest is None or lowest > py + 5:
                faults.append("allocated run %d: the DO after allocation at section %d %.4f: hit %r, lowest row %s,"
                              " expected row %d" % (run, low_section, low_after, hit[:1], lowest, py))
    if len(below_marks := [r for g in descendants(root, "g") if "below-standard" in classes(g)
                           for r in descendants(g, "rect")]) != sum(1 for t in tables for s, v in t if float(v) < 5.3):
        faults.append("allocated: %d marks for the sections below the standard" % len(below_marks))
    if outlined_seen == 0:
        faults.append("allocated: no section below the target only was seen")
    faults += overlapping_labels(browser, svg, "allocated", work)
    return faults


def band_points(path):
    """The corners of each quadrilateral of a band's path: [(x, y) * 4]."""
    shapes = []
    for part in path.getAttribute("d").split("Z"):
        numbers = [float(v) for v in re.findall(r"-?[0-9.]+", part)]
        if numbers:
            shapes.append(list(zip(numbers[0::2], numbers[1::2])))
    return shapes


def uncertainty_picture(binary, browser, source, work, keep):
    """The nitrogen example with three of its loads uncertain (normal, 30 %) against a standard of
    5 mg/L: every panel has one band, its upper and lower edges at each section at the CSV file's
    95th and 5th percentiles by the panel's axis; each table's panel has one bar under each section
    whose probability below the standard is above 0, its height that probability of 40 pixels; the
    legend names both; no two labels overlap."""
    import csv
    svg, lst, csv_path, inputs = (os.path.join(work, "uncertain." + e) for e in ("svg", "lst", "csv", "inputs.csv"))
    with open(inputs, "w") as f:
        f.write("field,run,distribution,cv\nWLOAD,card 39,normal,30\nWLOAD,card 54,normal,30\n"
                "WLOAD,card 55,normal,30\n")
    deck = os.path.join(source, "examples", "nitrogen.dat")
    result = subprocess.run([binary, "--uncertainty", inputs, "--samples", "200", "--standard", "5", "--svg", svg,
                             "--csv", csv_path, deck, lst], capture_output=True, timeout=120)
    if result.returncode != 0:
        return ["uncertain: status %d: %s" % (result.returncode, result.stderr)]
    with open(csv_path, newline="") as f:
        rows = [r for r in csv.DictReader(f) if r["table"] == "monte carlo"]
    pct = {(r["quantity"], int(r["run"]), int(r["section"])): float(r["value"]) for r in rows}
    root = xml.dom.minidom.parse(svg).documentElement
    width, height = int(float(root.getAttribute("width"))), int(round(float(root.getAttribute("height"))))
    render(browser, svg, os.path.join(keep or work, "uncertain.png"), width, height)
    faults = []
    panels = [g for g in descendants(root, "g") if "panel" in classes(g)]
    if len(panels) != 7:
        return ["uncertain: %d panels" % len(panels)]
    for panel in panels:
        table = "table" in classes(panel)
        run = int(panel.getAttribute("id").split("-")[1])
        name = "uncertain %s %d" % ("table" if table else "run", run)
        quantity = "dissolved oxygen" if table else None
        if quantity is None:
            quantity = next(q[0][:-len(" 5th percentile")] for q in pct
                            if q[1] == run and q[0].endswith(" 5th percentile") and q[0] != "dissolved oxygen 5th percentile")
        bands = [p for p in descendants(panel, "path") if "uncertainty-band" in classes(p)]
        if len(bands) != 1:
            faults.append("%s: %d bands" % (name, len(bands)))
            continue
        if "5-95% (Monte Carlo)" not in [text_of(t) for t in descendants(panel, "text")]:
            faults.append("%s: the band is not in the legend" % name)
        f = Frame(panel)
        for shape in band_points(bands[0]):
            (xa, ya_hi), _, _, (_, ya_lo) = shape
            section = round((xa - f.x(1)) / (f.x(2) - f.x(1))) + 1
            for y, what in ((ya_hi, " 95th percentile"), (ya_lo, " 5th percentile")):
                want = f.y(pct[(quantity + what, run, section)])
                if abs(y - want) > 0.6:
                    faults.append("%s: section %d%s at %.1f, not %.1f" % (name, section, what, y, want))
        if not table:
            continue
        bars = [r for g in descendants(panel, "g") if "violation" in classes(g) for r in descendants(g, "rect")]
        below = {s: v for (q, r, s), v in pct.items() if q == "probability below standard" and r == run and v > 0}
        if len(bars) != len(below):
            faults.append("%s: %d bars for %d sections with a probability" % (name, len(bars), len(below)))
        for bar in bars:
            x = float(bar.getAttribute("x")) + float(bar.getAttribute("width")) / 2
            section = round((x - f.x(1)) / (f.x(2) - f.x(1))) + 1
            if abs(float(bar.getAttribute("height")) - 40 * below.get(section, -1)) > 0.05:
                faults.append("%s: the bar of section %d is %s high" % (name, section, bar.getAttribute("height")))
    if not any(v > 0 for (q, _, _), v in pct.items() if q == "probability below standard"):
        faults.append("uncertain: no section has a probability below the standard")
    faults += overlapping_labels(browser, svg, "uncertain", work)
    return faults


def discharger_names(binary, browser, source, work, keep):
    """tests/data/picture/dischargers.dat: load cards that carry words beside their fields (names, one with
    markup and a Latin-1 byte, two in one section) give those words as labels over their sections' marks,
    a label further up joined to its mark by a leader; a number in those columns (a slipped value) and a
    sequence number in columns 73-80 name nothing; no two labels overlap."""
    deck = os.path.join(source, "tests", "data", "picture", "dischargers.dat")
    svg, lst = os.path.join(work, "dischargers.svg"), os.path.join(work, "dischargers.lst")
    result = subprocess.run([binary, "--svg", svg, deck, lst], capture_output=True, timeout=120)
    if result.returncode != 0:
        return ["dischargers: status %d" % result.returncode]
    root = xml.dom.minidom.parse(svg).documentElement
    width, height = int(float(root.getAttribute("width"))), int(round(float(root.getAttribute("height"))))
    render(browser, svg, os.path.join(keep or work, "dischargers.png"), width, height)
    want = {"run-2": {4: "HARBOR CITY STP", 5: "NORTH SHORE SANITARY DISTRIC\u2026", 6: "<R&D> \"LAB\" 'A'",
                      7: "KRAFT MILL OUTFALL NO. 2", 9: "FISH CANNERY, ICE PLANT", 12: "CAF\u00c9 ROYAL"},
            "run-3": {12: "AERATION BARGE"}}
    boxes = {(b[5], b[4]): b for b in text_boxes(browser, svg, work)}
    faults = []
    for panel in descendants(root, "g"):
        if "results" not in classes(panel) or not any("plot" in classes(r) for r in descendants(panel, "rect")):
            continue
        pid = panel.getAttribute("id")
        f = Frame(panel)
        names = [t for t in descendants(panel, "text") if "load-name" in classes(t)]
        leaders = [l for l in descendants(panel, "line") if "load-leader" in classes(l)]
        got = sorted(text_of(t) for t in names)
        if got != sorted(want.get(pid, {}).values()):
            faults.append("dischargers %s: names %r, not %r" % (pid, got, sorted(want.get(pid, {}).values())))
            continue
        for section, name in want.get(pid, {}).items():
            x = f.x(section)
            b = boxes.get((pid, name))
            if b is None:
                faults.append("dischargers %s: %r not measured" % (pid, name))
                continue
            # Over its own mark: the label's box spans the section's middle, and ends just above the mark
            # or is joined to it by a leader at the section's middle.
            if not b[0] <= x <= b[2]:
                faults.append("dischargers %s: %r spans %.0f-%.0f, not section %d at %.0f" % (pid, name, b[0], b[2],
                                                                                               section, x))
            joined = any(abs(float(l.getAttribute("x1")) - x) < 0.01 and float(l.getAttribute("y1")) > b[3] - 3
                         for l in leaders)
            if b[3] < f.bottom - 13 and not joined:
                faults.append("dischargers %s: %r is %.0f pixels above its mark with no leader" %
                              (pid, name, f.bottom - b[3]))
    faults += overlapping_labels(browser, svg, "dischargers", work)
    return faults


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    binary, source = sys.argv[1], sys.argv[2]
    keep = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--keep" else None
    browser = chromium()
    if not browser:
        print("SKIPPED: chromium is not installed; the picture was not rendered (apt-get install chromium)")
        return 77
    work = tempfile.mkdtemp(prefix="estmod-svg-")
    decks = sorted(os.path.join(source, "examples", f) for f in os.listdir(os.path.join(source, "examples"))
                   if f.endswith(".dat"))
    acceptance = os.path.join(source, "tests", "data", "acceptance")
    decks += sorted(os.path.join(acceptance, f) for f in os.listdir(acceptance) if f.endswith(".dat"))
    # Markup, control characters, bytes above 127; and the widest title there is.
    decks.append(hostile_title_deck(source, work, "hostile-title", b"<R&D> \x01\x1b\x7f \xe9\xff\x80 \xc3\xa9 ]]> \"'"))
    decks.append(hostile_title_deck(source, work, "wide-title", b"\x01" * 20 + b"W" * 20))
    decks.append(stopped_deck(source, work))
    faults, with_tables = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        futures = {d: pool.submit(check_deck, binary, browser, d, work, faults, keep) for d in decks}
        tidal = (os.path.join(source, "examples", "tidal.dat"), os.path.join(source, "examples", "tidal-survey.csv"))
        nitrogen = nitrogen_survey(binary, source, work)
        observed = [pool.submit(check_observed, binary, browser, *pair, work, keep) for pair in (tidal, nitrogen)]
        # With an allocation's line and the standard on the same panels.
        observed.append(pool.submit(check_observed, binary, browser, *nitrogen, work, keep,
                                    ("--standard", "5", "--margin", "0.4", "--allocate",
                                     os.path.join(work, "nitrogen-observed.alloc"))))
        for d, fut in futures.items():
            faults += fut.result()
        for fut in observed:
            faults += fut.result()
    faults += allocation_picture(binary, browser, source, work, keep)
    faults += discharger_names(binary, browser, source, work, keep)
    faults += uncertainty_picture(binary, browser, source, work, keep)
    # The labels of every deck's picture, measured in one page.
    pictures = [(n, os.path.join(work, n + ".svg")) for n in (os.path.splitext(os.path.basename(d))[0] for d in decks)]
    pictures = [(n, p) for n, p in pictures if os.path.exists(p)]
    for (name, _), boxes in zip(pictures, text_boxes_of(browser, [p for _, p in pictures], work)):
        faults += overlaps(boxes, name)
    for d in decks:
        lst = os.path.join(work, os.path.splitext(os.path.basename(d))[0] + ".lst")
        if os.path.exists(lst) and listing_tables(open(lst, "rb").read().decode("latin-1")):
            with_tables += 1
    shutil.rmtree(work, ignore_errors=True)
    print("%d decks rendered, %d with dissolved-oxygen tables" % (len(decks), with_tables))
    for f in faults:
        print("FAULT: " + f)
    if with_tables < 11:
        print("FAULT: only %d decks reached a table" % with_tables)
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
