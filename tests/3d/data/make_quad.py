#!/usr/bin/env python3
"""Writes quad.gltf (its picture a data: URI in the document, its buffer
base64) and quad.glb (the picture in a buffer view of the binary chunk): a
2 x 2 quad facing +z, from (-1, -1) to (1, 1), whose corners take the
picture's corners as texture coordinates the way the format counts them,
(0, 0) at the picture's top left. The picture is 4 x 4 pixels of four
colours, one per 2 x 2 quarter: red top left, green top right, white bottom
left, yellow bottom right.
Run from this folder: python3 make_quad.py"""
import base64
import json
import struct
import zlib

from glb import write_glb

RED, GREEN, WHITE, YELLOW = (255, 0, 0), (0, 255, 0), (255, 255, 255), (255, 255, 0)


def colour(x, y):
    if y < 2:
        return RED if x < 2 else GREEN
    return WHITE if x < 2 else YELLOW


def png(width, height):
    rows = b"".join(b"\0" + b"".join(bytes(colour(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


picture = png(4, 4)
# Top left, top right, bottom right, bottom left.
positions = [(-1, 1, 0), (1, 1, 0), (1, -1, 0), (-1, -1, 0)]
uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]
indices = [3, 2, 1, 3, 1, 0]  # counter-clockwise from +z

blob = bytearray()
views = []


def add(data):
    while len(blob) % 4:
        blob.append(0)
    views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)})
    blob.extend(data)
    return len(views) - 1


flat = lambda rows: [v for row in rows for v in row]
POS = add(struct.pack("<12f", *flat(positions)))
UV = add(struct.pack("<8f", *flat(uvs)))
IDX = add(struct.pack("<6H", *indices))
accessors = [
    {"bufferView": POS, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-1, -1, 0], "max": [1, 1, 0]},
    {"bufferView": UV, "componentType": 5126, "count": 4, "type": "VEC2"},
    {"bufferView": IDX, "componentType": 5123, "count": 6, "type": "SCALAR"},
]


def document(buffer, image):
    return {
        "asset": {"version": "2.0", "generator": "make_quad.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "quad", "mesh": 0}],
        "meshes": [{"name": "quad", "primitives": [{
            "attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2, "material": 0}]}],
        "materials": [{"name": "picture", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728}],
        "images": [image],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [buffer],
    }


text_blob = bytes(blob)
text = document({"byteLength": len(text_blob),
                 "uri": "data:application/octet-stream;base64," + base64.b64encode(text_blob).decode()},
                {"uri": "data:image/png;base64," + base64.b64encode(picture).decode()})
with open("quad.gltf", "w") as out:
    out.write(json.dumps(text, indent=1) + "\n")

IMG = add(picture)
while len(blob) % 4:
    blob.append(0)
write_glb("quad.glb", document({"byteLength": len(blob)}, {"bufferView": IMG, "mimeType": "image/png"}), blob)
