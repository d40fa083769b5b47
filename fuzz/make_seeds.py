#!/usr/bin/env python3
"""Writes a small seed corpus for every fuzz target into <out>/<target>/ (generated, never checked in).

Each seed is a small valid input of the form the target reads, so the fuzzer starts from inside
the formats instead of from noise. Usage: make_seeds.py <output folder>
"""
import io
import os
import struct
import sys
import zlib


def plist(pairs):
    body = "".join(f"    <key>{k}</key>\r\n    <string>{v}</string>\r\n" for k, v in pairs)
    return ('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<plist>\r\n  <dict>\r\n' + body +
            "  </dict>\r\n</plist>\r\n").encode()


def set_stream(pairs):
    out = struct.pack("<i", len(pairs))
    for k, v in pairs:
        out += k.encode() + b"\0" + v.encode() + b"\0"
    return out


def png(w, h, rgba=True):
    raw = b"".join(b"\0" + bytes((x * 40 + y * 7) & 0xff for x in range(w * (4 if rgba else 3))) for y in range(h))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if rgba else 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def tiff(w, h, spp=3, bits=8, little=True):
    e = "<" if little else ">"
    data = bytes((i * 13) & 0xff for i in range(w * h * spp * bits // 8))
    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, bits), (259, 3, 1, 1),
               (262, 3, 1, 2 if spp >= 3 else 1), (273, 4, 1, 0), (277, 3, 1, spp), (278, 3, 1, h),
               (279, 4, 1, len(data))]
    if spp == 4:
        entries.append((338, 3, 1, 2))
    entries.sort()
    ifd_offset = 8
    data_offset = ifd_offset + 2 + 12 * len(entries) + 4
    out = (b"II" if little else b"MM") + struct.pack(e + "HI", 42, ifd_offset) + struct.pack(e + "H", len(entries))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_offset
        if typ == 3:
            out += struct.pack(e + "HHIHH", tag, typ, count, value, 0)
        else:
            out += struct.pack(e + "HHII", tag, typ, count, value)
    return out + struct.pack(e + "I", 0) + data


def exif_app1():
    # "Exif\0\0", a little-endian TIFF header, one IFD with orientation and resolution.
    ifd = struct.pack("<H", 3)
    ifd += struct.pack("<HHII", 0x0112, 3, 1, 6)
    ifd += struct.pack("<HHII", 0x011A, 5, 1, 8 + 2 + 36 + 4)
    ifd += struct.pack("<HHII", 0x0128, 3, 1, 2)
    tiff_block = b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + struct.pack("<II", 300, 1)
    return b"Exif\0\0" + tiff_block


def exif_tiff(little=True, orientation_type=3, thumbnail=False):
    """A TIFF block as an Exif segment holds it: IFD0 with the orientation (as a short, long or
    byte) and a resolution, and, with thumbnail, a second IFD that has an orientation of its own."""
    e = "<" if little else ">"
    def entry(tag, typ, count, value):
        if typ == 3:
            return struct.pack(e + "HHIHH", tag, typ, count, value, 0)
        if typ == 1:
            return struct.pack(e + "HHI", tag, typ, count) + bytes((value, 0, 0, 0))
        return struct.pack(e + "HHII", tag, typ, count, value)
    ifd0_size = 2 + 12 * 2 + 4
    ifd1_offset = 8 + ifd0_size if thumbnail else 0
    ifd1_size = 2 + 12 + 4 if thumbnail else 0
    rational_offset = 8 + ifd0_size + ifd1_size
    out = (b"II" if little else b"MM") + struct.pack(e + "HI", 42, 8)
    out += struct.pack(e + "H", 2) + entry(0x0112, orientation_type, 1, 6) + entry(0x011A, 5, 1, rational_offset)
    out += struct.pack(e + "I", ifd1_offset)
    if thumbnail:
        out += struct.pack(e + "H", 1) + entry(0x0112, 4, 1, 8) + struct.pack(e + "I", 0)
    return out + struct.pack(e + "II", 300, 1)


