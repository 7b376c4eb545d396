#!/usr/bin/env python3
"""Checks bulk-data decks against a library source the way the program validates cards.

    checkdeck.py LIBRARY.json DECK...

Prints every card with a problem as "file:line NAME kind K field N". A comment line
"$ expect K field N" before a card states the problem the card must have; the script
then reports cards whose result differs. Exit status 1 when anything is reported.
Used while writing library data and test decks; the program itself does not use it.
"""

import json
import math
import re
import struct
import sys

INT, REAL, CHAR, DOF = 1, 2, 3, 4
NOT_FOUND, INCOMPLETE, EMPTY, NOT_BLANK, NOT_RESOLVED, UNKNOWN = 1, 2, 4, 8, 16, 32
REQUIRED_EMPTY, NOT_INT, NOT_REAL, NOT_CHAR, NOT_DOF, NOT_IN_LIST, BEYOND, F_NOT_BLANK = (
    1, 2, 4, 8, 16, 32, 64, 128)


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


class Field:
    KEYS = {"name": "", "refIndex": 0, "valueType": 0, "charList": [], "limitType": 0,
            "limitValue": math.nan, "limitValue2": math.nan, "isIgnored": False,
            "isRequired": False, "isRepeated": False, "hasAlternate": False,
            "altValueType": 0, "altCharList": []}

    def __init__(self, obj):
        self.raw = obj
        self.index = obj.get("index", 0)
        for k, d in self.KEYS.items():
            setattr(self, k, obj.get(k, d))
        self.nested = obj.get("repeatLevel", 0) > 1
        self.key = 0
        for flag, kind in (("isPrimaryKey", 1), ("isSecondaryKey", 2), ("isForeignKey", 4)):
            if obj.get(flag) is True:
                self.key = kind
        self.blank = False

    def inherit(self, base):
        """This field as read, overlaid on a copy of base."""
        out = Field(base.raw)
        out.__dict__.update({k: v for k, v in base.__dict__.items()})
        out.index = self.index
        for k in ("name", "charList", "altCharList"):
            if getattr(self, k):
                setattr(out, k, getattr(self, k))
        for k in ("refIndex", "valueType", "limitType", "altValueType", "key"):
            if getattr(self, k):
                setattr(out, k, getattr(self, k))
        for k in ("limitValue", "limitValue2"):
            if not math.isnan(getattr(self, k)):
                setattr(out, k, getattr(self, k))
        for k in ("isIgnored", "isRequired", "isRepeated", "nested", "hasAlternate"):
            setattr(out, k, getattr(out, k) != getattr(self, k))
        return out


class Card:
    def __init__(self, obj):
        self.name = obj["name"]
        self.fields = {}
        self.alt = {}
        self.pk = self.sk = 0
        self.multi = False
        for fo in obj.get("fields", []):
            f = Field(fo)
            if f.refIndex > 0:
                base = self.fields.get(f.refIndex)
                if base:
                    f = f.inherit(base)
                else:
                    print("%s field %d: refIndex %d names no earlier field"
                          % (self.name, f.index, f.refIndex), file=sys.stderr)
            if not self.multi and f.key in (1, 2):
                if self.pk or self.sk:
                    self.multi = True
                else:
                    if f.key == 1:
                        self.pk = f.index
                    else:
                        self.sk = f.index
                    self.multi = f.isRepeated
            if f.name == "[blank]":
                f.blank = True
            self.fields[f.index] = f
        for fo in obj.get("altFields", []):
            f = Field(fo)
            if f.refIndex > 0:
                if f.refIndex in self.fields:
                    f = f.inherit(self.fields[f.refIndex])
                else:
                    print("%s alternate field %d: refIndex %d names no field"
                          % (self.name, f.index, f.refIndex), file=sys.stderr)
            self.alt[f.index] = f


