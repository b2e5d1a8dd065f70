#!/usr/bin/env python3
"""Writes samples/data1.dat, a made-up save file to try veldanox-edit on without the game, and
samples/data2.dat with samples/data2-before.dat, a save and an earlier copy of it to try the
narrowing by an earlier save on.

The bytes are deterministic (fixed seeds, our own generator), so the files in the repository are
exactly what this script writes. Usage: make_sample.py [FOLDER | FOLDER/data1.dat] [--check]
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


# The narrowing walkthrough: ten fresh units at 300/300 in data2.dat; in the earlier copy,
# data2-before.dat, one of them (リコ) had 50 HP less.
SQUAD = ["カイ", "ユナ", "ロウ", "セナ", "ジン", "ハル", "リコ", "トウマ", "ミオ", "レン"]
SQUAD_HP = 300
CHANGED, CHANGED_HP = "リコ", 250
SQUAD_SIZE = 64 * 1024


def narrowed(now, before, hp, max_hp, before_hp, before_max_hp):
    """The candidates whose offset holds, in the earlier save, a whole record with the earlier HP."""
    keys = before_hp & 0xFF, before_max_hp & 0xFF
    return [i for i in candidates(now, hp, max_hp)
            if i + 13 <= len(before) and before[i + 2] == keys[0] and before[i] == keys[1]]


def build_squad():
    rng = Rng(0x4E41_5252_4F57_4544)  # fixed seed
    now = bytearray(SQUAD_SIZE)
    header = b"VNOXSAVE" + struct.pack("<HHIII", 3, 2, 52 * 3600 + 40 * 60 + 11, SQUAD_SIZE, 0)
    now[0:len(header)] = header
    now[0x400:0x6400] = rng.bytes(0x6000, 48)
    now[0x8000:0xE000] = rng.bytes(0x6000)
    offsets = {}
    base = 0x7000
    for n, name in enumerate(SQUAD):
        stats = (10 + rng.below(30), 20 + rng.below(60), 15 + rng.below(50), 5 + rng.below(30), 3 + rng.below(5))
        entry = unit_entry(rng, name, SQUAD_HP, SQUAD_HP, *stats, unit_id=0x200 + n)
        now[base + 48 * n:base + 48 * (n + 1)] = entry
        offsets[name] = base + 48 * n + 28
    # Filler that happens to look like a 300/300 record is changed so it doesn't.
    for i in candidates(now, SQUAD_HP, SQUAD_HP):
        if i not in offsets.values():
            now[i] ^= 0x01
    now[SQUAD_SIZE - 4:] = b"END\0"
    # The copy taken before: less play time, and リコ's HP 50 lower.
    before = bytearray(now)
    struct.pack_into("<I", before, 12, 51 * 3600 + 2 * 60 + 37)
    struct.pack_into("<H", before, offsets[CHANGED] + 2, CHANGED_HP)
    for image in (now, before):
        struct.pack_into("<I", image, SQUAD_SIZE - 8, sum(image[:SQUAD_SIZE - 8]) & 0xFFFFFFFF)
    return now, before, offsets


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    folder = Path(args[0]) if args else Path(__file__).resolve().parent.parent / "samples"
    if folder.suffix == ".dat":
        folder = folder.parent
    image, offsets = build()
    scrub(image, offsets)
    found = candidates(image, WALK_HP, WALK_MAX_HP)
    expected = [offsets["旗艦ヴァルガ"], offsets["アルト"]]
    if found != expected:
        sys.exit("make_sample: candidates %s, expected %s" % (found, expected))
    now, before, squad = build_squad()
    all_ten = candidates(now, SQUAD_HP, SQUAD_HP)
    if all_ten != sorted(squad.values(), reverse=True):
        sys.exit("make_sample: data2.dat candidates %s, expected the ten units" % all_ten)
    one = narrowed(now, before, SQUAD_HP, SQUAD_HP, CHANGED_HP, SQUAD_HP)
    if one != [squad[CHANGED]]:
        sys.exit("make_sample: narrowed candidates %s, expected %s" % (one, [squad[CHANGED]]))
    files = {"data1.dat": image, "data2.dat": now, "data2-before.dat": before}
    if "--check" in argv:
        for name, data in files.items():
            if (folder / name).read_bytes() != bytes(data):
                sys.exit("make_sample: %s differs from what this script writes" % (folder / name))
        return
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)
    for name, off in sorted(offsets.items(), key=lambda kv: kv[1]):
        rec = image[off:off + 13]
        max_hp, hp = struct.unpack_from("<HH", rec)
        print("%-8s offset %7d (0x%05X): HP %3d/%3d  %s" % (name, off, off, hp, max_hp, rec.hex(" ")))
    print("candidates for HP %d/%d, in the order shown: %s" % (WALK_HP, WALK_MAX_HP, found))
    print("data2.dat:")
    for name, off in sorted(squad.items(), key=lambda kv: kv[1]):
        rec = now[off:off + 13]
        was = struct.unpack_from("<H", before, off + 2)[0]
        print("%-8s offset %6d (0x%04X): HP %3d/%3d (before %3d)  %s"
              % (name, off, off, SQUAD_HP, SQUAD_HP, was, rec.hex(" ")))
    print("candidates for HP %d/%d: %d; narrowed by data2-before.dat with HP %d/%d: %s"
          % (SQUAD_HP, SQUAD_HP, len(all_ten), CHANGED_HP, SQUAD_HP, one))


if __name__ == "__main__":
    main(sys.argv)
