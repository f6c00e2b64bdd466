"""Writes the stored forms of the game's pictures: Windows DIB files (1, 4 or 8 bits per pixel,
BI_RGB or BI_RLE4, bottom row first) and a one-image .ico. Byte for byte deterministic."""
import struct

BI_RGB = 0
BI_RLE4 = 2


def _palette_bytes(palette, entries):
    if len(palette) > entries:
        raise ValueError(f"{len(palette)} colours do not fit a table of {entries}")
    out = bytearray()
    for r, g, b in list(palette) + [(0, 0, 0)] * (entries - len(palette)):
        out += bytes((b, g, r, 0))
    return bytes(out)


def _pack_row(row, bpp):
    """One row of palette indices packed to bpp bits, padded to 4 bytes."""
    out = bytearray()
    if bpp == 8:
        out += bytes(row)
    elif bpp == 4:
        for i in range(0, len(row), 2):
            hi = row[i]
            lo = row[i + 1] if i + 1 < len(row) else 0
            out.append((hi << 4) | lo)
    elif bpp == 1:
        for i in range(0, len(row), 8):
            byte = 0
            for j in range(8):
                if i + j < len(row) and row[i + j]:
                    byte |= 0x80 >> j
            out.append(byte)
    else:
        raise ValueError(f"unsupported depth {bpp}")
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def _rle4_row(row):
    """One row in BI_RLE4: runs of three or more as encoded pairs, the rest in absolute
    mode (or as a short alternating pair when only one or two pixels are left over)."""
    out = bytearray()
    n = len(row)
    i = 0

    def run_at(k):
        r = 1
        while k + r < n and row[k + r] == row[k] and r < 255:
            r += 1
        return r

    while i < n:
        r = run_at(i)
        if r >= 3:
            out += bytes((r, (row[i] << 4) | row[i]))
            i += r
            continue
        j = i
        while j < n and j - i < 254 and run_at(j) < 3:
            j += 1
        lit = row[i:j]
        if len(lit) >= 3 and len(lit) % 2:
            # Keep absolute runs even: some readers drop the last pixel of an odd one.
            j -= 1
            lit = row[i:j]
        if len(lit) >= 3:
            out += bytes((0, len(lit)))
            packed = bytearray()
            for k in range(0, len(lit), 2):
                hi = lit[k]
                lo = lit[k + 1] if k + 1 < len(lit) else 0
                packed.append((hi << 4) | lo)
            if len(packed) % 2:
                packed.append(0)
            out += packed
        else:
            hi = lit[0]
            lo = lit[1] if len(lit) > 1 else 0
            out += bytes((len(lit), (hi << 4) | lo))
        i = j
    return bytes(out)


def info_header(width, height, bpp, compression, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, image_size,
                       2835, 2835, colours, 0)


def encode_dib(indices, palette, bpp, rle4=False):
    """indices: rows (top first) of palette indices. Returns the packed DIB
    (BITMAPINFOHEADER, full colour table, pixels bottom-up)."""
    height = len(indices)
    width = len(indices[0])
    entries = 1 << bpp
    for row in indices:
        if len(row) != width or max(row) >= len(palette):
            raise ValueError("row of the wrong width or index outside the colour table")
    if rle4:
        if bpp != 4:
            raise ValueError("BI_RLE4 needs 4 bits per pixel")
        body = bytearray()
        for y, row in enumerate(reversed(indices)):
            body += _rle4_row(list(row))
            body += b"\x00\x01" if y == height - 1 else b"\x00\x00"
        compression = BI_RLE4
    else:
        body = b"".join(_pack_row(list(row), bpp) for row in reversed(indices))
        compression = BI_RGB
    return (info_header(width, height, bpp, compression, len(body), entries)
            + _palette_bytes(palette, entries) + bytes(body))


def bmp_file(dib):
    """Adds the 14-byte BITMAPFILEHEADER in front of a packed DIB."""
    header_size, = struct.unpack_from("<I", dib, 0)
    bpp, = struct.unpack_from("<H", dib, 14)
    colours, = struct.unpack_from("<I", dib, 32)
    if colours == 0:
        colours = 1 << bpp
    offset = 14 + header_size + 4 * colours
    return struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, offset) + dib


def encode_ico(indices, palette, transparent):
    """A one-image .ico: 8 bits per pixel with a 256-entry table, and its AND mask
    (1 where transparent). indices and transparent are rows, top first."""
    height = len(indices)
    width = len(indices[0])
    xor = b"".join(_pack_row(list(row), 8) for row in reversed(indices))
    andm = b"".join(_pack_row([1 if t else 0 for t in row], 1) for row in reversed(transparent))
    header = info_header(width, 2 * height, 8, BI_RGB, len(xor) + len(andm), 256)
    image = header + _palette_bytes(palette, 256) + xor + andm
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image