def split(text):
    lines = text.split("\n")
    if lines and not lines[-1].split("$", 1)[0].strip():
        lines = lines[:-1]
    lines = [l.split("$", 1)[0] for l in lines]
    slices = [""]
    if not lines:
        return slices
    free = "," in lines[0][:9]
    k = 0
    while k < len(lines):
        line = lines[k]
        if free:
            parts = line.split(",")
            if "*" in parts[0]:
                nxt = lines[k + 1].split(",") if k + 1 < len(lines) else []
                row = [parts[0]] + (parts[1:5] + [""] * 4)[:4]
                if k + 1 < len(lines):
                    rest = nxt[1:]
                    row += (rest[:4] + [""] * 4)[:4] + [",".join(rest[4:])]
                    k += 1
                else:
                    row += [""] * 5
            else:
                row = [parts[0]] + (parts[1:9] + [""] * 8)[:8] + [",".join(parts[9:])]
        else:
            cols = columns(line)
            if "*" in cut(cols, 0, 8):
                row = [cut(cols, 0, 8)] + [cut(cols, 8 + 16 * n, 24 + 16 * n) for n in range(4)]
                if k + 1 < len(lines):
                    c2 = columns(lines[k + 1])
                    row += [cut(c2, 8 + 16 * n, 24 + 16 * n) for n in range(4)] + [cut(c2, 72, None)]
                    k += 1
            else:
                row = [cut(cols, 0, 8)] + [cut(cols, 8 * n, 8 * n + 8) for n in range(1, 9)] + \
                      [cut(cols, 72, None)]
        slices += row
        k += 1
    return slices


