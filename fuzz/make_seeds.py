#!/usr/bin/env python3
"""Writes the committed seed corpus of the export fuzz target.

Each seed is a program in the input encoding of call_program.cpp; run this
script again after changing the encoding.
"""
import pathlib
import struct

NO_FAULT, OPEN_FAULT, WRITE_FAULT, CLOSE_FAULT = 0, 2, 3, 4
BEGIN_EXPORT, BEGIN_LAYER, EXPORT_PATCH, END_LAYER, END_EXPORT, DESCRIBE, WHOLE_LAYER = range(7)
NEXT_LAYER = 0  # a layer byte below 128: the export's next layer number
ZERO, NAN, INFINITY = 0, 2, 6  # indices of special coordinates


def small(value):
    """The coordinate byte of a multiple of 0.25 from -32 to 7.75."""
    return int(value * 4) + 128


def header(fault=NO_FAULT, at=1):
    return bytes([fault, at - 1])


def begin_export(openable=True):
    return bytes([BEGIN_EXPORT, 0 if openable else 7])


def explicit_patch(vertices, triangles):
    """Up to 12 vertices given coordinate bytes; up to 16 triangles."""
    out = bytes([0, len(triangles)])  # triangle count 0..8
    out += bytes([0, len(vertices) - 1])
    for vertex in vertices:
        out += bytes(vertex)
    out += bytes([0]) + bytes(i for t in triangles for i in t)
    return out


def capacity_patch(count_index, z):
    """6665, 6666, 6667, 6700, 13332, 13333, 13334 or 20000 triangles with
    distinct corners on the plane at height z."""
    return bytes([13, count_index, 2, z, 1])


def whole_layer(patches, layer=NEXT_LAYER):
    return bytes([WHOLE_LAYER, layer, len(patches)]) + b"".join(patches)


SQUARE = explicit_patch(
    [(ZERO, ZERO, ZERO), (small(1), ZERO, ZERO), (small(1), small(1), ZERO), (ZERO, small(1), ZERO)],
    [(0, 1, 2), (0, 2, 3)])
NON_FINITE = explicit_patch(
    [(ZERO, ZERO, ZERO), (NAN, ZERO, ZERO), (small(1), INFINITY, ZERO), (ZERO, small(1), ZERO)],
    [(0, 1, 3), (0, 2, 3), (0, 3, 0)])
SIGNED_ZEROS = explicit_patch(
    [(ZERO, ZERO, ZERO), (1, 1, 1), (small(2), ZERO, ZERO), (ZERO, 160, 0x12, 0x34, 0x56, 0x78, ZERO)],
    [(0, 2, 3), (1, 2, 3)])
ON_PLANE = [(ZERO, ZERO, ZERO), (small(1), ZERO, ZERO)]  # the first corners of capacity_patch(_, 0)
NEW_1 = (small(0.25), small(0.25), small(5))
NEW_2 = (small(0.5), small(0.25), small(5))

SEEDS = {
    "square": header() + begin_export() + whole_layer([SQUARE]) + bytes([END_EXPORT]),
    "two-layers": header() + begin_export() + whole_layer([SQUARE]) + whole_layer([SIGNED_ZEROS, SQUARE])
    + bytes([END_EXPORT]),
    "non-finite": header() + begin_export() + whole_layer([NON_FINITE]) + bytes([END_EXPORT]),
    "layer-full": header() + begin_export() + whole_layer([capacity_patch(1, 0)]) + bytes([END_EXPORT]),
    "layer-over-full": header() + begin_export() + whole_layer([capacity_patch(2, 0)]) + bytes([END_EXPORT]),
    # 19998 positions in layer 0, then one or two new ones in layer 1.
    "positions-full": header() + begin_export() + whole_layer([capacity_patch(1, 0)])
    + whole_layer([explicit_patch(ON_PLANE + [NEW_1], [(0, 1, 2)])]) + bytes([END_EXPORT]),
    "positions-over-full": header() + begin_export() + whole_layer([capacity_patch(1, 0)])
    + whole_layer([explicit_patch(ON_PLANE + [NEW_1, NEW_2], [(0, 1, 2), (1, 3, 2)])]) + bytes([END_EXPORT]),
    "negative-counts": header() + begin_export() + whole_layer([bytes([14, 4, 0, 0, 0])]) + bytes([END_EXPORT]),
    "out-of-range-layers": header() + begin_export() + whole_layer([SQUARE], layer=200)
    + bytes([BEGIN_LAYER, 240]) + struct.pack("<i", -7) + bytes([0]) + bytes([END_LAYER] * 3)
    + bytes([END_EXPORT]),
    "out-of-order": header() + bytes([END_LAYER, EXPORT_PATCH]) + SQUARE + bytes([END_EXPORT])
    + begin_export() + bytes([EXPORT_PATCH]) + SQUARE + bytes([END_LAYER] * 4) + begin_export()
    + bytes([BEGIN_LAYER, 131, 0, EXPORT_PATCH]) + SQUARE + bytes([BEGIN_LAYER, 130, 0, END_LAYER])
    + bytes([END_EXPORT, END_EXPORT, DESCRIBE]),
    "several-exports": header() + begin_export() + whole_layer([SQUARE]) + whole_layer([SQUARE])
    + bytes([END_EXPORT]) + begin_export(openable=False) + begin_export() + bytes([END_EXPORT]),
    "write-fault": header(WRITE_FAULT, 1) + begin_export() + whole_layer([capacity_patch(1, 0)])
    + whole_layer([SQUARE]) + bytes([END_EXPORT]) + begin_export() + whole_layer([SQUARE]) + bytes([END_EXPORT]),
    "close-fault": header(CLOSE_FAULT, 1) + begin_export() + whole_layer([SQUARE]) + bytes([END_EXPORT])
    + begin_export() + bytes([END_EXPORT]),
    "open-fault": header(OPEN_FAULT, 1) + begin_export() + whole_layer([SQUARE]) + bytes([END_EXPORT])
    + begin_export() + whole_layer([SQUARE]) + bytes([END_EXPORT]),
}

if __name__ == "__main__":
    folder = pathlib.Path(__file__).parent / "corpus"
    folder.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)