def settings_file(pairs, xml_value=None):
    """The framework's XML properties layout, as the settings files are written."""
    body = "".join(f'  <VALUE name="{k}" val="{v}"/>\n' for k, v in pairs)
    if xml_value is not None:
        body += f'  <VALUE name="{xml_value[0]}">\n    {xml_value[1]}\n  </VALUE>\n'
    return ('<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n' + body + "</PROPERTIES>\n").encode()


def jpeg_with_exif():
    app1 = exif_app1()
    seg = b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1
    # Enough of a JPEG for the section reader: SOI, APP1, a baseline frame header, EOI.
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, 4, 4, 1) + b"\x01\x11\x00"
    return b"\xff\xd8" + seg + sof + b"\xff\xd9"


def project_ver3():
    body = set_stream([("layerCount", "1"), ("layer0ClassName", "Grunge"), ("layer0strength", "0.5")])
    thumb = b"\xff\xd8\xff\xd9"
    offset = 12 + len(body)
    return b"VER3" + struct.pack("<ii", offset, len(thumb)) + body + thumb


def host_exchange(w, h, mode, planes, mask, action=b""):
    """An exchange file: effect name, action data, picture record, picture rows, mask rows."""
    sample = 2 if mode in (10, 11) else 1
    row_bytes = w * planes * sample
    name = b"Grunge\0"
    record = [planes - 1, 0, 0, 0, w, h, mode, row_bytes, 1 if mask else 0, 0, 0, w, h, w if mask else 0]
    out = struct.pack("<i", len(name)) + name + struct.pack("<i", len(action)) + action
    out += struct.pack("<14i", *record)
    picture = bytes((i * 37) & 0xFF for i in range(row_bytes * h))
    out += struct.pack("<i", len(picture)) + picture
    masks = bytes((i * 91) & 0xFF for i in range(w * h)) if mask else b""
    return out + struct.pack("<i", len(masks)) + masks


def block_text(data):
    """The framework's text form of a byte block: the count, a dot, six bits a character from the
    least significant end."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(alphabet[(bits >> (6 * i)) & 63] for i in range(chars))


def hand_tint_stroke(points, colours, diameters):
    """A hand-tint stroke's nested set as one line of property-list text."""
    line = struct.pack("<ii", 258, len(points)) + b"".join(struct.pack("<6f", x, y, 1, 0, 0, 0) for x, y in points)
    pairs = [("mLine", block_text(line)), ("mColor.red", "200"), ("mColor.green", "10"), ("mColor.blue", "30"),
             ("mColor.alpha", "255"), ("mOpacity", "0.75"), ("mDiameter", "24"), ("mSoftness", "1"),
             ("strokeStyle", "2"), ("count", str(len(colours)))]
    for i, (r, g, b, a) in enumerate(colours):
        pairs += [(f"colorMaskColor{i}.red", str(r)), (f"colorMaskColor{i}.green", str(g)),
                  (f"colorMaskColor{i}.blue", str(b)), (f"colorMaskColor{i}.alpha", str(a))]
    block = struct.pack("<i", len(diameters)) + b"".join(struct.pack("<f", d) for d in diameters)
    pairs += [("hueVariance", "0.5"), ("brushDiameterList", block_text(block + bytes(4 * len(diameters))))]
    return plist(pairs).decode().replace("\r\n", "")


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def nested_record(pairs):
    """A record's nested set as one line of property-list text."""
    return plist(pairs).decode().replace("\r\n", "")


