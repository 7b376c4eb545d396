"""Helpers for writing card definitions compactly.

A card is written as card(name, family, description, fields...) where each
field comes from one of the helpers below. Fields get the next data field
number automatically (2-9, 12-19, 22-29, ...); at=N places a field at an
explicit number and nl() moves on to the first data field of the next line.
"""

import json

# Value types
INT, REAL, CHAR, DOF = 1, 2, 3, 4

# Families (the number stored in "family" and "foreignFamily")
SINGLETON, COORD, NODE, ELEMENT, MATERIAL, PROPERTY, LOAD, OTHER = range(1, 9)

# Limit types
EQ, NE, GT, LT, GE, LE, OPEN, LO_CLOSED, HI_CLOSED, CLOSED = range(1, 11)

CORDS = ["CORD1R", "CORD1C", "CORD1S", "CORD2R", "CORD2C", "CORD2S"]
GRIDS = ["GRID"]
POINTS = ["GRID", "SPOINT"]
DPOINTS = ["GRID", "SPOINT", "EPOINT"]
MATS = ["MAT1", "MAT2", "MAT3", "MAT4", "MAT5", "MAT8", "MAT9", "MAT10", "MAT11", "MATHP"]
SHELL_MATS = ["MAT1", "MAT2", "MAT8"]
SOLID_MATS = ["MAT1", "MAT4", "MAT5", "MAT9", "MAT10", "MAT11"]
TABLEDS = ["TABLED1", "TABLED2", "TABLED3", "TABLED4"]
TABLEMS = ["TABLEM1", "TABLEM2", "TABLEM3", "TABLEM4"]
STATIC_LOADS = ["FORCE", "FORCE1", "FORCE2", "MOMENT", "MOMENT1", "MOMENT2",
                "PLOAD", "PLOAD1", "PLOAD2", "PLOAD4", "GRAV", "ACCEL",
                "ACCEL1", "RFORCE", "SPCD", "SLOAD", "PLOADX1"]
DYNAMIC_LOADS = ["RLOAD1", "RLOAD2", "TLOAD1", "TLOAD2"]

NEXT_LINE = "next-line"


class Field(dict):
    pass


def field(name, vt, desc, req=False, pk=False, sk=False, fk=None, cards=None,
          lim=None, default=None, chars=None, alt=None, altchars=None,
          thru=False, rep=False, level=0, at=None, ignored=False, ref=None,
          refname=None, through=None):
    """through: the field's text runs on over the fields up to that index as one text (a label
    over fields 3 to 9); card conversions keep such a card as written."""
    f = Field()
    f["name"] = name
    if desc:
        f["description"] = desc
    if vt:
        f["valueType"] = vt
    if chars:
        f["charList"] = chars
    if lim:
        f["limitType"] = lim[0]
        f["limitValue"] = lim[1]
        if len(lim) > 2:
            f["limitValue2"] = lim[2]
    if default is not None:
        f["default"] = default
    if ignored:
        f["isIgnored"] = True
    if req:
        f["isRequired"] = True
    if rep:
        f["isRepeated"] = True
    if level:
        f["repeatLevel"] = level
    if pk:
        f["isPrimaryKey"] = True
    if sk:
        f["isSecondaryKey"] = True
    if fk or cards:
        f["isForeignKey"] = True
        if fk:
            f["foreignFamily"] = fk
        if cards:
            f["foreignCards"] = cards
    if thru:
        alt, altchars = CHAR, ["THRU"]
    if alt:
        f["hasAlternate"] = True
        f["altValueType"] = alt
        if altchars:
            f["altCharList"] = altchars
    if ref is not None:
        f["refIndex"] = ref
    if refname:
        f["refName"] = refname
    if through is not None:
        f["textThrough"] = through
    f.at = at
    return f


# Limits
POS = (GT, 0)          # > 0
NONNEG = (GE, 0)       # >= 0
COMP = (CLOSED, 0, 6)  # single component 0..6


