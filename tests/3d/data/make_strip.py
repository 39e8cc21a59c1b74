#!/usr/bin/env python3
"""Writes strip.gltf (buffer embedded as base64) and strip.glb: a strip of
three rows of two vertices (y = 0, 1, 2; x = -0.5, 0.5) on two bones, "root"
at the origin and its child "tip" at y = 1. Row 0 follows root, rows 1 and 2
follow tip. Animations:
  bend: tip turns from 0 to 90 degrees about z over 1 s (linear)
  lift: root steps to y = 1 at 1 s (step); tip scales x from 1 to 3 (linear)
  sway: tip moves from x = 0 to x = 1 over 1 s (cubic, zero tangents)
Run from this folder: python3 make_strip.py"""
import base64
import json
import math
import struct

from glb import write_glb

positions = [(-0.5, 0, 0), (0.5, 0, 0), (-0.5, 1, 0), (0.5, 1, 0), (-0.5, 2, 0), (0.5, 2, 0)]
normals = [(0, 0, 1)] * 6
joints = [(0, 0, 0, 0)] * 2 + [(1, 0, 0, 0)] * 4
weights = [(1, 0, 0, 0)] * 6
indices = [0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4]  # counter-clockwise from +z
inverse_bind = [
    [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
    [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1],  # column-major: y - 1
]
s = math.sqrt(0.5)

blob = bytearray()
views = []
accessors = []


def add(data, component, kind, count, target=None, minmax=None):
    while len(blob) % 4:
        blob.append(0)
    view = {"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)}
    if target:
        view["target"] = target
    blob.extend(data)
    views.append(view)
    accessor = {"bufferView": len(views) - 1, "componentType": component, "count": count, "type": kind}
    if minmax:
        accessor["min"], accessor["max"] = minmax
    accessors.append(accessor)
    return len(accessors) - 1


def floats(values):
    return struct.pack("<%df" % len(values), *values)


flat = lambda rows: [v for row in rows for v in row]
POS = add(floats(flat(positions)), 5126, "VEC3", 6, 34962, ([-0.5, 0, 0], [0.5, 2, 0]))
NRM = add(floats(flat(normals)), 5126, "VEC3", 6, 34962)
JNT = add(bytes(flat(joints)), 5121, "VEC4", 6, 34962)
WGT = add(floats(flat(weights)), 5126, "VEC4", 6, 34962)
IDX = add(struct.pack("<%dH" % len(indices), *indices), 5123, "SCALAR", len(indices), 34963)
IBM = add(floats(flat(inverse_bind)), 5126, "MAT4", 2)
T01 = add(floats([0, 1]), 5126, "SCALAR", 2, None, ([0], [1]))
BEND = add(floats([0, 0, 0, 1, 0, 0, s, s]), 5126, "VEC4", 2)
LIFT = add(floats([0, 0, 0, 0, 1, 0]), 5126, "VEC3", 2)
GROW = add(floats([1, 1, 1, 3, 1, 1]), 5126, "VEC3", 2)
SWAY = add(floats([0, 0, 0, 0, 1, 0, 0, 0, 0,   0, 0, 0, 1, 1, 0, 0, 0, 0]), 5126, "VEC3", 6)


def document(buffer):
    return {
        "asset": {"version": "2.0", "generator": "make_strip.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, 2]}],
        "nodes": [
            {"name": "root", "children": [1]},
            {"name": "tip", "translation": [0, 1, 0]},
            {"name": "strip", "mesh": 0, "skin": 0},
        ],
        "meshes": [{"name": "strip", "primitives": [{
            "attributes": {"POSITION": POS, "NORMAL": NRM, "JOINTS_0": JNT, "WEIGHTS_0": WGT},
            "indices": IDX, "material": 0}]}],
        "materials": [{"name": "plain", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}}],
        "skins": [{"joints": [0, 1], "inverseBindMatrices": IBM, "skeleton": 0}],
        "animations": [
            {"name": "bend", "samplers": [{"input": T01, "output": BEND, "interpolation": "LINEAR"}],
             "channels": [{"sampler": 0, "target": {"node": 1, "path": "rotation"}}]},
            {"name": "lift", "samplers": [{"input": T01, "output": LIFT, "interpolation": "STEP"},
                                          {"input": T01, "output": GROW, "interpolation": "LINEAR"}],
             "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}},
                          {"sampler": 1, "target": {"node": 1, "path": "scale"}}]},
            {"name": "sway", "samplers": [{"input": T01, "output": SWAY, "interpolation": "CUBICSPLINE"}],
             "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}]},
        ],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [buffer],
    }


while len(blob) % 4:
    blob.append(0)
text = json.dumps(document({"byteLength": len(blob),
                            "uri": "data:application/octet-stream;base64," + base64.b64encode(blob).decode()}),
                  indent=1)
with open("strip.gltf", "w") as out:
    out.write(text + "\n")

write_glb("strip.glb", document({"byteLength": len(blob)}), blob)