def saved_records():
    """One seed per reader of the saved-record target: the first byte picks the reader (low three
    bits, or bit 6 for a segment with its crease record), bit 3 passes the record's own nested set,
    bits 4-5 the placement's mode."""
    def outer(reader, record):
        return bytes((reader,)) + plist([("k", xml_escape(record))])

    line = struct.pack("<ii", 258, 3) + b"".join(struct.pack("<6f", x, y, 1, 0, 0, 0) for x, y in
                                                  [(10, 20), (30, 40), (50, 60)])
    stroke = nested_record([("mLine", block_text(line)), ("mColor.red", "200"), ("mColor.green", "10"),
                            ("mColor.blue", "30"), ("mColor.alpha", "255"), ("mOpacity", "0.75"),
                            ("mDiameter", "24"), ("mSoftness", "1"), ("strokeStyle", "0")])
    curve_pairs = [("Closed", "1"), ("PositivePath", "1"), ("PointCount", "3")]
    for j, (x, y) in enumerate([(10, 10), (90, 20), (50, 80)]):
        curve_pairs += [(f"{j}mAnchor.x", str(x)), (f"{j}mAnchor.y", str(y)), (f"{j}mHandle1.x", str(x - 5)),
                        (f"{j}mHandle1.y", str(y)), (f"{j}mHandle2.x", str(x + 5)), (f"{j}mHandle2.y", str(y))]
    light = nested_record([("lightType", "0"), ("lightDirection.azimuth", "-0.375"),
                           ("lightDirection.elevation", "0.5"), ("lightColor.red", "255"),
                           ("lightColor.green", "255"), ("lightColor.blue", "255"), ("lightColor.alpha", "127"),
                           ("lightStrength", "0.5"), ("shadowColor.red", "0"), ("shadowColor.green", "0"),
                           ("shadowColor.blue", "0"), ("shadowColor.alpha", "255"), ("shadowStrength", "0.6"),
                           ("shadowHeight", "10"), ("shadowRadius", "10"), ("featherDistance", "0.375"),
                           ("selected", "1"), ("lightElevationLowerModifier", "0"),
                           ("lightElevationUpperModifier", "1")])
    shading = nested_record([("ambientLight.red", "255"), ("ambientLight.green", "255"), ("ambientLight.blue", "255"),
                             ("ambientLight.alpha", "127"), ("caustic", "0"), ("highlightWidth", "0.25"),
                             ("edgeIlliminate", "0"), ("illuminateAsTranslucent", "0"), ("lightCount", "1"),
                             ("light0", xml_escape(light))])
    placement = nested_record([("origImageSize.x", "1500"), ("origImageSize.y", "1000"),
                               ("transform.center.x", "700"), ("transform.center.y", "400"),
                               ("transform.scale.x", "300"), ("transform.scale.y", "200"),
                               ("transform.orientation", "0.3"), ("isSelected", "1")])
    ellipses = [("numberEllipses", "2"), ("ellipseXValue", "500"), ("ellipseYValue", "400"),
                ("ellipseRadiusXValue", "200"), ("ellipseRadiusYValue", "120"), ("mOrientation", "0.4"),
                ("ellipseXValue1", "250"), ("ellipseYValue1", "700"), ("ellipseRadiusXValue1", "80"),
                ("ellipseRadiusYValue1", "80"), ("mOrientation1", "0")]
    item = [("placementImageFileName", "sticker.png"), ("imageSize.x", "1500"), ("imageSize.y", "1000"),
            ("scaleX", "300"), ("scaleY", "200"), ("centerX", "700"), ("centerY", "400"),
            ("orientation", "0.2"), ("isCurrentlyLocked", "0"), ("isFreeFormAspect", "1")]
    bubble = item + [("currentSelectedFont", "0"), ("alignmentMode", "1"), ("text", "Well, hello there!"),
                     ("textColorRed", "10"), ("textColorGreen", "20"), ("textColorBlue", "30"),
                     ("textColorAlpha", "255")]
    def paper(style, x1, y1, x2, y2, width="0.25", depth="0.5"):
        return nested_record([("mPt1.x", x1), ("mPt1.y", y1), ("mPt2.x", x2), ("mPt2.y", y2),
                              ("mCreaseType", style), ("mDepth", depth), ("mWidth", width), ("mWayup", "1"),
                              ("mFrequency", "50"), ("mSeed", "5"), ("mUneven", "0.25"), ("mBumps", "0.65")])
    papers = {"paper-fold": outer(0x40, paper("1", "6", "8", "40", "26")),
              "paper-crease": outer(0x40, paper("0", "40", "2", "8", "30", depth="-0.5")),
              "paper-step": b"\x48" + paper("2", "3", "20", "44", "12", width="6").encode(),
              "paper-groove": outer(0x40, paper("9", "10", "3", "12", "29", width="4")),
              "paper-flap": outer(0x40, paper("3", "10", "10", "30", "30")),
              "paper-flap-far": outer(0x40, paper("3", "-2e7", "-10", "2e7", "-10"))}
    return {**papers, "stroke": outer(0, stroke), "stroke-nested": b"\x08" + stroke.encode(),
            "curve": outer(1, nested_record(curve_pairs)), "shading": outer(2, shading),
            "placement": outer(3, placement), "placement-reference": outer(0x13, placement),
            "ellipses": b"\4" + plist(ellipses), "fun-item": b"\5" + plist(item), "bubble": b"\6" + plist(bubble),
            "stroke-and-shading": b"\7" + plist([("k", xml_escape(shading))])}