def i(name, desc, **kw):
    return field(name, INT, desc, **kw)


def r(name, desc, **kw):
    return field(name, REAL, desc, **kw)


def c(name, desc, chars=None, **kw):
    return field(name, CHAR, desc, chars=chars, **kw)


def dof(name, desc, **kw):
    return field(name, DOF, desc, **kw)


def text(name, desc, **kw):
    """A field of no fixed type: any text is accepted."""
    return field(name, 0, desc, **kw)


def blank(**kw):
    return field("[blank]", 0, "Must stay blank.", **kw)


def nl():
    return NEXT_LINE


def ident(name, desc, **kw):
    """A required, positive, unique identification number."""
    kw.setdefault("lim", POS)
    kw.setdefault("req", True)
    return field(name, INT, desc, pk=True, **kw)


def sid(name="SID", desc="Set identification number", **kw):
    """A required, positive set ID shared by several cards."""
    kw.setdefault("lim", POS)
    kw.setdefault("req", True)
    return field(name, INT, desc, sk=True, **kw)


def eid(desc="Element identification number", **kw):
    return ident("EID", desc, **kw)


def grid(name, desc, cards=GRIDS, **kw):
    kw.setdefault("lim", POS)
    return field(name, INT, desc, fk=NODE, cards=cards, **kw)


def cid(name="CID", desc="Coordinate system identification number", **kw):
    kw.setdefault("lim", NONNEG)
    kw.setdefault("default", "0")
    return field(name, INT, desc, fk=COORD, cards=CORDS, **kw)


def pid(cards, desc="Property identification number", name="PID", **kw):
    kw.setdefault("lim", POS)
    return field(name, INT, desc, fk=PROPERTY, cards=cards, **kw)


def mid(name="MID", desc="Material identification number", cards=MATS, **kw):
    kw.setdefault("lim", POS)
    return field(name, INT, desc, fk=MATERIAL, cards=cards, **kw)


def table(name, desc, cards=TABLEDS, **kw):
    kw.setdefault("lim", NONNEG)
    return field(name, INT, desc, fk=OTHER, cards=cards, **kw)


def place(items):
    """Give every field its index and return the list of field objects."""
    out = []
    pos = 2
    for item in items:
        if item is NEXT_LINE:
            if pos % 10 != 2:
                pos = (pos - 2) // 10 * 10 + 12
            continue
        if item.at is not None:
            pos = item.at
        if pos % 10 in (0, 1):
            raise ValueError("field %s lands on continuation position %d" % (item.get("name", item.get("refIndex")), pos))
        f = {"index": pos}
        f.update(item)
        out.append(f)
        pos += 1
        if pos % 10 == 0:
            pos += 2
    return out


def card(name, family, desc, *fields, alt=None, small_field_only=False):
    """small_field_only: the solver reads the card in small field only; conversions keep it."""
    d = {"name": name, "family": family, "description": desc, "fields": place(fields)}
    if small_field_only:
        d["smallFieldOnly"] = True
    if alt:
        d["altFields"] = place(alt)
    return d


def same(index, at=None, **kw):
    """An alternate-layout field that inherits the main layout's field at index,
    placed at the same index unless at says otherwise."""
    f = Field()
    f["refIndex"] = index
    f.update(kw)
    f.at = index if at is None else at
    return f


def first_key(cd):
    """The kind of a card's first key field: "primary", "secondary" or None."""
    for f in cd["fields"]:
        if f.get("isPrimaryKey") or f.get("isSecondaryKey"):
            # Of the two flags the later one counts, as the loader reads them.
            return "secondary" if f.get("isSecondaryKey") else "primary"
    return None


