#!/usr/bin/env python3
"""Writes libraries/src/NX_Nastran_10.json from the card definitions below.

Run from anywhere: python3 libraries/tools/nx_nastran_10.py
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cardlib import *  # noqa: E402,F401,F403

SHELL_PIDS = ["PSHELL", "PCOMP", "PCOMPG"]
BAR_PIDS = ["PBAR", "PBARL"]
BEAM_PIDS = ["PBEAM", "PBEAML"]
SOLID_PIDS = ["PSOLID", "PLSOLID"]

CARDS = []


def add(*args, **kw):
    CARDS.append(card(*args, **kw))


# ---------------------------------------------------------------- grids, coordinates

add("GRID", NODE, "Grid point: location, coordinate systems and permanent constraints.",
    ident("ID", "Grid point identification number"),
    cid("CP", "Coordinate system in which X1, X2, X3 are given"),
    r("X1", "First coordinate of the location in CP", default="0.0"),
    r("X2", "Second coordinate of the location in CP", default="0.0"),
    r("X3", "Third coordinate of the location in CP", default="0.0"),
    cid("CD", "Coordinate system of displacements, constraints and solution vectors",
        lim=(GE, -1)),
    dof("PS", "Permanent single-point constraint components"),
    i("SEID", "Superelement identification number", lim=NONNEG, default="0"))

add("CORD2R", COORD, "Rectangular coordinate system defined by three points.",
    ident("CID", "Coordinate system identification number"),
    cid("RID", "Coordinate system in which the points A, B and C are given"),
    r("A1", "Origin, first coordinate"),
    r("A2", "Origin, second coordinate"),
    r("A3", "Origin, third coordinate"),
    r("B1", "Point on the Z axis, first coordinate"),
    r("B2", "Point on the Z axis, second coordinate"),
    r("B3", "Point on the Z axis, third coordinate"),
    r("C1", "Point in the XZ plane, first coordinate"),
    r("C2", "Point in the XZ plane, second coordinate"),
    r("C3", "Point in the XZ plane, third coordinate"))

# ---------------------------------------------------------------- elements

add("CQUAD4", ELEMENT, "Four-node isoparametric quadrilateral plate element.",
    eid(),
    pid(SHELL_PIDS, "Property identification number (PSHELL, PCOMP or PCOMPG)",
        default="EID"),
    grid("G1", "Grid point 1", req=True),
    grid("G2", "Grid point 2", req=True),
    grid("G3", "Grid point 3", req=True),
    grid("G4", "Grid point 4", req=True),
    r("THETA", "Material orientation angle in degrees, or MCID: coordinate system "
      "whose X axis gives the material direction", alt=INT, default="0.0",
      refname="THETA/MCID"),
    r("ZOFFS", "Offset of the element reference plane from the grid points"),
    nl(),
    blank(),
    i("TFLAG", "0: T1-T4 are thicknesses, 1: T1-T4 scale the property thickness",
      lim=(CLOSED, 0, 1), default="0"),
    r("T1", "Membrane thickness at G1"),
    r("T2", "Membrane thickness at G2"),
    r("T3", "Membrane thickness at G3"),
    r("T4", "Membrane thickness at G4"))

add("CTRIA3", ELEMENT, "Three-node isoparametric triangular plate element.",
    eid(),
    pid(SHELL_PIDS, "Property identification number (PSHELL, PCOMP or PCOMPG)",
        default="EID"),
    grid("G1", "Grid point 1", req=True),
    grid("G2", "Grid point 2", req=True),
    grid("G3", "Grid point 3", req=True),
    r("THETA", "Material orientation angle in degrees, or MCID: coordinate system "
      "whose X axis gives the material direction", alt=INT, default="0.0",
      refname="THETA/MCID"),
    r("ZOFFS", "Offset of the element reference plane from the grid points"),
    blank(),
    nl(),
    blank(), blank(),
    i("TFLAG", "0: T1-T3 are thicknesses, 1: T1-T3 scale the property thickness",
      lim=(CLOSED, 0, 1), default="0"),
    r("T1", "Membrane thickness at G1"),
    r("T2", "Membrane thickness at G2"),
    r("T3", "Membrane thickness at G3"))

BAR_OFFT = ["GGG", "BGG", "GGO", "BGO", "GOG", "BOG", "GOO", "BOO"]


def bar_tail():
    return [
        nl(),
        dof("PA", "Pin flags at end A: components released"),
        dof("PB", "Pin flags at end B: components released"),
        r("W1A", "Offset vector at end A, first component", default="0.0"),
        r("W2A", "Offset vector at end A, second component", default="0.0"),
        r("W3A", "Offset vector at end A, third component", default="0.0"),
        r("W1B", "Offset vector at end B, first component", default="0.0"),
        r("W2B", "Offset vector at end B, second component", default="0.0"),
        r("W3B", "Offset vector at end B, third component", default="0.0"),
    ]


add("CBAR", ELEMENT, "Simple beam element (bar) between two grid points.",
    eid(),
    pid(BAR_PIDS, "Property identification number (PBAR or PBARL)", default="EID"),
    grid("GA", "Grid point at end A", req=True),
    grid("GB", "Grid point at end B", req=True),
    r("X1", "Orientation vector at end A, first component"),
    r("X2", "Orientation vector at end A, second component"),
    r("X3", "Orientation vector at end A, third component"),
    c("OFFT", "Offset and orientation vector frames (G: global, B: basic, O: offset)",
      BAR_OFFT, default="GGG"),
    *bar_tail(),
    alt=[same(2), same(3), same(4), same(5),
         grid("G0", "Grid point whose direction from GA gives the orientation vector",
              req=True, at=6),
         blank(), blank(), same(9),
         same(12), same(13), same(14), same(15), same(16), same(17), same(18), same(19)])

# ---------------------------------------------------------------- properties

add("PSHELL", PROPERTY, "Shell element property: membrane, bending, shear and coupling.",
    ident("PID", "Property identification number"),
    mid("MID1", "Membrane material", cards=SHELL_MATS, lim=NONNEG),
    r("T", "Default membrane thickness"),
    mid("MID2", "Bending material; -1 for plane strain", cards=SHELL_MATS, lim=(GE, -1)),
    r("12I/T**3", "Bending moment of inertia ratio 12I/T^3", default="1.0", lim=(GE, 0)),
    mid("MID3", "Transverse shear material", cards=SHELL_MATS, lim=NONNEG),
    r("TS/T", "Transverse shear thickness ratio", default="0.833333", lim=(GE, 0)),
    r("NSM", "Nonstructural mass per unit area", default="0.0"),
    r("Z1", "Fibre distance for stress output, bottom", default="-T/2"),
    r("Z2", "Fibre distance for stress output, top", default="T/2"),
    mid("MID4", "Membrane-bending coupling material", cards=SHELL_MATS, lim=NONNEG))

add("PBAR", PROPERTY, "Simple beam (bar) property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number", cards=["MAT1"], req=True),
    r("A", "Cross-sectional area", default="0.0"),
    r("I1", "Area moment of inertia about plane 1", default="0.0", lim=(GE, 0)),
    r("I2", "Area moment of inertia about plane 2", default="0.0", lim=(GE, 0)),
    r("J", "Torsional constant", default="0.0", lim=(GE, 0)),
    r("NSM", "Nonstructural mass per unit length", default="0.0"),
    blank(),
    r("C1", "Stress recovery point C, y coordinate", default="0.0"),
    r("C2", "Stress recovery point C, z coordinate", default="0.0"),
    r("D1", "Stress recovery point D, y coordinate", default="0.0"),
    r("D2", "Stress recovery point D, z coordinate", default="0.0"),
    r("E1", "Stress recovery point E, y coordinate", default="0.0"),
    r("E2", "Stress recovery point E, z coordinate", default="0.0"),
    r("F1", "Stress recovery point F, y coordinate", default="0.0"),
    r("F2", "Stress recovery point F, z coordinate", default="0.0"),
    r("K1", "Area factor for shear in plane 1"),
    r("K2", "Area factor for shear in plane 2"),
    r("I12", "Product of inertia", default="0.0"))

# ---------------------------------------------------------------- materials

add("MAT1", MATERIAL, "Isotropic linear elastic material.",
    ident("MID", "Material identification number"),
    r("E", "Young's modulus", lim=(GE, 0)),
    r("G", "Shear modulus", lim=(GE, 0)),
    r("NU", "Poisson's ratio", lim=(HI_CLOSED, -1, 0.5)),
    r("RHO", "Mass density"),
    r("A", "Coefficient of thermal expansion"),
    r("TREF", "Reference temperature for thermal loads"),
    r("GE", "Structural damping coefficient"),
    r("ST", "Stress limit in tension", lim=(GE, 0)),
    r("SC", "Stress limit in compression", lim=(GE, 0)),
    r("SS", "Stress limit in shear", lim=(GE, 0)),
    cid("MCSID", "Material coordinate system for output of strains and stresses",
        default=None))

# ---------------------------------------------------------------- constraints

add("SPC1", LOAD, "Single-point constraint of the same components at a list of points.",
    sid(),
    dof("C", "Constrained components", req=True),
    grid("G1", "First constrained point", cards=POINTS, req=True),
    grid("G", "Further constrained points", cards=POINTS, rep=True),
    alt=[same(2), same(3), same(4),
         c("THRU", "Keyword of the range form", ["THRU"], req=True),
         grid("G2", "Last point of the range", cards=POINTS, req=True)])

# ---------------------------------------------------------------- loads

add("FORCE", LOAD, "Static force at a grid point: F times the vector N.",
    sid(),
    grid("G", "Loaded grid point", req=True),
    cid("CID", "Coordinate system of the vector N"),
    r("F", "Scale factor", default="0.0"),
    r("N1", "Vector component 1", default="0.0"),
    r("N2", "Vector component 2", default="0.0"),
    r("N3", "Vector component 3", default="0.0"))

# ---------------------------------------------------------------- other

add("PARAM", OTHER, "Parameter value used by the solution sequences.",
    c("N", "Parameter name", req=True),
    i("V1", "Parameter value (integer or character here; reals use the alternate layout)",
      alt=CHAR),
    r("V2", "Second value, imaginary part of a complex value"),
    alt=[same(2),
         r("V1", "Parameter value (real)", alt=CHAR, at=3),
         same(4)])

add("INCLUDE", OTHER, "Reads the named file in place of this statement.",
    text("FILENAME", "Path of the file in single quotes; it may go on over lines",
         rep=True))

add("ENDDATA", SINGLETON, "End of the bulk data.",
    blank())

LIBRARY = {
    "version": 1,
    "description": "NX Nastran 10 bulk data",
    "revision": 1,
    "bulk": CARDS,
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    names = [cd["name"] for cd in CARDS]
    dups = {n for n in names if names.count(n) > 1}
    if dups:
        sys.exit("duplicate cards: %s" % ", ".join(sorted(dups)))
    dump(LIBRARY, os.path.join(here, "..", "src", "NX_Nastran_10.json"))
    print("%d cards" % len(CARDS))