def targets():
    pairs = [("imageFadeOut", "0.0101884492"), ("grungeFileName", "Overlay_06")]
    return {
        "PropertySetReaders": {"text": b"\0" + plist(pairs), "stream": b"\1" + set_stream(pairs),
                               "compressed": b"\2" + zlib.compress(set_stream(pairs))},
        "ExifParser": {"app1": b"\0" + exif_app1()[6:], "file": b"\1" + jpeg_with_exif()[2:]},
        "JraReader": {"jra": b"JRA" + struct.pack("<iii", 2, 2, 4) + bytes(range(16))},
        "ImageDecoders": {"png": png(3, 2), "rgb": png(2, 2, False), "jpeg": jpeg_with_exif()},
        "ProjectFileReader": {"ver3": project_ver3(), "ver2": b"VER2" + set_stream(pairs),
                              "xml": b"\0\0\0\0" + plist(pairs) + b"\0"},
        "HostExchangeReader": {"rgb8": host_exchange(3, 2, 3, 3, True), "grey16": host_exchange(2, 3, 10, 1, False),
                               "rgba-action": host_exchange(2, 2, 3, 4, True, plist(pairs))},
        # The first byte: bit 0 clear supplies the "Exif\0\0" header, bit 1 set goes through the JPEG save.
        "ExifRewrite": {"le-short": b"\0" + exif_tiff(), "be-long-thumb": b"\2" + exif_tiff(False, 4, True),
                        "byte-own-header": b"\3" + b"Exif\0\0" + exif_tiff(True, 1),
                        "normal-already": b"\2" + exif_app1()[6:].replace(b"\x12\x01\x03\x00\x01\x00\x00\x00\x06",
                                                                        b"\x12\x01\x03\x00\x01\x00\x00\x00\x01")},
        "SettingsFile": {"plain": settings_file([("lastVersionNumber", "3"), ("ImagePath", "/tmp/a photo.jpg"),
                                                  ("showToolTips", "1"), ("layerSplitterBarSize", "-0.25")]),
                         "xml-value": settings_file([("freshProject", "0")],
                                                    ("windowSavedState", "<plist><dict><key>a</key><string>b</string>"
                                                                         "</dict></plist>")),
                         "escaped": settings_file([("presetFavString", "Grunge 01&amp;&lt;&gt;&quot;"),
                                                   ("caf\u00e9", "\u00fcnicode")])},
        # The first byte: bit 0 set reads the bytes as one stroke's nested set, clear as a layer's
        # set of nested strokes "stroke0" ...
        "HandTintStrokes": {
            "one": b"\1" + hand_tint_stroke([(10, 20), (30, 40), (50, 60)], [(1, 2, 3, 255), (250, 251, 252, 128)],
                                            [10, 12.5, 30]).encode(),
            "nested": b"\0" + plist([("stroke0", xml_escape(hand_tint_stroke([(1, 1), (2, 2)], [], [5, 6]))),
                                     ("stroke1", xml_escape(hand_tint_stroke([(3, 4)], [(9, 9, 9, 9)], [])))]),
        },
        "SavedRecordReaders": saved_records(),
        "TiffPhotoDecode": {"rgb": tiff(3, 2), "rgba": tiff(2, 2, 4), "grey16be": tiff(2, 3, 1, 16, False),
                            "grey": tiff(4, 1, 1)},
    }


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for target, seeds in targets().items():
        folder = os.path.join(sys.argv[1], target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