def assign_id_spaces(cards, spaces, apart, shared_families, relisted=()):
    """Gives every card with a primary ID outside the Coord family the cards whose IDs share its
    space as its "cards" list: the cards of its entry in spaces; itself alone when it is in apart;
    else all such cards of its family when the family is in shared_families, and itself alone
    otherwise. A card of relisted, whose repeated ID names the same thing again, leaves itself out
    of its list."""
    keyed = [cd for cd in cards if first_key(cd) == "primary" and cd["family"] != COORD]
    listed = {name: sorted(space) for space in spaces for name in space}
    rest = {}
    for cd in keyed:
        if cd["name"] not in listed and cd["name"] not in apart and cd["family"] in shared_families:
            rest.setdefault(cd["family"], []).append(cd["name"])
    for cd in keyed:
        name = cd["name"]
        if name in listed:
            space = listed[name]
        elif name in apart or cd["family"] not in shared_families:
            space = [name]
        else:
            space = sorted(rest[cd["family"]])
        cd["cards"] = [card for card in space if card != name or name not in relisted]
    unknown = [name for name in relisted if name not in listed]
    if unknown:
        raise ValueError("relisted cards outside a listed space: %s" % ", ".join(unknown))


def repeats_key(cd):
    """Whether the card's first key field is a repeated one: the card lists IDs."""
    for f in cd["fields"]:
        if f.get("isPrimaryKey") or f.get("isSecondaryKey"):
            return bool(f.get("isRepeated"))
    return False


def id_space(cd):
    """The cards whose IDs share the card's space, itself included."""
    return sorted(set(cd.get("cards", [])) | {cd["name"]})


def library_problems(cards):
    """Mistakes of a library's references and ID spaces that the loader accepts silently."""
    family = {cd["name"]: cd["family"] for cd in cards}
    by_name = {cd["name"]: cd for cd in cards}
    problems = []
    for cd in cards:
        for layout in ("fields", "altFields"):
            for f in cd.get(layout, []):
                wanted = f.get("foreignFamily")
                for name in f.get("foreignCards", []):
                    at = "%s %s %d" % (cd["name"], layout, f["index"])
                    if name not in family:
                        problems.append("%s names %s, which is not in the library" % (at, name))
                    elif wanted and family[name] != wanted:
                        problems.append("%s names %s of family %d, not of its family %d"
                                        % (at, name, family[name], wanted))
        listed = cd.get("cards", [])
        if not listed:
            continue
        # A card that leaves itself out lists IDs (a repeated key field): one listed again is
        # the same thing.
        if cd["name"] not in listed and not repeats_key(cd):
            problems.append("%s is not in its own ID space %s" % (cd["name"], listed))
        space = id_space(cd)
        for name in space:
            other = by_name.get(name)
            if not other:
                problems.append("%s shares IDs with %s, which is not in the library"
                                % (cd["name"], name))
            elif other["family"] != cd["family"] or id_space(other) != space:
                problems.append("%s and %s do not list the same ID space" % (cd["name"], name))
    return problems


def dump(library, path):
    """Write the library with one field object per line."""
    lines = ["{"]
    for key in ("version", "description", "revision"):
        lines.append("  %s: %s," % (json.dumps(key), json.dumps(library[key])))
    lines.append('  "bulk": [')
    cards = library["bulk"]
    for n, cd in enumerate(cards):
        lines.append("    {")
        head = [(k, cd[k]) for k in ("name", "family", "description", "smallFieldOnly", "cards") if k in cd]
        for k, v in head:
            lines.append("      %s: %s," % (json.dumps(k), json.dumps(v, ensure_ascii=False)))
        layouts = [k for k in ("fields", "altFields") if k in cd]
        for li, k in enumerate(layouts):
            lines.append('      "%s": [' % k)
            fl = cd[k]
            for fi, f in enumerate(fl):
                sep = "," if fi + 1 < len(fl) else ""
                lines.append("        " + json.dumps(f, ensure_ascii=False) + sep)
            lines.append("      ]" + ("," if li + 1 < len(layouts) else ""))
        lines.append("    }" + ("," if n + 1 < len(cards) else ""))
    lines.append("  ]")
    lines.append("}")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