def columns(line):
    out = []
    col = 0
    for ch in line:
        out.append((col, ch))
        col = (col // 8 + 1) * 8 if ch == "\t" else col + 1
    return out


def cut(cols, a, b):
    return "".join(ch for col, ch in cols if col >= a and (b is None or col < b))


def convert(vt, t, f):
    """Returns (ok, type, value)."""
    if vt == INT:
        if "." not in t and re.fullmatch(r"[+-]?\d+", t) and -2**31 <= int(t) < 2**31:
            return True, INT, int(t)
        return False, 0, NOT_INT
    if vt == REAL:
        s = t
        if "." not in s:
            return False, 0, NOT_REAL
        if "e" not in s.lower():
            dot = s.index(".")
            for sign in "+-":
                p = s.find(sign, dot)
                if p > 0:
                    s = s[:p] + "e" + s[p:]
                    break
        try:
            v = float(s)
            if not re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?", s):
                raise ValueError
        except ValueError:
            return False, 0, NOT_REAL
        if len(f) <= 8 and abs(v) > 3.4028234e38:
            return False, 0, NOT_REAL
        return True, REAL, v
    if vt == CHAR:
        if t and t[0].isalpha() and len(t) <= 8:
            return True, CHAR, t
        return False, 0, NOT_CHAR
    if vt == DOF:
        digits = "".join(ch for ch in t if not ch.isspace())
        if digits and all(ch in "123456" for ch in digits):
            return True, DOF, int(digits)
        return False, 0, NOT_DOF
    return True, 0, None


def within(d, kind, v, alternate):
    lt = d.limitType
    if alternate or lt == 0 or kind not in (INT, REAL):
        return True
    l1, l2 = d.limitValue, d.limitValue2
    if kind == INT:
        l1 = int(l1) if not math.isnan(l1) else 0
        l2 = int(l2) if not math.isnan(l2) else 0
    else:
        v = f32(v)
        l1, l2 = f32(l1), f32(l2)

    def eq():
        if kind == INT:
            return v == l1
        a, b = v + 1, l1 + 1
        return abs(a - b) * 100000 <= min(abs(a), abs(b))

    tests = {1: eq, 2: lambda: not eq(), 3: lambda: v > l1, 4: lambda: v < l1,
             5: lambda: v >= l1, 6: lambda: v <= l1, 7: lambda: l1 < v < l2,
             8: lambda: l1 <= v < l2, 9: lambda: l1 < v <= l2, 10: lambda: l1 <= v <= l2}
    return tests.get(lt, lambda: True)()


def resolve(d, text):
    """Returns (failure, blank)."""
    if d is None:
        return 0, False
    t = text.strip(" \t\r\n")
    if not t:
        return (REQUIRED_EMPTY if d.isRequired else 0), True
    if d.blank:
        return F_NOT_BLANK, False
    ok, kind, v = convert(d.valueType, t, text)
    alternate = False
    if not ok:
        if d.hasAlternate:
            ok2, kind2, v2 = convert(d.altValueType, t, text)
            # The Int alternate of an IntDof field (0 for a scalar point) keeps the field's limit.
            if ok2 and d.valueType == DOF and kind2 == INT and not within(d, INT, v2, False):
                ok2 = False
            if ok2:
                ok, kind, v, alternate = True, kind2, v2, True
        if not ok:
            return v, False
    if kind in (INT, REAL):
        if not within(d, kind, v, alternate):
            return BEYOND, False
    elif kind == CHAR:
        lst = d.altCharList if alternate else d.charList
        if lst and t.upper() not in lst:
            return NOT_IN_LIST, False
    return 0, False


def definition_for(layout, index, forward):
    d = layout.get(index)
    if d and not d.isIgnored:
        return d
    if forward:
        for k in sorted(layout):
            if k > index and not layout[k].isIgnored:
                return layout[k]
    return None


def run_pass(layout, slices):
    """Returns (failed field or 0, problem kind)."""
    d, group, p, resync, pending = 2, [], 0, False, None
    keys = sorted(layout)
    n = 2
    while n < len(slices):
        if n % 10 in (0, 1):
            if not group and not resync:
                d += 1
            n += 1
            continue
        t = slices[n]
        empty = not t.strip(" \t\r\n")
        handled = False
        if group:
            m = group[p]
            fail = None
            if m.nested:
                fail, _ = resolve(m, t)
                if not fail:
                    n += 1
                    continue
                p = (p + 1) % len(group)
                m = group[p]
            fail, blank = resolve(m, t)
            p = (p + 1) % len(group)
            if fail:
                if fail == REQUIRED_EMPTY and len(group) == 1:
                    n += 1
                    continue
                group, resync, pending = [], True, fail
            else:
                handled = True
        if not handled:
            de = definition_for(layout, d, resync)
            if de is None:
                if empty:
                    d += 1
                    n += 1
                    continue
                return n, problem_of(pending) if pending else NOT_BLANK
            d = de.index
            if resync and empty:
                if de.blank:
                    d += 1
                n += 1
                continue
            fail, blank = resolve(de, t)
            if resync and fail:
                for k in keys:
                    if k > d and not layout[k].isIgnored:
                        f2, _ = resolve(layout[k], t)
                        if not f2:
                            de, fail, d = layout[k], 0, k
                            break
            if fail:
                return n, problem_of(fail)
            if de.isRepeated:
                pos = keys.index(de.index)
                group = [de]
                for k in keys[pos + 1:]:
                    if not layout[k].isRepeated:
                        break
                    group.append(layout[k])
                d = group[-1].index + 1
                p = 1 if len(group) > 1 else 0
            else:
                d += 1
            pending = None
        n += 1
    return 0, 0


def problem_of(fail):
    if fail & 0x7F:
        return NOT_RESOLVED
    if fail == F_NOT_BLANK:
        return NOT_BLANK
    return UNKNOWN


def validate(cards, text):
    m = re.match(r"[A-Za-z][^ \t,*\n]{1,7}", text)
    name = m.group(0).upper() if m else ""
    cd = cards.get(name)
    if cd is None:
        return NOT_FOUND, 0
    if not cd.fields:
        return INCOMPLETE, 0
    slices = split(text)
    field, kind = run_pass(cd.fields, slices)
    if field and cd.alt:
        afield, akind = run_pass(cd.alt, slices)
        if not afield:
            return 0, 0
        if afield > field:
            return akind, afield
    return kind, field


def cards_of(path):
    """Yields (line number, expectation, card text) for every card of a deck."""
    expect = None
    current = None
    for no, line in enumerate(open(path, encoding="latin-1"), 1):
        line = line.rstrip("\n")
        e = re.match(r"\$\s*expect\s+(\d+)\s+field\s+(\d+)", line)
        if e:
            expect = (int(e.group(1)), int(e.group(2)))
            continue
        if line.startswith("$") or not line.strip():
            continue
        if line[0].isalpha():
            if current:
                yield current
            current = [no, expect, line + "\n"]
            expect = None
        elif current:
            current[2] += line + "\n"
    if current:
        yield current


def main(argv):
    lib = json.load(open(argv[1], encoding="utf-8"))
    cards = {c["name"]: Card(c) for c in lib["bulk"]}
    bad = 0
    for path in argv[2:]:
        for no, expect, text in cards_of(path):
            got = validate(cards, text)
            want = expect or (0, 0)
            if got != want:
                bad += 1
                print("%s:%d %s kind %d field %d (expected %d field %d)"
                      % (path, no, text.split()[0].split(",")[0], got[0], got[1],
                         want[0], want[1]))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
