"""Writes a binary glTF file: the document as its JSON chunk, then the
binary chunk, each padded to four bytes as the format asks."""
import json
import struct


def write_glb(path, document, blob):
    blob = bytes(blob) + b"\0" * (-len(blob) % 4)
    chunk = json.dumps(document).encode()
    chunk += b" " * (-len(chunk) % 4)
    glb = struct.pack("<4sII", b"glTF", 2, 12 + 8 + len(chunk) + 8 + len(blob))
    glb += struct.pack("<I4s", len(chunk), b"JSON") + chunk + struct.pack("<I4s", len(blob), b"BIN\0") + blob
    with open(path, "wb") as out:
        out.write(glb)
