#!/usr/bin/env python3
"""Writes samples/data1.dat, a made-up save file to try veldanox-edit on without the game.

The bytes are deterministic (fixed seed, our own generator), so the file in the repository is
exactly what this script writes. Usage: make_sample.py [OUTPUT] [--check]
"""

import struct
import sys
from pathlib import Path

SIZE = 320 * 1024

# The search the README walks through: current HP 120, maximum HP 150.
WALK_HP, WALK_MAX_HP = 120, 150


class Rng:
    """xorshift64*: small, and the same on every Python version."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        x = self.state
        x ^= (x >> 12)
        x ^= (x << 25) & 0xFFFFFFFFFFFFFFFF
        x ^= (x >> 27)
        self.state = x
        return (x * 0x2545F4914F6CDD1D) >> 32 & 0xFFFFFFFF

    def below(self, n):
        return self.next() % n

    def bytes(self, n, limit=256):
        return bytes(self.below(limit) for _ in range(n))


def stat_record(max_hp, hp, beam, impact, explode, scd, move, reserved=0):
    """13 bytes: MaxHp, Hp (u16 LE), then Beam, Impact, Explode, Scd, Move with a reserved byte between."""
    r = reserved
    return struct.pack("<HHBBBBBBBBB", max_hp, hp, beam, r, impact, r, explode, r, scd, r, move)


# (name, MaxHp, Hp, Beam, Impact, Explode, Scd, Move). The player's units.
PLAYER_UNITS = [
    ("アルト", 150, 120, 12, 30, 25, 18, 5),   # the unit of the walkthrough
    ("ミラ", 95, 95, 20, 14, 10, 22, 6),
    ("ゲイル", 210, 187, 8, 44, 38, 12, 4),
    ("ノア", 80, 41, 35, 9, 12, 30, 7),
    ("バルド", 260, 260, 5, 61, 52, 8, 3),
    ("シオン", 132, 99, 18, 26, 21, 15, 5),
]
# Enemy units kept near the end of the file. The flagship's HP lies above 255 and its low bytes
# equal those of アルト (376 = 120 + 256, 406 = 150 + 256), so the walkthrough has to skip it.
ENEMY_UNITS = [
    ("偵察機", 60, 60, 10, 12, 8, 10, 8),
    ("旗艦ヴァルガ", 406, 376, 40, 88, 90, 45, 2),
    ("砲台", 180, 180, 0, 70, 64, 0, 0),
]


def unit_entry(rng, name, max_hp, hp, beam, impact, explode, scd, move, unit_id):
    """48-byte table entry: id, flags, Shift-JIS name in 20 bytes, level, stats record, padding."""
    encoded = name.encode("shift_jis")[:20].ljust(20, b"\0")
    level = 1 + rng.below(40)
    record = stat_record(max_hp, hp, beam, impact, explode, scd, move)
    entry = struct.pack("<HH", unit_id, 0x0001) + encoded + struct.pack("<HH", level, rng.below(10000))
    entry += record
    return entry.ljust(48, b"\0")


def build():
    rng = Rng(0x5645_4C44_414E_4F58)  # fixed seed
    image = bytearray(SIZE)

    # Header: magic, version, slot, play time, checksum place-holder.
    header = b"VNOXSAVE" + struct.pack("<HHIII", 3, 1, 37 * 3600 + 12 * 60 + 5, SIZE, 0)
    image[0:len(header)] = header

    # Map layers: tile numbers 0 to 47.
    image[0x400:0x400 + 0x18000] = rng.bytes(0x18000, 48)
    # Event flags: mostly zero bits.
    for i in range(0x18800, 0x1A800):
        image[i] = (1 << rng.below(8)) if rng.below(6) == 0 else 0
    # Inventory: (item id u16, count u8, 0) pairs.
    for i in range(0x1B000, 0x1C000, 4):
        image[i:i + 4] = struct.pack("<HBB", rng.below(300), 1 + rng.below(99), 0)
    # Compressed-looking blob (script state): every byte value.
    image[0x20000:0x38000] = rng.bytes(0x18000)
    # Text log: Shift-JIS lines.
    log = ("第%d話 %s 出撃。" % (n, u[0]) for n, u in enumerate(PLAYER_UNITS * 30, start=1))
    blob = "\n".join(log).encode("shift_jis")[:0x4000]
    image[0x3A000:0x3A000 + len(blob)] = blob

    offsets = {}
    base = 0x1D000
    for n, unit in enumerate(PLAYER_UNITS):
        entry = unit_entry(rng, *unit, unit_id=n + 1)
        image[base + 48 * n:base + 48 * (n + 1)] = entry
        offsets[unit[0]] = base + 48 * n + 28
    base = SIZE - 0x800
    for n, unit in enumerate(ENEMY_UNITS):
        entry = unit_entry(rng, *unit, unit_id=0x100 + n)
        image[base + 48 * n:base + 48 * (n + 1)] = entry
        offsets[unit[0]] = base + 48 * n + 28
    # Footer: the checksum the game might keep (we only store it).
    struct.pack_into("<I", image, SIZE - 8, sum(image) & 0xFFFFFFFF)
    image[SIZE - 4:] = b"END\0"
    return image, offsets


def candidates(image, hp, max_hp):
    """Offsets the tool offers for these entries, in the order it offers them (from the end)."""
    hp_key, max_key = hp & 0xFF, max_hp & 0xFF
    return [i for i in range(len(image) - 3, 0, -1) if image[i + 2] == hp_key and image[i] == max_key]


def scrub(image, offsets):
    """Filler that happens to look like the walkthrough's candidate is changed so it doesn't."""
    keep = {offsets["アルト"], offsets["旗艦ヴァルガ"]}
    for i in candidates(image, WALK_HP, WALK_MAX_HP):
        if i not in keep:
            image[i] ^= 0x01


def main(argv):
    out = Path(argv[1]) if len(argv) > 1 and not argv[1].startswith("--") else \
        Path(__file__).resolve().parent.parent / "samples" / "data1.dat"
    image, offsets = build()
    scrub(image, offsets)
    found = candidates(image, WALK_HP, WALK_MAX_HP)
    expected = [offsets["旗艦ヴァルガ"], offsets["アルト"]]
    if found != expected:
        sys.exit("make_sample: candidates %s, expected %s" % (found, expected))
    if "--check" in argv:
        if out.read_bytes() != bytes(image):
            sys.exit("make_sample: %s differs from what this script writes" % out)
        return
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(image)
    for name, off in sorted(offsets.items(), key=lambda kv: kv[1]):
        rec = image[off:off + 13]
        max_hp, hp = struct.unpack_from("<HH", rec)
        print("%-8s offset %7d (0x%05X): HP %3d/%3d  %s" % (name, off, off, hp, max_hp, rec.hex(" ")))
    print("candidates for HP %d/%d, in the order shown: %s" % (WALK_HP, WALK_MAX_HP, found))


if __name__ == "__main__":
    main(sys.argv)
