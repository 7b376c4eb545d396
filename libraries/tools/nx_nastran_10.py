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
# Hyperelastic plane elements are CQUAD4, CQUAD8, CTRIA3 and CTRIA6 with a PLPLANE property.
PLANE_PIDS = SHELL_PIDS + ["PLPLANE"]
# The MID of a heat transfer deck's conduction elements names a MAT4 or MAT5.
THERMAL_MATS = ["MAT4", "MAT5"]
BAR_PIDS = ["PBAR", "PBARL"]
BEAM_PIDS = ["PBEAM", "PBEAML", "PBCOMP"]
SOLID_PIDS = ["PSOLID", "PLSOLID", "PCOMPS"]

CARDS = []


def pdof(name, desc, **kw):
    """Components of a grid point; 0 or blank for a scalar point."""
    return dof(name, desc + " (0 or blank for a scalar point)", alt=INT, lim=(EQ, 0), **kw)


def add(*args, **kw):
    CARDS.append(card(*args, **kw))


def dof0(name, desc, **kw):
    """Components; the solver reads 0 as no component, like blank."""
    return dof(name, desc + " (0 or blank: none)", alt=INT, lim=(EQ, 0), **kw)


# ---------------------------------------------------------------- grids, coordinates

add("GRID", NODE, "Grid point: location, coordinate systems and permanent constraints.",
    ident("ID", "Grid point identification number"),
    cid("CP", "Coordinate system in which X1, X2, X3 are given"),
    r("X1", "First coordinate of the location in CP", default="0.0"),
    r("X2", "Second coordinate of the location in CP", default="0.0"),
    r("X3", "Third coordinate of the location in CP", default="0.0"),
    cid("CD", "Coordinate system of displacements, constraints and solution vectors",
        lim=(GE, -1)),
    dof0("PS", "Permanent single-point constraint components"),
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
    pid(PLANE_PIDS, "Property identification number (PSHELL, PCOMP, PCOMPG or PLPLANE)",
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
    pid(PLANE_PIDS, "Property identification number (PSHELL, PCOMP, PCOMPG or PLPLANE)",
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
        dof0("PA", "Pin flags at end A: components released"),
        dof0("PB", "Pin flags at end B: components released"),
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
    mid("MID1", "Membrane material (MAT4 or MAT5 in heat transfer)",
        cards=SHELL_MATS + THERMAL_MATS, lim=NONNEG),
    r("T", "Default membrane thickness"),
    mid("MID2", "Bending material; -1 for plane strain (MAT4 or MAT5 in heat transfer)",
        cards=SHELL_MATS + THERMAL_MATS, lim=(GE, -1)),
    r("12I/T**3", "Bending moment of inertia ratio 12I/T^3", default="1.0", lim=(GE, 0)),
    mid("MID3", "Transverse shear material", cards=SHELL_MATS, lim=NONNEG),
    r("TS/T", "Transverse shear thickness ratio", default="0.833333", lim=(GE, 0)),
    r("NSM", "Nonstructural mass per unit area", default="0.0"),
    r("Z1", "Fibre distance for stress output, bottom", default="-T/2"),
    r("Z2", "Fibre distance for stress output, top", default="T/2"),
    mid("MID4", "Membrane-bending coupling material", cards=SHELL_MATS, lim=NONNEG))

add("PBAR", PROPERTY, "Simple beam (bar) property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number (MAT4 or MAT5 in heat transfer)",
        cards=["MAT1"] + THERMAL_MATS, req=True),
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
    pdof("C", "Constrained components"),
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
    text("TEXT", "Ignored: the solver reads nothing after the card name", rep=True))

# ---------------------------------------------------------------- more grids and coordinates

add("GRDSET", SINGLETON, "Defaults for the CP, CD, PS and SEID fields of all GRID cards.",
    blank(),
    cid("CP", "Default coordinate system of grid point locations", default=None),
    blank(), blank(), blank(),
    cid("CD", "Default coordinate system of displacements", default=None, lim=(GE, -1)),
    dof0("PS", "Default permanent single-point constraint components"),
    i("SEID", "Default superelement identification number", lim=NONNEG))

add("POINT", NODE, "Geometric point: a location without degrees of freedom, such as the points "
    "that locate a partitioned superelement (SELOC).",
    ident("ID", "Point identification number"),
    cid("CP", "Coordinate system in which X1, X2, X3 are given"),
    r("X1", "First coordinate of the location in CP", default="0.0"),
    r("X2", "Second coordinate of the location in CP", default="0.0"),
    r("X3", "Third coordinate of the location in CP", default="0.0"))

for point, what in (("SPOINT", "Scalar"), ("EPOINT", "Extra")):
    add(point, NODE, "%s points: a list of IDs, or ranges ID1 THRU ID2." % what,
        ident("ID", "%s point identification number, or THRU between two IDs" % what,
              rep=True, thru=True))


def cord1(name, kind):
    return card(name, COORD, "%s coordinate system defined by three grid points." % kind,
                ident("CIDA", "Identification number of the first coordinate system"),
                grid("G1A", "Origin of the first system", req=True),
                grid("G2A", "Point on the Z axis of the first system", req=True),
                grid("G3A", "Point in the XZ plane of the first system", req=True),
                ident("CIDB", "Identification number of the second coordinate system",
                      req=False),
                grid("G1B", "Origin of the second system"),
                grid("G2B", "Point on the Z axis of the second system"),
                grid("G3B", "Point in the XZ plane of the second system"))


def cord2(name, kind):
    base = next(cd for cd in CARDS if cd["name"] == "CORD2R")
    return {"name": name, "family": COORD,
            "description": "%s coordinate system defined by three points." % kind,
            "fields": base["fields"]}


for kind, letter in (("Rectangular", "R"), ("Cylindrical", "C"), ("Spherical", "S")):
    CARDS.append(cord1("CORD1" + letter, kind))
    if letter != "R":
        CARDS.append(cord2("CORD2" + letter, kind))

add("SEQGP", OTHER, "Resequencing: gives grid or scalar points a new sequence number.",
    *[f for n in range(1, 5) for f in (
        grid("ID%d" % n, "Grid or scalar point identification number", cards=POINTS,
             req=(n == 1)),
        i("SEQID%d" % n, "Sequence number (an integer, or a decimal between two numbers)",
          alt=REAL, req=(n == 1), lim=POS))])

# ---------------------------------------------------------------- more elements

THETA = dict(alt=INT, default="0.0", refname="THETA/MCID")
THETA_DESC = "Material orientation angle in degrees, or MCID: coordinate system whose " \
             "X axis gives the material direction"

add("CQUAD8", ELEMENT, "Eight-node curved quadrilateral shell element.",
    eid(),
    pid(PLANE_PIDS, "Property identification number (PSHELL, PCOMP, PCOMPG or PLPLANE)",
        default="EID"),
    *[grid("G%d" % n, "Corner grid point %d" % n, req=True) for n in range(1, 5)],
    *[grid("G%d" % n, "Edge grid point %d; blank or 0 when absent" % n, lim=NONNEG)
      for n in range(5, 9)],
    *[r("T%d" % n, "Membrane thickness at corner %d" % n) for n in range(1, 5)],
    r("THETA", THETA_DESC, **THETA),
    r("ZOFFS", "Offset of the element reference plane from the grid points"),
    nl(),
    i("TFLAG", "0: T1-T4 are thicknesses, 1: T1-T4 scale the property thickness",
      lim=(CLOSED, 0, 1), default="0"))

add("CQUADR", ELEMENT, "Four-node quadrilateral shell element with drilling stiffness.",
    eid(),
    pid(SHELL_PIDS, "Property identification number (PSHELL, PCOMP or PCOMPG)", default="EID"),
    *[grid("G%d" % n, "Grid point %d" % n, req=True) for n in range(1, 5)],
    r("THETA", THETA_DESC, **THETA),
    r("ZOFFS", "Offset of the element reference plane from the grid points"),
    nl(),
    blank(),
    i("TFLAG", "0: T1-T4 are thicknesses, 1: T1-T4 scale the property thickness",
      lim=(CLOSED, 0, 1), default="0"),
    *[r("T%d" % n, "Membrane thickness at G%d" % n) for n in range(1, 5)])

add("CTRIA6", ELEMENT, "Six-node curved triangular shell element.",
    eid(),
    pid(PLANE_PIDS, "Property identification number (PSHELL, PCOMP, PCOMPG or PLPLANE)",
        default="EID"),
    *[grid("G%d" % n, "Corner grid point %d" % n, req=True) for n in range(1, 4)],
    *[grid("G%d" % n, "Edge grid point %d; blank or 0 when absent" % n, lim=NONNEG)
      for n in range(4, 7)],
    r("THETA", THETA_DESC, **THETA),
    r("ZOFFS", "Offset of the element reference plane from the grid points"),
    *[r("T%d" % n, "Membrane thickness at corner %d" % n) for n in range(1, 4)],
    i("TFLAG", "0: T1-T3 are thicknesses, 1: T1-T3 scale the property thickness",
      lim=(CLOSED, 0, 1), default="0"))

add("CTRIAR", ELEMENT, "Three-node triangular shell element with drilling stiffness.",
    eid(),
    pid(SHELL_PIDS, "Property identification number (PSHELL, PCOMP or PCOMPG)", default="EID"),
    *[grid("G%d" % n, "Grid point %d" % n, req=True) for n in range(1, 4)],
    r("THETA", THETA_DESC, **THETA),
    r("ZOFFS", "Offset of the element reference plane from the grid points"),
    blank(),
    nl(),
    blank(), blank(),
    i("TFLAG", "0: T1-T3 are thicknesses, 1: T1-T3 scale the property thickness",
      lim=(CLOSED, 0, 1), default="0"),
    *[r("T%d" % n, "Membrane thickness at G%d" % n) for n in range(1, 4)])

add("CSHEAR", ELEMENT, "Four-node shear panel.",
    eid(),
    pid(["PSHEAR"], "Property identification number (PSHEAR)", default="EID"),
    *[grid("G%d" % n, "Grid point %d" % n, req=True) for n in range(1, 5)])

add("CBEAM", ELEMENT, "Beam element with warping and offsets between two grid points.",
    eid(),
    pid(BEAM_PIDS, "Property identification number (PBEAM, PBEAML, PBCOMP)", default="EID"),
    grid("GA", "Grid point at end A", req=True),
    grid("GB", "Grid point at end B", req=True),
    r("X1", "Orientation vector at end A, first component"),
    r("X2", "Orientation vector at end A, second component"),
    r("X3", "Orientation vector at end A, third component"),
    c("OFFT", "Offset and orientation vector frames, or BIT: built-in twist angle (real)",
      BAR_OFFT, alt=REAL, default="GGG", refname="OFFT/BIT"),
    *bar_tail(),
    grid("SA", "Scalar or grid point for warping at end A", cards=POINTS),
    grid("SB", "Scalar or grid point for warping at end B", cards=POINTS),
    alt=[same(2), same(3), same(4), same(5),
         grid("G0", "Grid point whose direction from GA gives the orientation vector",
              req=True, at=6),
         blank(), blank(), same(9),
         *[same(n) for n in range(12, 20)], same(22), same(23)])

add("CBEND", ELEMENT, "Curved beam or pipe elbow element.",
    eid(),
    pid(["PBEND"], "Property identification number (PBEND)", default="EID"),
    grid("GA", "Grid point at end A", req=True),
    grid("GB", "Grid point at end B", req=True),
    r("X1", "Orientation vector, first component"),
    r("X2", "Orientation vector, second component"),
    r("X3", "Orientation vector, third component"),
    i("GEOM", "Way in which the curvature is defined (1 to 4)", lim=(CLOSED, 1, 4),
      req=True),
    alt=[same(2), same(3), same(4), same(5),
         grid("G0", "Grid point that fixes the plane and centre of curvature",
              req=True, at=6),
         blank(), blank(), same(9)])

for name, prop, what in (("CROD", "PROD", "Tension-compression-torsion rod"),
                         ("CTUBE", "PTUBE", "Tube"),
                         ("CVISC", "PVISC", "Viscous damper")):
    add(name, ELEMENT, "%s element between two grid points." % what,
        eid(),
        pid([prop], "Property identification number (%s)" % prop, default="EID"),
        grid("G1", "Grid point at end 1", req=True),
        grid("G2", "Grid point at end 2", req=True))

add("CONROD", ELEMENT, "Rod element with its properties on the connection card.",
    eid(),
    grid("G1", "Grid point at end 1", req=True),
    grid("G2", "Grid point at end 2", req=True),
    mid("MID", "Material identification number (MAT4 or MAT5 in heat transfer)",
        cards=["MAT1"] + THERMAL_MATS, req=True),
    r("A", "Cross-sectional area"),
    r("J", "Torsional constant"),
    r("C", "Coefficient for torsional stress", default="0.0"),
    r("NSM", "Nonstructural mass per unit length", default="0.0"))

add("CBUSH", ELEMENT, "Generalised spring and damper element.",
    eid(),
    pid(["PBUSH"], "Property identification number (PBUSH)", default="EID"),
    grid("GA", "Grid point at end A", req=True),
    grid("GB", "Grid point at end B; blank for a grounded element"),
    r("X1", "Orientation vector, first component"),
    r("X2", "Orientation vector, second component"),
    r("X3", "Orientation vector, third component"),
    cid("CID", "Element coordinate system; -1 or blank to use the orientation vector",
        default=None, lim=(GE, -1)),
    r("S", "Location of the spring-damper between GA (0.0) and GB (1.0)",
      lim=(CLOSED, 0, 1), default="0.5"),
    cid("OCID", "Coordinate system of the offset S1, S2, S3; -1 for the element axis",
        default="-1", lim=(GE, -1)),
    r("S1", "Offset of the spring-damper, first component"),
    r("S2", "Offset of the spring-damper, second component"),
    r("S3", "Offset of the spring-damper, third component"),
    alt=[same(2), same(3), same(4), same(5),
         grid("GO", "Grid point whose direction from GA gives the orientation vector",
              req=True, at=6),
         blank(), blank(), same(9), same(12), same(13), same(14), same(15), same(16)])

add("CBUSH1D", ELEMENT, "One-dimensional spring and damper element.",
    eid(),
    pid(["PBUSH1D"], "Property identification number (PBUSH1D)", default="EID"),
    grid("GA", "Grid point at end A", req=True),
    grid("GB", "Grid point at end B; blank for a grounded element"),
    cid("CID", "Coordinate system of the element axis", default=None))

SCALAR = {"CELAS": ("PELAS", "K", "Scalar spring", "Spring stiffness"),
          "CDAMP": ("PDAMP", "B", "Scalar damper", "Damping coefficient"),
          "CMASS": ("PMASS", "M", "Scalar mass", "Mass value")}

for stem, (prop, value, what, valdesc) in SCALAR.items():
    add(stem + "1", ELEMENT, "%s between two components, with a property card." % what,
        eid(),
        pid([prop], "Property identification number (%s)" % prop, default="EID"),
        grid("G1", "Grid or scalar point at end 1; 0 or blank for a grounded element",
             cards=POINTS, lim=NONNEG),
        i("C1", "Component at G1 (0 to 6; 0 or blank for a scalar point)", lim=COMP),
        grid("G2", "Grid or scalar point at end 2; 0 or blank for a grounded element",
             cards=POINTS, lim=NONNEG),
        i("C2", "Component at G2 (0 to 6; 0 or blank for a scalar point)", lim=COMP))
    extra = []
    if stem == "CELAS":
        extra = [r("GE", "Damping coefficient", default="0.0"),
                 r("S", "Stress coefficient", default="0.0")]
    add(stem + "2", ELEMENT, "%s between two components, with its value on the card." % what,
        eid(),
        r(value, valdesc, req=True),
        grid("G1", "Grid or scalar point at end 1; 0 or blank for a grounded element",
             cards=POINTS, lim=NONNEG),
        i("C1", "Component at G1 (0 to 6; 0 or blank for a scalar point)", lim=COMP),
        grid("G2", "Grid or scalar point at end 2; 0 or blank for a grounded element",
             cards=POINTS, lim=NONNEG),
        i("C2", "Component at G2 (0 to 6; 0 or blank for a scalar point)", lim=COMP),
        *extra)
    add(stem + "3", ELEMENT, "%s between two scalar points, with a property card." % what,
        eid(),
        pid([prop], "Property identification number (%s)" % prop, default="EID"),
        grid("S1", "Scalar point at end 1", cards=["SPOINT"], lim=NONNEG),
        grid("S2", "Scalar point at end 2", cards=["SPOINT"], lim=NONNEG))
    add(stem + "4", ELEMENT, "%s between two scalar points, with its value on the card." % what,
        eid(),
        r(value, valdesc, req=True),
        grid("S1", "Scalar point at end 1", cards=["SPOINT"], lim=NONNEG),
        grid("S2", "Scalar point at end 2", cards=["SPOINT"], lim=NONNEG))

add("CGAP", ELEMENT, "Gap element for contact between two grid points.",
    eid(),
    pid(["PGAP"], "Property identification number (PGAP)", default="EID"),
    grid("GA", "Grid point at end A", req=True),
    grid("GB", "Grid point at end B", req=True),
    r("X1", "Orientation vector, first component"),
    r("X2", "Orientation vector, second component"),
    r("X3", "Orientation vector, third component"),
    cid("CID", "Element coordinate system; overrides the orientation vector", default=None),
    alt=[same(2), same(3), same(4), same(5),
         grid("G0", "Grid point whose direction from GA gives the orientation vector",
              req=True, at=6),
         blank(), blank(), same(9)])


def solid(name, desc, corners, total):
    fields = [eid(),
              pid(SOLID_PIDS, "Property identification number (PSOLID, PLSOLID or PCOMPS)",
                  req=True)]
    for n in range(1, total + 1):
        if n <= corners:
            fields.append(grid("G%d" % n, "Corner grid point %d" % n, req=True))
        else:
            fields.append(grid("G%d" % n, "Mid-side grid point %d; blank or 0 when absent" % n,
                               lim=NONNEG))
    return card(name, ELEMENT, desc, *fields)


CARDS.append(solid("CHEXA", "Six-sided solid element with eight to twenty grid points.", 8, 20))
CARDS.append(solid("CPENTA", "Five-sided solid element with six to fifteen grid points.", 6, 15))
CARDS.append(solid("CTETRA", "Four-sided solid element with four to ten grid points.", 4, 10))
CARDS.append(solid("CPYRAM", "Pyramid solid element with five to thirteen grid points.", 5, 13))

add("CONM1", ELEMENT, "Concentrated mass as a symmetric 6 x 6 mass matrix at a grid point.",
    eid(),
    grid("G", "Grid point", req=True),
    cid("CID", "Coordinate system of the mass matrix"),
    *[r("M%d%d" % (a, b), "Mass matrix term M%d%d" % (a, b), default="0.0")
      for a in range(1, 7) for b in range(1, a + 1)])

add("CONM2", ELEMENT, "Concentrated mass and inertia at a grid point.",
    eid(),
    grid("G", "Grid point", req=True),
    cid("CID", "Coordinate system of the offset; -1 for basic coordinates of the "
        "centre of gravity", lim=(GE, -1)),
    r("M", "Mass value", default="0.0"),
    r("X1", "Offset of the centre of gravity, first component", default="0.0"),
    r("X2", "Offset of the centre of gravity, second component", default="0.0"),
    r("X3", "Offset of the centre of gravity, third component", default="0.0"),
    blank(),
    *[r("I%d%d" % (a, b), "Mass moment of inertia I%d%d" % (a, b), default="0.0")
      for a in range(1, 4) for b in range(1, a + 1)])

add("CWELD", ELEMENT, "Weld connector between two surface patches.",
    ident("EWID", "Connector element identification number"),
    pid(["PWELD"], "Property identification number (PWELD)", name="PWID", req=True),
    grid("GS", "Grid point near which the connector is placed"),
    c("TYPE", "Connection type", ["PARTPAT", "ELEMID", "GRIDID", "ALIGN", "ELPAT"],
      req=True),
    grid("GA", "Grid point on patch A"),
    grid("GB", "Grid point on patch B"),
    blank(),
    cid("MCID", "Coordinate system of the connector axis", default="-1", lim=(GE, -1)),
    *[i("ID%d" % n, "Property, element or grid ID of the patches, by TYPE", alt=REAL,
        lim=NONNEG) for n in range(1, 9)],
    *[i("IDB%d" % n, "Grid IDs of patch B, or XS, YS, ZS: location of the connector",
        alt=REAL, lim=NONNEG) for n in range(1, 9)])

add("CFAST", ELEMENT, "Fastener connector between two surface patches.",
    eid(),
    pid(["PFAST"], "Property identification number (PFAST)", req=True),
    c("TYPE", "Kind of the patch IDs IDA and IDB", ["PROP", "ELEM"], req=True),
    i("IDA", "Property or element ID of patch A", req=True, lim=POS),
    i("IDB", "Property or element ID of patch B", req=True, lim=POS),
    grid("GS", "Grid point near which the fastener is placed"),
    grid("GA", "Grid point on patch A"),
    grid("GB", "Grid point on patch B"),
    r("XS", "Location of the fastener, first coordinate"),
    r("YS", "Location of the fastener, second coordinate"),
    r("ZS", "Location of the fastener, third coordinate"))

add("PLOTEL", ELEMENT, "Line elements for plotting only: one, or two on one card.",
    eid(),
    grid("G1", "Grid point at end 1", req=True),
    grid("G2", "Grid point at end 2", req=True),
    blank(),
    ident("EID", "Element identification number of a second plot element", req=False),
    grid("G1", "Grid point at end 1 of the second element"),
    grid("G2", "Grid point at end 2 of the second element"))

add("CTRIAX6", ELEMENT, "Six-node axisymmetric triangular ring element.",
    eid(),
    mid("MID", "Material identification number (MAT4 or MAT5 in heat transfer)",
        cards=["MAT1", "MAT3"] + THERMAL_MATS, req=True),
    *[grid("G%d" % n, "Grid point %d (corners odd, mid-sides even)" % n, req=(n % 2 == 1),
           lim=(POS if n % 2 else NONNEG)) for n in range(1, 7)],
    nl(),
    r("TH", "Material orientation angle in degrees", default="0.0"))

add("CQUADX", ELEMENT, "Axisymmetric or plane quadrilateral element with four to nine points.",
    eid(),
    pid(["PLPLANE", "PLSOLID"], "Property identification number (PLPLANE)", req=True),
    *[grid("G%d" % n, "Corner grid point %d" % n, req=True) for n in range(1, 5)],
    *[grid("G%d" % n, "Mid-side or centre grid point %d; blank or 0 when absent" % n,
           lim=NONNEG) for n in range(5, 10)],
    r("THETA", THETA_DESC, **THETA))

# ---------------------------------------------------------------- rigid elements

add("RBAR", ELEMENT, "Rigid bar between two grid points.",
    eid(),
    grid("GA", "Grid point at end A", req=True),
    grid("GB", "Grid point at end B", req=True),
    dof("CNA", "Independent components at GA"),
    dof("CNB", "Independent components at GB"),
    dof("CMA", "Dependent components at GA"),
    dof("CMB", "Dependent components at GB"),
    r("ALPHA", "Coefficient of thermal expansion", default="0.0"))

add("RROD", ELEMENT, "Rigid pin-ended rod between two grid points.",
    eid(),
    grid("GA", "Grid point at end A", req=True),
    grid("GB", "Grid point at end B", req=True),
    i("CMA", "Dependent translational component at GA (1 to 3)", lim=(CLOSED, 1, 3)),
    i("CMB", "Dependent translational component at GB (1 to 3)", lim=(CLOSED, 1, 3)),
    r("ALPHA", "Coefficient of thermal expansion", default="0.0"))

add("RBE1", ELEMENT, "Rigid body connected to an arbitrary set of grid points.",
    eid(),
    grid("GN", "Independent grid point", rep=True),
    dof("CN", "Independent components at the preceding GN", rep=True),
    c("UM", "Keyword that starts the dependent points", ["UM"], req=True, at=12),
    grid("GM", "Dependent grid point", rep=True),
    dof("CM", "Dependent components at the preceding GM", rep=True),
    c("ALPHA", "Keyword before the coefficient of thermal expansion", ["ALPHA"]),
    r("ALPHA", "Coefficient of thermal expansion", refname="value"))

add("RBE2", ELEMENT, "Rigid body: one independent grid point drives dependent points.",
    eid(),
    grid("GN", "Independent grid point", req=True),
    dof("CM", "Dependent components", req=True),
    grid("GM", "Dependent grid point", rep=True),
    r("ALPHA", "Coefficient of thermal expansion (after the last GM)"))

add("RBE3", ELEMENT, "Interpolation element: a reference point moves with the weighted "
    "average of other points.",
    eid(),
    blank(),
    grid("REFGRID", "Reference (dependent) grid point", req=True),
    dof("REFC", "Reference components", req=True),
    r("WT", "Weighting factor of the following group of points", rep=True),
    dof("C", "Components of the following group of points", rep=True),
    grid("G", "Grid points of the group", rep=True, level=2),
    c("UM", "Keyword that starts the extra dependent points", ["UM"], at=12),
    grid("GM", "Extra dependent grid point", rep=True),
    dof("CM", "Dependent components at the preceding GM", rep=True),
    c("ALPHA", "Keyword before the coefficient of thermal expansion", ["ALPHA"]),
    r("ALPHA", "Coefficient of thermal expansion", refname="value"))

add("RSPLINE", ELEMENT, "Spline interpolation of displacements along a line of points.",
    eid(),
    r("D/L", "Ratio of the diameter of the elastic tube to the sum of its lengths",
      default="0.1", lim=POS),
    grid("G1", "First grid point (independent)", req=True),
    grid("G", "Grid point along the line", rep=True),
    dof("C", "Dependent components at the preceding G; blank for an independent point",
        rep=True))

# ---------------------------------------------------------------- constraints

add("MPC", LOAD, "Multipoint constraint: a linear relation between components.",
    sid(),
    grid("G1", "Dependent grid or scalar point", cards=POINTS, req=True),
    i("C1", "Dependent component (0 to 6; 0 for a scalar point)", lim=COMP),
    r("A1", "Coefficient of the dependent component", req=True, lim=(NE, 0)),
    grid("G2", "Grid or scalar point", cards=POINTS),
    i("C2", "Component (0 to 6)", lim=COMP),
    r("A2", "Coefficient"),
    blank(),
    blank(rep=True),
    grid("G", "Grid or scalar point", cards=POINTS, rep=True),
    i("C", "Component (0 to 6)", lim=COMP, rep=True),
    r("A", "Coefficient", rep=True),
    grid("G", "Grid or scalar point", cards=POINTS, rep=True, refname="G'"),
    i("C", "Component (0 to 6)", lim=COMP, rep=True, refname="C'"),
    r("A", "Coefficient", rep=True, refname="A'"),
    blank(rep=True))

for name, base, what in (("MPCADD", ["MPC"], "multipoint"),
                         ("SPCADD", ["SPC", "SPC1"], "single-point")):
    add(name, LOAD, "Union of %s constraint sets." % what,
        sid(),
        i("S", "Identification number of a %s constraint set" % what, rep=True,
          fk=LOAD, cards=base, lim=POS))

for name, what, value in (("SPC", "Single-point constraints with enforced values",
                           ("D", "Enforced displacement")),
                          ("SPCD", "Enforced displacements at constrained components "
                           "(a load)", ("D", "Enforced displacement"))):
    add(name, LOAD, what + " at up to two points.",
        sid(),
        grid("G1", "Grid or scalar point", cards=POINTS, req=True),
        pdof("C1", "Components", req=(name == "SPCD")),
        r(value[0] + "1", value[1] + " at G1", default="0.0"),
        grid("G2", "Grid or scalar point", cards=POINTS),
        pdof("C2", "Components"),
        r(value[0] + "2", value[1] + " at G2", default="0.0"))

add("SUPORT", OTHER, "Reference degrees of freedom for free-body motion.",
    *[f for n in range(1, 5) for f in (
        grid("ID%d" % n, "Grid or scalar point", cards=POINTS, req=(n == 1)),
        pdof("C%d" % n, "Components"))])

add("SUPORT1", OTHER, "Reference degrees of freedom for free-body motion, selected by set.",
    sid(),
    *[f for n in range(1, 4) for f in (
        grid("ID%d" % n, "Grid or scalar point", cards=POINTS, req=(n == 1)),
        pdof("C%d" % n, "Components"))])

for stem, what in (("ASET", "analysis set (a-set)"), ("BSET", "fixed boundary set (b-set)"),
                   ("CSET", "free boundary set (c-set)"), ("QSET", "generalised set (q-set)"),
                   ("OMIT", "omitted set (o-set)")):
    add(stem, OTHER, "Degrees of freedom placed in the %s." % what,
        *[f for n in range(1, 5) for f in (
            grid("ID%d" % n, "Grid or scalar point", cards=POINTS, req=(n == 1)),
            pdof("C%d" % n, "Components"))])
    add(stem + "1", OTHER, "The same components of a list of points placed in the %s." % what,
        pdof("C", "Components"),
        grid("G1", "First point", cards=POINTS, req=True),
        grid("G", "Further points", cards=POINTS, rep=True),
        alt=[same(2), same(3),
             c("THRU", "Keyword of the range form", ["THRU"], req=True),
             grid("G2", "Last point of the range", cards=POINTS, req=True)])

# ---------------------------------------------------------------- more properties

add("PCOMP", PROPERTY, "Layered composite shell property, ply by ply.",
    ident("PID", "Property identification number"),
    r("Z0", "Distance from the reference plane to the bottom surface", default="-T/2"),
    r("NSM", "Nonstructural mass per unit area", default="0.0"),
    r("SB", "Allowable interlaminar shear stress", lim=(GE, 0)),
    c("FT", "Failure theory", ["HILL", "HOFF", "TSAI", "STRN"]),
    r("TREF", "Reference temperature", default="0.0"),
    r("GE", "Structural damping coefficient", default="0.0"),
    c("LAM", "Laminate option", ["SYM", "MEM", "BEND", "SMEAR", "SMCORE"]),
    mid("MID", "Material of the ply (blank: as the previous ply)", cards=SHELL_MATS,
        rep=True),
    r("T", "Thickness of the ply (blank: as the previous ply)", rep=True, lim=(GE, 0)),
    r("THETA", "Orientation angle of the ply in degrees", rep=True, default="0.0"),
    c("SOUT", "Stress and strain output for the ply", ["YES", "NO"], rep=True,
      default="NO"))

add("PCOMPG", PROPERTY, "Layered composite shell property with global ply IDs.",
    ident("PID", "Property identification number"),
    r("Z0", "Distance from the reference plane to the bottom surface", default="-T/2"),
    r("NSM", "Nonstructural mass per unit area", default="0.0"),
    r("SB", "Allowable interlaminar shear stress", lim=(GE, 0)),
    c("FT", "Failure theory", ["HILL", "HOFF", "TSAI", "STRN"]),
    r("TREF", "Reference temperature", default="0.0"),
    r("GE", "Structural damping coefficient", default="0.0"),
    c("LAM", "Laminate option", ["MEM", "BEND", "SMEAR", "SMCORE"]),
    i("GPLYID", "Global ply identification number", rep=True, lim=POS),
    mid("MID", "Material of the ply (blank: as the previous ply)", cards=SHELL_MATS,
        rep=True),
    r("T", "Thickness of the ply (blank: as the previous ply)", rep=True, lim=(GE, 0)),
    r("THETA", "Orientation angle of the ply in degrees", rep=True, default="0.0"),
    c("SOUT", "Stress and strain output for the ply", ["YES", "NO"], rep=True,
      default="NO"),
    blank(rep=True), blank(rep=True), blank(rep=True))

add("PSHEAR", PROPERTY, "Shear panel property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number", cards=["MAT1"], req=True),
    r("T", "Thickness", req=True, lim=POS),
    r("NSM", "Nonstructural mass per unit area", default="0.0"),
    r("F1", "Effectiveness factor for extensional stiffness along edges 1-2 and 3-4",
      default="0.0", lim=NONNEG),
    r("F2", "Effectiveness factor for extensional stiffness along edges 2-3 and 1-4",
      default="0.0", lim=NONNEG))

BEAM_TYPES = ["ROD", "TUBE", "TUBE2", "I", "CHAN", "T", "BOX", "BAR", "CROSS", "H", "T1",
              "I1", "CHAN1", "Z", "CHAN2", "T2", "BOX1", "HEXA", "HAT", "HAT1", "DBOX", "L"]

add("PBARL", PROPERTY, "Bar property given by the dimensions of a standard cross-section.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number (MAT4 or MAT5 in heat transfer)",
        cards=["MAT1"] + THERMAL_MATS, req=True),
    c("GROUP", "Cross-section group", default="MSCBML0"),
    c("TYPE", "Cross-section type", BEAM_TYPES, req=True),
    blank(), blank(), blank(), blank(),
    r("DIM", "Cross-section dimension; the value after the last one is NSM", rep=True))

add("PBEAML", PROPERTY, "Beam property given by the dimensions of a standard cross-section "
    "at stations along the beam.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number (MAT4 or MAT5 in heat transfer)",
        cards=["MAT1"] + THERMAL_MATS, req=True),
    c("GROUP", "Cross-section group", default="MSCBML0"),
    c("TYPE", "Cross-section type", BEAM_TYPES, req=True),
    blank(), blank(), blank(), blank(),
    r("DIM", "Dimension, NSM or station position X/XB; SO (YES, NO) before a station",
      rep=True, alt=CHAR, altchars=["YES", "NO"]))

BEAM_END = [
    r("K1", "Shear stiffness factor in plane 1", default="1.0"),
    r("K2", "Shear stiffness factor in plane 2", default="1.0"),
    r("S1", "Shear relief coefficient in plane 1", default="0.0"),
    r("S2", "Shear relief coefficient in plane 2", default="0.0"),
    r("NSI(A)", "Nonstructural mass moment of inertia at end A", default="0.0"),
    r("NSI(B)", "Nonstructural mass moment of inertia at end B", default="NSI(A)"),
    r("CW(A)", "Warping coefficient at end A", default="0.0"),
    r("CW(B)", "Warping coefficient at end B", default="CW(A)"),
    r("M1(A)", "Centre of gravity of nonstructural mass at end A, y", default="0.0"),
    r("M2(A)", "Centre of gravity of nonstructural mass at end A, z", default="0.0"),
    r("M1(B)", "Centre of gravity of nonstructural mass at end B, y", default="M1(A)"),
    r("M2(B)", "Centre of gravity of nonstructural mass at end B, z", default="M2(A)"),
    r("N1(A)", "Neutral axis at end A, y", default="0.0"),
    r("N2(A)", "Neutral axis at end A, z", default="0.0"),
    r("N1(B)", "Neutral axis at end B, y", default="N1(A)"),
    r("N2(B)", "Neutral axis at end B, z", default="N2(A)"),
]


def beam_section(tag, rep=False):
    return [
        r("A" + tag, "Area", rep=rep),
        r("I1" + tag, "Area moment of inertia about plane 1", rep=rep, lim=NONNEG),
        r("I2" + tag, "Area moment of inertia about plane 2", rep=rep, lim=NONNEG),
        r("I12" + tag, "Product of inertia", rep=rep),
        r("J" + tag, "Torsional constant", rep=rep, lim=NONNEG),
        r("NSM" + tag, "Nonstructural mass per unit length", rep=rep),
        # A station whose SO is YESA or NO has no line of stress recovery points: the next
        # station's SO then stands here.
        r("C1" + tag, "Stress recovery point C, y" + ("; or the next station's SO" if rep else ""),
          rep=rep, **(dict(alt=CHAR, altchars=["YES", "YESA", "NO"]) if rep else {})),
        r("C2" + tag, "Stress recovery point C, z", rep=rep),
        r("D1" + tag, "Stress recovery point D, y", rep=rep),
        r("D2" + tag, "Stress recovery point D, z", rep=rep),
        r("E1" + tag, "Stress recovery point E, y", rep=rep),
        r("E2" + tag, "Stress recovery point E, z", rep=rep),
        r("F1" + tag, "Stress recovery point F, y", rep=rep),
        r("F2" + tag, "Stress recovery point F, z", rep=rep),
    ]


add("PBEAM", PROPERTY, "Beam property at end A, optional stations and end B.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number (MAT4 or MAT5 in heat transfer)",
        cards=["MAT1"] + THERMAL_MATS, req=True),
    *beam_section("(A)"),
    *BEAM_END,
    alt=[same(2), same(3), *[same(n) for n in range(4, 10)],
         *[same(n) for n in range(12, 20)],
         c("SO", "Stress output at the station", ["YES", "YESA", "NO"], rep=True, at=22),
         r("X/XB", "Position of the station as a fraction of the length", rep=True),
         *beam_section("", rep=True),
         *[same(n, at=n + 20) for n in [*range(22, 30), *range(32, 40)]]])

add("PBEND", PROPERTY, "Curved beam or pipe elbow property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number", cards=["MAT1"], req=True),
    r("A", "Area of the cross-section", req=True),
    r("I1", "Area moment of inertia in the plane of the element", lim=NONNEG),
    r("I2", "Area moment of inertia perpendicular to the plane", lim=NONNEG),
    r("J", "Torsional constant", lim=NONNEG),
    r("RB", "Bend radius of the line of centroids"),
    r("THETAB", "Arc angle of the element in degrees"),
    r("C1", "Stress recovery point C, radial", default="0.0"),
    r("C2", "Stress recovery point C, axial", default="0.0"),
    r("D1", "Stress recovery point D, radial", default="0.0"),
    r("D2", "Stress recovery point D, axial", default="0.0"),
    r("E1", "Stress recovery point E, radial", default="0.0"),
    r("E2", "Stress recovery point E, axial", default="0.0"),
    r("F1", "Stress recovery point F, radial", default="0.0"),
    r("F2", "Stress recovery point F, axial", default="0.0"),
    r("K1", "Shear stiffness factor in plane 1"),
    r("K2", "Shear stiffness factor in plane 2"),
    r("NSM", "Nonstructural mass per unit length", default="0.0"),
    r("RC", "Radial offset of the centroid from the reference axis", default="0.0"),
    r("ZC", "Offset of the centroid perpendicular to the plane", default="0.0"),
    r("DELTAN", "Radial offset of the neutral axis from the centroid"),
    alt=[same(2), same(3),
         i("FSI", "Flexibility and stress intensification method (1 to 6)",
           lim=(CLOSED, 1, 6), req=True, at=4),
         r("RM", "Mean cross-sectional radius of the pipe", req=True),
         r("T", "Wall thickness of the pipe", req=True),
         r("P", "Internal pressure"),
         same(8), same(9),
         blank(), blank(), same(24, at=14), same(25, at=15), same(26, at=16)])

add("PROD", PROPERTY, "Rod property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number (MAT4 or MAT5 in heat transfer)",
        cards=["MAT1"] + THERMAL_MATS, req=True),
    r("A", "Cross-sectional area", req=True),
    r("J", "Torsional constant"),
    r("C", "Coefficient for torsional stress", default="0.0"),
    r("NSM", "Nonstructural mass per unit length", default="0.0"))

add("PTUBE", PROPERTY, "Thin-walled tube property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number (MAT4 or MAT5 in heat transfer)",
        cards=["MAT1"] + THERMAL_MATS, req=True),
    r("OD", "Outside diameter at end A", req=True, lim=POS),
    r("T", "Wall thickness", lim=POS, default="OD/2"),
    r("NSM", "Nonstructural mass per unit length", default="0.0"),
    r("OD2", "Outside diameter at end B", default="OD", lim=POS))

BUSH_KEYS = ["K", "B", "GE", "RCV", "M"]

add("PBUSH", PROPERTY, "Generalised spring and damper property, one keyword line per "
    "kind of value.",
    ident("PID", "Property identification number"),
    c("KEY", "Kind of the values that follow: K stiffness, B damping, GE structural "
      "damping, RCV stress recovery, M mass", BUSH_KEYS, rep=True),
    *[r("V%d" % n, "Value for component %d of the kind given by KEY" % n, rep=True)
      for n in range(1, 7)],
    blank(rep=True))

add("PBUSH1D", PROPERTY, "One-dimensional spring and damper property.",
    ident("PID", "Property identification number"),
    r("K", "Stiffness"),
    r("C", "Viscous damping"),
    r("M", "Total mass"),
    blank(),
    r("SA", "Stress recovery coefficient"),
    r("SE", "Strain recovery coefficient"),
    blank(),
    c("KEY", "Kind of the values that follow", ["SHOCKA", "SPRING", "DAMPER", "GENER"],
      rep=True),
    *[text("V%d" % n, "Value of the data selected by KEY (type, table or equation ID, "
           "coefficient)", rep=True) for n in range(1, 8)])

for name, value, what, extra in (
        ("PELAS", ("K", "Spring stiffness"), "Scalar spring",
         [("GE", "Damping coefficient"), ("S", "Stress coefficient")]),
        ("PDAMP", ("B", "Damping coefficient"), "Scalar damper", []),
        ("PVISC", ("CE", "Viscous damping for extension"), "Viscous damper",
         [("CR", "Viscous damping for rotation")]),
        ("PMASS", ("M", "Mass value"), "Scalar mass", [])):
    per = 2 + len(extra)
    count = 8 // per
    fields = []
    for n in range(1, count + 1):
        fields.append(ident("PID%d" % n, "Property identification number", req=(n == 1)))
        fields.append(r("%s%d" % (value[0], n), value[1]))
        fields += [r("%s%d" % (e, n), d) for e, d in extra]
    add(name, PROPERTY, "%s properties, up to %d per card." % (what, count), *fields)

add("PGAP", PROPERTY, "Gap element property.",
    ident("PID", "Property identification number"),
    r("U0", "Initial gap opening", default="0.0"),
    r("F0", "Preload", default="0.0", lim=NONNEG),
    r("KA", "Axial stiffness when closed", req=True, lim=POS),
    r("KB", "Axial stiffness when open", lim=NONNEG, default="1.0E-14*KA"),
    r("KT", "Transverse stiffness when closed", lim=NONNEG, default="MU1*KA"),
    r("MU1", "Coefficient of static friction", lim=NONNEG, default="0.0"),
    r("MU2", "Coefficient of kinetic friction", lim=NONNEG, default="MU1"),
    r("TMAX", "Maximum penetration allowed", default="0.0"),
    r("MAR", "Maximum adjustment ratio", default="100.0"),
    r("TRMIN", "Lower bound of the penetration adjustment", default="0.001",
      lim=(CLOSED, 0, 1)))

add("PSOLID", PROPERTY, "Solid element property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number", cards=SOLID_MATS, req=True),
    cid("CORDM", "Material coordinate system; -1 for the element system", lim=(GE, -1)),
    i("IN", "Integration network (0 to 3, or BUBBLE, TWO, THREE)", alt=CHAR,
      altchars=["BUBBLE", "TWO", "THREE"]),
    i("STRESS", "Location of stress output (0 or 1, or GRID, GAUSS)", alt=CHAR,
      altchars=["GRID", "GAUSS"]),
    i("ISOP", "Integration scheme (0 or 1, or REDUCED, FULL)", alt=CHAR,
      altchars=["REDUCED", "FULL"]),
    c("FCTN", "Fluid or structure", ["SMECH", "PFLUID", "FFLUID"], default="SMECH"))

add("PWELD", PROPERTY, "Weld connector property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number", cards=["MAT1"], req=True),
    r("D", "Diameter of the connector", req=True, lim=POS),
    blank(), blank(),
    c("MSET", "Whether the connection is made by constraints", ["ON", "OFF"],
      default="OFF"),
    blank(),
    c("TYPE", "Type of the connection (blank, or SPOT)", ["SPOT"]),
    r("LDMIN", "Smallest ratio of length to diameter", default="0.2"),
    r("LDMAX", "Largest ratio of length to diameter", default="5.0"))

add("PFAST", PROPERTY, "Fastener property.",
    ident("PID", "Property identification number"),
    r("D", "Diameter of the fastener", req=True, lim=POS),
    cid("MCID", "Element stiffness coordinate system", default="-1", lim=(GE, -1)),
    i("MFLAG", "0: MCID is relative, 1: MCID is absolute", lim=(CLOSED, 0, 1),
      default="0"),
    r("KT1", "Stiffness in translation 1", req=True),
    r("KT2", "Stiffness in translation 2", req=True),
    r("KT3", "Stiffness in translation 3", req=True),
    r("KR1", "Stiffness in rotation 1", default="0.0"),
    r("KR2", "Stiffness in rotation 2", default="0.0"),
    r("KR3", "Stiffness in rotation 3", default="0.0"),
    r("MASS", "Lumped mass of the fastener", default="0.0"),
    r("GE", "Structural damping", default="0.0"))

add("PLPLANE", PROPERTY, "Hyperelastic plane strain or axisymmetric property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number", req=True),
    cid("CID", "Coordinate system for output", default=None),
    c("STR", "Location of stress and strain output", ["GRID", "GAUSS"], default="GRID"))

add("PLSOLID", PROPERTY, "Hyperelastic solid property.",
    ident("PID", "Property identification number"),
    mid("MID", "Material identification number", req=True),
    c("STR", "Location of stress and strain output", ["GRID", "GAUSS"], default="GRID"))

# ---------------------------------------------------------------- more materials

TREF_GE = [r("TREF", "Reference temperature"), r("GE", "Structural damping coefficient")]
LIMITS = [r("ST", "Stress limit in tension", lim=NONNEG),
          r("SC", "Stress limit in compression", lim=NONNEG),
          r("SS", "Stress limit in shear", lim=NONNEG)]

add("MAT2", MATERIAL, "Anisotropic material for shell elements.",
    ident("MID", "Material identification number"),
    *[r("G%s" % ij, "Term %s of the material property matrix" % ij)
      for ij in ("11", "12", "13", "22", "23", "33")],
    r("RHO", "Mass density"),
    r("A1", "Thermal expansion coefficient 1"),
    r("A2", "Thermal expansion coefficient 2"),
    r("A3", "Thermal expansion coefficient 3"),
    *TREF_GE, *LIMITS,
    cid("MCSID", "Material coordinate system for output", default=None))

add("MAT3", MATERIAL, "Orthotropic material for axisymmetric elements.",
    ident("MID", "Material identification number"),
    r("EX", "Young's modulus in the radial direction"),
    r("ETH", "Young's modulus in the circumferential direction"),
    r("EZ", "Young's modulus in the axial direction"),
    r("NUXTH", "Poisson's ratio, radial-circumferential"),
    r("NUTHZ", "Poisson's ratio, circumferential-axial"),
    r("NUZX", "Poisson's ratio, axial-radial"),
    r("RHO", "Mass density"),
    blank(), blank(),
    r("GZX", "Shear modulus"),
    r("AX", "Thermal expansion coefficient, radial"),
    r("ATH", "Thermal expansion coefficient, circumferential"),
    r("AZ", "Thermal expansion coefficient, axial"),
    *TREF_GE)

add("MAT4", MATERIAL, "Isotropic material for heat transfer.",
    ident("MID", "Material identification number"),
    r("K", "Thermal conductivity"),
    r("CP", "Heat capacity per unit mass", lim=NONNEG),
    r("RHO", "Density", default="1.0", lim=POS),
    r("H", "Free convection heat transfer coefficient", lim=NONNEG),
    r("MU", "Dynamic viscosity", lim=POS),
    r("HGEN", "Heat generation capability", default="1.0", lim=NONNEG),
    r("REFENTH", "Reference enthalpy"),
    r("TCH", "Lower temperature of the phase change range"),
    r("TDELTA", "Width of the phase change range", lim=NONNEG),
    r("QLAT", "Latent heat of the phase change", lim=POS))

add("MAT5", MATERIAL, "Anisotropic material for heat transfer.",
    ident("MID", "Material identification number"),
    *[r("K%s" % ij, "Thermal conductivity term %s" % ij, default="0.0")
      for ij in ("XX", "XY", "XZ", "YY", "YZ", "ZZ")],
    r("CP", "Heat capacity per unit mass", lim=NONNEG),
    r("RHO", "Density", default="1.0", lim=POS),
    r("HGEN", "Heat generation capability", default="1.0", lim=NONNEG))

add("MAT8", MATERIAL, "Orthotropic material for shell elements.",
    ident("MID", "Material identification number"),
    r("E1", "Modulus of elasticity in the longitudinal direction", req=True),
    r("E2", "Modulus of elasticity in the lateral direction", req=True),
    r("NU12", "Poisson's ratio for uniaxial loading in direction 1", req=True),
    r("G12", "In-plane shear modulus", default="0.0"),
    r("G1Z", "Transverse shear modulus in the 1-Z plane"),
    r("G2Z", "Transverse shear modulus in the 2-Z plane"),
    r("RHO", "Mass density", default="0.0"),
    r("A1", "Thermal expansion coefficient, direction 1", default="0.0"),
    r("A2", "Thermal expansion coefficient, direction 2", default="0.0"),
    r("TREF", "Reference temperature", default="0.0"),
    r("XT", "Allowable stress in tension, direction 1"),
    r("XC", "Allowable stress in compression, direction 1"),
    r("YT", "Allowable stress in tension, direction 2"),
    r("YC", "Allowable stress in compression, direction 2"),
    r("S", "Allowable in-plane shear stress"),
    r("GE", "Structural damping coefficient", default="0.0"),
    r("F12", "Interaction term of the Tsai-Wu theory"),
    r("STRN", "1.0 when the allowables are strains", lim=(CLOSED, 0, 1)))

MAT9_TERMS = [a + b for n, a in enumerate("123456") for b in "123456"[n:]]

add("MAT9", MATERIAL, "Anisotropic material for solid elements.",
    ident("MID", "Material identification number"),
    *[r("G" + ij, "Term %s of the material property matrix" % ij, default="0.0")
      for ij in MAT9_TERMS],
    r("RHO", "Mass density", default="0.0"),
    *[r("A%d" % n, "Thermal expansion coefficient %d" % n) for n in range(1, 7)],
    *TREF_GE)

add("MAT10", MATERIAL, "Fluid material for acoustic and fluid elements.",
    ident("MID", "Material identification number"),
    r("BULK", "Bulk modulus", lim=POS),
    r("RHO", "Mass density", lim=POS),
    r("C", "Speed of sound", lim=POS),
    r("GE", "Fluid damping coefficient"),
    r("ALPHA", "Normalised admittance coefficient for porous material"))

add("MATS1", MATERIAL, "Stress-dependent (nonlinear) extension of a MAT1 material.",
    mid("MID", "Identification number of the MAT1 material it extends", cards=["MAT1"],
        req=True),
    table("TID", "Stress-strain table (TABLES1) or 0", cards=["TABLES1"]),
    c("TYPE", "Kind of nonlinearity", ["NLELAST", "PLASTIC"], req=True),
    r("H", "Work hardening slope"),
    i("YF", "Yield function (1 to 4)", lim=(CLOSED, 1, 4), default="1"),
    i("HR", "Hardening rule (1 to 3)", lim=(CLOSED, 1, 3), default="1"),
    r("LIMIT1", "Initial yield point"),
    r("LIMIT2", "Internal friction angle for the Mohr-Coulomb and Drucker-Prager yield"))


def matt(name, base, terms):
    fields = [mid("MID", "Identification number of the %s material" % base, cards=[base],
                  req=True)]
    for term in terms:
        if term is None:
            fields.append(blank())
        else:
            fields.append(table("T(%s)" % term, "Table of the temperature dependence of %s"
                                % term, cards=TABLEMS))
    return card(name, MATERIAL, "Temperature dependence of the %s properties." % base, *fields)


CARDS.append(matt("MATT1", "MAT1", ["E", "G", "NU", "RHO", "A", None, "GE",
                                    "ST", "SC", "SS"]))
CARDS.append(matt("MATT2", "MAT2", ["G11", "G12", "G13", "G22", "G23", "G33", "RHO",
                                    "A1", "A2", "A3", None, "GE", "ST", "SC", "SS"]))
CARDS.append(matt("MATT8", "MAT8", ["E1", "E2", "NU12", "G12", "G1Z", "G2Z", "RHO",
                                    "A1", "A2", None, "XT", "XC", "YT", "YC", "S",
                                    "GE", "F12"]))
CARDS.append(matt("MATT9", "MAT9", ["G" + t for t in MAT9_TERMS] + ["RHO"]
                  + ["A%d" % n for n in range(1, 7)] + [None, "GE"]))

# ---------------------------------------------------------------- more loads

for name, what, letter in (("FORCE", "force", "F"), ("MOMENT", "moment", "M")):
    if name == "MOMENT":
        add("MOMENT", LOAD, "Static moment at a grid point: M times the vector N.",
            sid(),
            grid("G", "Loaded grid point", req=True),
            cid("CID", "Coordinate system of the vector N"),
            r("M", "Scale factor", default="0.0"),
            r("N1", "Vector component 1", default="0.0"),
            r("N2", "Vector component 2", default="0.0"),
            r("N3", "Vector component 3", default="0.0"))
    add(name + "1", LOAD, "Static %s at a grid point, directed from G1 to G2." % what,
        sid(),
        grid("G", "Loaded grid point", req=True),
        r(letter, "Magnitude", req=True),
        grid("G1", "Grid point at the tail of the direction", req=True),
        grid("G2", "Grid point at the head of the direction", req=True))
    add(name + "2", LOAD, "Static %s at a grid point, normal to the plane of two vectors."
        % what,
        sid(),
        grid("G", "Loaded grid point", req=True),
        r(letter, "Magnitude", req=True),
        grid("G1", "Tail of the first vector", req=True),
        grid("G2", "Head of the first vector", req=True),
        grid("G3", "Tail of the second vector", req=True),
        grid("G4", "Head of the second vector", req=True))

add("PLOAD", LOAD, "Uniform pressure on a triangle or quadrilateral of grid points.",
    sid(),
    r("P", "Pressure", req=True),
    grid("G1", "Grid point 1", req=True),
    grid("G2", "Grid point 2", req=True),
    grid("G3", "Grid point 3", req=True),
    grid("G4", "Grid point 4; blank for a triangle"))

add("PLOAD1", LOAD, "Concentrated or linearly distributed load on a bar or beam.",
    sid(),
    i("EID", "Loaded element", req=True, fk=ELEMENT, cards=["CBAR", "CBEAM", "CBEND"],
      lim=POS),
    c("TYPE", "Load type and direction", ["FX", "FY", "FZ", "FXE", "FYE", "FZE",
                                          "MX", "MY", "MZ", "MXE", "MYE", "MZE"], req=True),
    c("SCALE", "How X1 and X2 are measured", ["LE", "FR", "LEPR", "FRPR"], req=True),
    r("X1", "Start of the load along the element", req=True, lim=NONNEG),
    r("P1", "Load intensity at X1", req=True),
    r("X2", "End of the load along the element", lim=NONNEG),
    r("P2", "Load intensity at X2"))

SHELLS = ["CQUAD4", "CQUAD8", "CQUADR", "CTRIA3", "CTRIA6", "CTRIAR", "CSHEAR"]

add("PLOAD2", LOAD, "Uniform pressure on shell elements.",
    sid(),
    r("P", "Pressure", req=True),
    i("EID1", "First loaded element", req=True, fk=ELEMENT, cards=SHELLS, lim=POS),
    i("EID", "Further loaded elements", rep=True, fk=ELEMENT, cards=SHELLS, lim=POS),
    alt=[same(2), same(3), same(4),
         c("THRU", "Keyword of the range form", ["THRU"], req=True),
         i("EID2", "Last element of the range", req=True, fk=ELEMENT, cards=SHELLS,
           lim=POS)])

PLOAD4_TAIL = [
    cid("CID", "Coordinate system of the load direction N"),
    r("N1", "Load direction, first component"),
    r("N2", "Load direction, second component"),
    r("N3", "Load direction, third component"),
    c("SORL", "Surface or line load", ["SURF", "LINE"], default="SURF"),
    c("LDIR", "Direction of a line load", ["X", "Y", "Z", "TANG", "NORM"], default="NORM"),
]
FACE_ELEMENTS = SHELLS + ["CHEXA", "CPENTA", "CTETRA", "CPYRAM"]

add("PLOAD4", LOAD, "Pressure on a face of a shell or solid element, or on a range of shell "
    "elements.",
    sid(),
    i("EID", "Loaded element", req=True, fk=ELEMENT, cards=FACE_ELEMENTS, lim=POS),
    r("P1", "Pressure at corner 1", req=True),
    r("P2", "Pressure at corner 2", default="P1"),
    r("P3", "Pressure at corner 3", default="P1"),
    r("P4", "Pressure at corner 4", default="P1"),
    grid("G1", "Corner grid point of the loaded solid face"),
    grid("G3/G4", "Diagonal corner of a hexahedron face, or the point off a tetrahedron face",
         lim=NONNEG),
    *PLOAD4_TAIL,
    alt=[same(2), same(3), same(4), same(5), same(6), same(7),
         c("THRU", "Keyword of the range form", ["THRU"], req=True),
         i("EID2", "Last element of the range", req=True, fk=ELEMENT, cards=SHELLS,
           lim=POS),
         *[same(n) for n in range(12, 18)]])

add("GRAV", LOAD, "Acceleration or gravity load on the whole model.",
    sid(),
    cid("CID", "Coordinate system of the vector N"),
    r("A", "Acceleration scale factor", req=True),
    r("N1", "Acceleration vector, first component", default="0.0"),
    r("N2", "Acceleration vector, second component", default="0.0"),
    r("N3", "Acceleration vector, third component", default="0.0"),
    i("MB", "0: CID is in the main bulk data, -1: in the superelement", default="0",
      lim=(CLOSED, -1, 0)))

add("ACCEL", LOAD, "Acceleration load varying along one axis.",
    sid(),
    cid("CID", "Coordinate system of the vector N and the locations"),
    r("N1", "Acceleration direction, first component"),
    r("N2", "Acceleration direction, second component"),
    r("N3", "Acceleration direction, third component"),
    c("DIR", "Axis along which the acceleration varies", ["X", "Y", "Z"], req=True),
    nl(),
    r("LOC", "Location along DIR", rep=True),
    r("VAL", "Acceleration scale factor at LOC", rep=True))

add("ACCEL1", LOAD, "Acceleration load at a list of grid points.",
    sid(),
    cid("CID", "Coordinate system of the vector N"),
    r("A", "Acceleration scale factor", req=True),
    r("N1", "Acceleration vector, first component", default="0.0"),
    r("N2", "Acceleration vector, second component", default="0.0"),
    r("N3", "Acceleration vector, third component", default="0.0"),
    nl(),
    grid("GRIDID", "Loaded grid point, or THRU between two IDs", rep=True, thru=True))

add("RFORCE", LOAD, "Centrifugal load from rotation about an axis.",
    sid(),
    grid("G", "Grid point on the axis of rotation; 0 for the origin", lim=NONNEG),
    cid("CID", "Coordinate system of the rotation vector R"),
    r("A", "Scale factor of the rotational speed (revolutions per unit time)",
      default="0.0"),
    r("R1", "Rotation vector, first component", default="0.0"),
    r("R2", "Rotation vector, second component", default="0.0"),
    r("R3", "Rotation vector, third component", default="0.0"),
    i("METHOD", "1: loads from the mass matrix, 2: lumped mass", lim=(CLOSED, 1, 2),
      default="1"),
    r("RACC", "Scale factor of the rotational acceleration", default="0.0"),
    i("MB", "0: CID is in the main bulk data, -1: in the superelement", default="0",
      lim=(CLOSED, -1, 0)),
    i("IDRF", "RFORCE identification for superelement use", default="0", lim=NONNEG))

for name, what, cards in (("LOAD", "static loads", STATIC_LOADS),
                          ("DLOAD", "dynamic loads", DYNAMIC_LOADS)):
    add(name, LOAD, "Linear combination of %s: S times the sum of Si times set Li." % what,
        sid(),
        r("S", "Overall scale factor", req=True),
        r("SI", "Scale factor of the following load set", rep=True, refname="Si"),
        i("LI", "Load set identification number", rep=True, fk=LOAD, cards=cards, lim=POS,
          refname="Li"))

for name, what, value in (("DAREA", "Scale factors of dynamic loads", ("A", "Scale factor")),
                          ("DELAY", "Time delays of dynamic loads", ("T", "Time delay")),
                          ("DPHASE", "Phase leads of dynamic loads",
                           ("TH", "Phase lead in degrees"))):
    add(name, LOAD, what + " at up to two components.",
        sid(),
        grid("P1", "Grid, extra or scalar point", cards=DPOINTS, req=True),
        i("C1", "Component (0 to 6)", lim=COMP),
        r(value[0] + "1", value[1]),
        grid("P2", "Grid, extra or scalar point", cards=DPOINTS),
        i("C2", "Component (0 to 6)", lim=COMP),
        r(value[0] + "2", value[1]))

EXCITE = dict(fk=LOAD, cards=["DAREA", "LSEQ", "TEMPBC"] + STATIC_LOADS, lim=POS)
LOAD_TYPE = dict(alt=CHAR, altchars=["LOAD", "DISP", "VELO", "ACCE", "L", "D", "V", "A"],
                 default="0")

add("RLOAD1", LOAD, "Frequency-dependent load: A (C(f) + iD(f)) with delay and phase.",
    sid(),
    i("EXCITEID", "Set of the spatial distribution of the load", req=True, **EXCITE),
    i("DELAY", "DELAY set, or the delay itself (real)", alt=REAL, fk=LOAD,
      cards=["DELAY"], lim=NONNEG),
    i("DPHASE", "DPHASE set, or the phase lead itself in degrees (real)", alt=REAL, fk=LOAD,
      cards=["DPHASE"], lim=NONNEG),
    table("TC", "Table of the real part C(f), or C itself (real)", alt=REAL),
    table("TD", "Table of the imaginary part D(f), or D itself (real)", alt=REAL),
    i("TYPE", "Kind of excitation: 0 or LOAD, 1 DISP, 2 VELO, 3 ACCE", lim=(CLOSED, 0, 3),
      **LOAD_TYPE))

add("RLOAD2", LOAD, "Frequency-dependent load: A B(f) exp(i(phi(f) + theta - 2 pi f tau)).",
    sid(),
    i("EXCITEID", "Set of the spatial distribution of the load", req=True, **EXCITE),
    i("DELAY", "DELAY set, or the delay itself (real)", alt=REAL, fk=LOAD,
      cards=["DELAY"], lim=NONNEG),
    i("DPHASE", "DPHASE set, or the phase lead itself in degrees (real)", alt=REAL, fk=LOAD,
      cards=["DPHASE"], lim=NONNEG),
    table("TB", "Table of the amplitude B(f)"),
    table("TP", "Table of the phase phi(f) in degrees"),
    i("TYPE", "Kind of excitation: 0 or LOAD, 1 DISP, 2 VELO, 3 ACCE", lim=(CLOSED, 0, 3),
      **LOAD_TYPE))

add("TLOAD1", LOAD, "Time-dependent load: A F(t - tau) from a table.",
    sid(),
    i("EXCITEID", "Set of the spatial distribution of the load", req=True, **EXCITE),
    i("DELAY", "DELAY set, or the delay itself (real)", alt=REAL, fk=LOAD,
      cards=["DELAY"], lim=NONNEG),
    i("TYPE", "Kind of excitation: 0 or LOAD, 1 DISP, 2 VELO, 3 ACCE", lim=(CLOSED, 0, 3),
      **LOAD_TYPE),
    table("TID", "Table of F(t)", req=True, lim=POS),
    r("US0", "Initial displacement factor for enforced motion", default="0.0"),
    r("VS0", "Initial velocity factor for enforced motion", default="0.0"))

add("TLOAD2", LOAD, "Time-dependent load: a damped oscillation between T1 and T2.",
    sid(),
    i("EXCITEID", "Set of the spatial distribution of the load", req=True, **EXCITE),
    i("DELAY", "DELAY set, or the delay itself (real)", alt=REAL, fk=LOAD,
      cards=["DELAY"], lim=NONNEG),
    i("TYPE", "Kind of excitation: 0 or LOAD, 1 DISP, 2 VELO, 3 ACCE", lim=(CLOSED, 0, 3),
      **LOAD_TYPE),
    r("T1", "Time at which the load starts", default="0.0"),
    r("T2", "Time at which the load ends", default="0.0"),
    r("F", "Frequency in cycles per unit time", default="0.0", lim=NONNEG),
    r("P", "Phase angle in degrees", default="0.0"),
    r("C", "Exponent of the exponential term", default="0.0"),
    r("B", "Growth exponent of the time term", default="0.0"),
    r("US0", "Initial displacement factor for enforced motion", default="0.0"),
    r("VS0", "Initial velocity factor for enforced motion", default="0.0"))

add("TEMP", LOAD, "Temperatures at grid points for thermal loading and material "
    "properties.",
    sid(),
    *[f for n in range(1, 4) for f in (
        grid("G%d" % n, "Grid point", req=(n == 1)),
        r("T%d" % n, "Temperature", req=(n == 1)))])

add("TEMPD", LOAD, "Default temperature of the grid points of up to four sets.",
    *[f for n in range(1, 5) for f in (
        sid("SID%d" % n, "Temperature set identification number", req=(n == 1)),
        r("T%d" % n, "Default temperature", req=(n == 1)))])

PLATES = ["CQUAD4", "CQUAD8", "CQUADR", "CTRIA3", "CTRIA6", "CTRIAR"]

add("TEMPP1", LOAD, "Temperature field of plate elements: mean and gradient.",
    sid(),
    i("EID1", "First element", req=True, fk=ELEMENT, cards=PLATES, lim=POS),
    r("TBAR", "Temperature at the mid-surface", req=True),
    r("TPRIME", "Effective linear thermal gradient"),
    r("T1", "Temperature at the fibre distance Z1"),
    r("T2", "Temperature at the fibre distance Z2"),
    nl(),
    i("EID", "Further element with the same temperatures, or THRU between two IDs",
      rep=True, thru=True, fk=ELEMENT, cards=PLATES, lim=POS))

add("LSEQ", LOAD, "Assigns static load vectors to a dynamic excitation set.",
    sid(),
    sid("EXCITEID", "Excitation set that the EXCITEID field of a dynamic load card refers to"),
    i("LID", "Static load set (LOAD, FORCE, ...)", fk=LOAD, cards=STATIC_LOADS + ["LOAD"],
      lim=NONNEG),
    i("TID", "Temperature set (TEMP, TEMPD)", fk=LOAD, cards=["TEMP", "TEMPD"], lim=NONNEG))

# ---------------------------------------------------------------- dynamics and control

NORMS = ["MASS", "MAX", "POINT"]

add("EIGR", OTHER, "Real eigenvalue extraction by a tridiagonal, inverse power or "
    "Lanczos method.",
    ident("SID", "Set identification number (selected by METHOD)"),
    c("METHOD", "Extraction method", ["LAN", "AHOU", "INV", "SINV", "GIV", "MGIV", "HOU",
                                      "MHOU", "AGIV"], default="LAN"),
    r("F1", "Lower end of the frequency range", lim=NONNEG),
    r("F2", "Upper end of the frequency range", lim=NONNEG),
    i("NE", "Estimated number of roots in the range", lim=NONNEG),
    i("ND", "Number of roots wanted", lim=NONNEG),
    blank(), blank(),
    c("NORM", "Normalisation of the eigenvectors", NORMS, default="MASS"),
    grid("G", "Grid or scalar point for NORM=POINT", cards=POINTS),
    i("C", "Component for NORM=POINT (0 to 6)", lim=COMP))

add("EIGRL", OTHER, "Real eigenvalue extraction by the Lanczos method.",
    ident("SID", "Set identification number (selected by METHOD)"),
    r("V1", "Lower end of the frequency range"),
    r("V2", "Upper end of the frequency range"),
    i("ND", "Number of roots wanted", lim=NONNEG),
    i("MSGLVL", "Diagnostic level (0 to 4)", lim=(CLOSED, 0, 4), default="0"),
    i("MAXSET", "Number of vectors in a block or set", lim=POS),
    r("SHFSCL", "Estimate of the first flexible mode frequency"),
    c("NORM", "Normalisation of the eigenvectors", ["MASS", "MAX"], default="MASS"),
    text("OPTION", "Further option as NAME=value", rep=True))

add("EIGC", OTHER, "Complex eigenvalue extraction.",
    ident("SID", "Set identification number (selected by CMETHOD)"),
    c("METHOD", "Extraction method", ["INV", "HESS", "CLAN", "IRAM"], req=True),
    c("NORM", "Normalisation of the eigenvectors", ["MAX", "POINT"], default="MAX"),
    grid("G", "Grid or scalar point for NORM=POINT", cards=POINTS),
    i("C", "Component for NORM=POINT (0 to 6)", lim=COMP),
    r("E", "Convergence criterion", lim=NONNEG),
    i("ND0", "Number of roots wanted (HESS, CLAN, IRAM)", lim=NONNEG),
    blank(),
    r("ALPHAA", "Real part of point A of the search region, or SHIFT for CLAN", rep=True),
    r("OMEGAA", "Imaginary part of point A", rep=True),
    r("ALPHAB", "Real part of point B of the search region", rep=True),
    r("OMEGAB", "Imaginary part of point B", rep=True),
    r("L", "Width of the search region", rep=True, lim=NONNEG),
    i("NE", "Estimated number of roots in the region", rep=True, lim=NONNEG),
    i("ND", "Number of roots wanted in the region", rep=True, lim=NONNEG),
    blank(rep=True))

add("FREQ", OTHER, "Frequencies for frequency response: an explicit list.",
    sid(),
    r("F", "Frequency", rep=True, lim=NONNEG))

add("FREQ1", OTHER, "Frequencies for frequency response: start, step and count.",
    sid(),
    r("F1", "First frequency", default="0.0", lim=NONNEG),
    r("DF", "Frequency increment", req=True, lim=POS),
    i("NDF", "Number of increments", default="1", lim=POS))

add("FREQ2", OTHER, "Frequencies for frequency response: logarithmic steps between two "
    "values.",
    sid(),
    r("F1", "First frequency", req=True, lim=POS),
    r("F2", "Last frequency", req=True, lim=POS),
    i("NF", "Number of logarithmic intervals", default="1", lim=POS))

add("FREQ3", OTHER, "Frequencies for modal frequency response between the natural "
    "frequencies.",
    sid(),
    r("F1", "Lower end of the modal frequency range", req=True, lim=NONNEG),
    r("F2", "Upper end of the modal frequency range", default="F1", lim=NONNEG),
    c("TYPE", "Linear or logarithmic spacing", ["LINEAR", "LOG"], default="LINEAR"),
    i("NEF", "Number of excitation frequencies between modes", default="10", lim=POS),
    r("CLUSTER", "Clustering of the frequencies near the ends", default="1.0", lim=POS))

add("FREQ4", OTHER, "Frequencies for modal frequency response spread around the natural "
    "frequencies.",
    sid(),
    r("F1", "Lower end of the modal frequency range", default="0.0", lim=NONNEG),
    r("F2", "Upper end of the modal frequency range", default="1.0E20", lim=NONNEG),
    r("FSPD", "Frequency spread, plus or minus the fraction of each natural frequency",
      default="0.10", lim=(OPEN, 0, 1)),
    i("NFM", "Number of evenly spaced frequencies per spread mode", default="3", lim=POS))

add("TSTEP", OTHER, "Time steps for transient response.",
    ident("SID", "Set identification number (selected by TSTEP)"),
    i("N1", "Number of time steps of the first interval", lim=POS),
    r("DT1", "Time step of the first interval", lim=POS),
    i("NO1", "Output every NO1 steps", default="1", lim=POS),
    nl(),
    blank(rep=True),
    i("N", "Number of time steps of the interval", rep=True, lim=POS),
    r("DT", "Time step of the interval", rep=True, lim=POS),
    i("NO", "Output every NO steps", rep=True, lim=POS),
    blank(rep=True), blank(rep=True), blank(rep=True), blank(rep=True))

CONV = ["U", "P", "W", "UP", "PU", "UW", "WU", "PW", "WP", "UPW", "UWP", "PUW", "PWU",
        "WUP", "WPU", "UV", "PV", "WV", "UPV", "UPWV"]

add("NLPARM", OTHER, "Parameters of a nonlinear static solution.",
    ident("ID", "Identification number (selected by NLPARM)"),
    i("NINC", "Number of load increments", default="10", lim=NONNEG),
    r("DT", "Time increment for creep", default="0.0", lim=NONNEG),
    c("KMETHOD", "Stiffness update method", ["AUTO", "ITER", "SEMI", "FNT", "PFNT"],
      default="AUTO"),
    i("KSTEP", "Iterations before the stiffness is updated", default="5"),
    i("MAXITER", "Iteration limit per load increment", default="25", lim=(NE, 0)),
    c("CONV", "Convergence criteria: U displacement, P load, W work", CONV, default="PW"),
    c("INTOUT", "Output of intermediate results", ["YES", "NO", "ALL"], default="NO"),
    r("EPSU", "Error tolerance for displacement", default="0.01"),
    r("EPSP", "Error tolerance for load", default="0.01"),
    r("EPSW", "Error tolerance for work", default="0.01"),
    i("MAXDIV", "Limit of diverging iterations", default="3"),
    i("MAXQN", "Maximum quasi-Newton correction vectors", default="MAXITER", lim=NONNEG),
    i("MAXLS", "Maximum line searches per iteration", default="4", lim=NONNEG),
    r("FSTRESS", "Fraction of the effective stress used to limit the subincrement",
      default="0.2", lim=(OPEN, 0, 1)),
    r("LSTOL", "Line search tolerance", default="0.5", lim=(OPEN, 0.01, 0.9)),
    i("MAXBIS", "Maximum bisections per load increment", default="5"),
    blank(), blank(), blank(),
    r("MAXR", "Maximum ratio of the adjusted arc length to the initial one",
      default="20.0", lim=(GE, 1)),
    blank(),
    r("RTOLB", "Maximum rotation per iteration in degrees", default="20.0", lim=POS))

add("TSTEPNL", OTHER, "Time steps and parameters of a nonlinear transient solution.",
    ident("ID", "Identification number (selected by TSTEPNL)"),
    i("NDT", "Number of time steps", req=True, lim=(GE, 4)),
    r("DT", "Time increment", req=True, lim=POS),
    i("NO", "Output every NO steps", default="1", lim=POS),
    c("METHOD", "Stiffness update method", ["AUTO", "ITER", "ADAPT", "SEMI", "FNT", "PFNT",
                                            "TSTEP"], default="ADAPT"),
    i("KSTEP", "Steps before the stiffness is updated", default="2"),
    i("MAXITER", "Iteration limit per time step", default="10", lim=(NE, 0)),
    c("CONV", "Convergence criteria: U displacement, P load, W work", CONV, default="PW"),
    r("EPSU", "Error tolerance for displacement", default="1.E-2"),
    r("EPSP", "Error tolerance for load", default="1.E-3"),
    r("EPSW", "Error tolerance for work", default="1.E-6"),
    i("MAXDIV", "Limit of diverging iterations", default="2"),
    i("MAXQN", "Maximum quasi-Newton correction vectors", default="10", lim=NONNEG),
    i("MAXLS", "Maximum line searches per iteration", default="2", lim=NONNEG),
    r("FSTRESS", "Fraction of the effective stress used to limit the subincrement",
      default="0.2", lim=(OPEN, 0, 1)),
    blank(),
    i("MAXBIS", "Maximum bisections per time step", default="5"),
    i("ADJUST", "Time step skip factor for automatic adjustment", default="5", lim=NONNEG),
    i("MSTEP", "Number of steps per period of the dominant response", default="0"),
    r("RB", "Bounds for keeping the step size constant", default="0.75"),
    r("MAXR", "Maximum ratio of the adjusted step size to the initial one", default="16.0"),
    r("UTOL", "Tolerance on displacement or temperature increments", default="0.1"),
    r("RTOLB", "Maximum rotation per iteration in degrees", default="20.0", lim=POS))

add("NLPCI", OTHER, "Arc-length continuation for a nonlinear static solution.",
    i("ID", "Identification number of the NLPARM card it goes with", req=True,
      fk=OTHER, cards=["NLPARM"], lim=POS),
    c("TYPE", "Constraint type", ["CRIS", "RIKS", "MRIKS"], default="CRIS"),
    r("MINALR", "Minimum ratio of the adjusted arc length to the initial one",
      default="0.25", lim=POS),
    r("MAXALR", "Maximum ratio of the adjusted arc length to the initial one",
      default="4.0", lim=POS),
    r("SCALE", "Scale factor for controlling the loading contribution", default="0.0",
      lim=NONNEG),
    blank(),
    i("DESITER", "Desired number of iterations for convergence", default="12", lim=POS),
    i("MXINC", "Maximum number of controlled increments", default="20", lim=POS))

# ENDT may stand in either of the two fields after the last pair.
XY_END = dict(alt=CHAR, altchars=["ENDT", "SKIP"])


def xy_table(name, family, desc, head, xname="X", yname="Y"):
    return card(name, family, desc,
                ident("TID", "Table identification number"),
                *head,
                nl(),
                r(xname, "Abscissa of a point; ENDT ends the table, SKIP skips a pair",
                  rep=True, **XY_END),
                r(yname, "Ordinate of the point; ENDT ends the table", rep=True, **XY_END))


# Typed loosely: an integer or a keyword, whichever the deck's solver version writes.
EXTRAP = i("EXTRAP", "Extrapolation option beyond the table's ends", alt=CHAR)

AXES = [c("XAXIS", "Scale of the abscissa", ["LINEAR", "LOG"], default="LINEAR"),
        c("YAXIS", "Scale of the ordinate", ["LINEAR", "LOG"], default="LINEAR")]


def shifted(count):
    fields = [r("X1", "Shift of the abscissa", req=True)]
    if count > 1:
        fields.append(r("X2", "Scale of the abscissa", req=True, lim=(NE, 0)))
    if count > 2:
        fields += [r("X3", "Lower end of the abscissa range", req=True),
                   r("X4", "Upper end of the abscissa range", req=True)]
    return fields


for stem, family_desc in (("TABLED", "dynamic loads"), ("TABLEM", "material properties")):
    CARDS.append(xy_table(stem + "1", OTHER, "Table of (x, y) pairs for %s, linear or "
                          "logarithmic interpolation." % family_desc, AXES + [EXTRAP]))
    CARDS.append(xy_table(stem + "2", OTHER, "Table of (x, y) pairs for %s, y(x - X1)."
                          % family_desc, shifted(1)))
    CARDS.append(xy_table(stem + "3", OTHER, "Table of (x, y) pairs for %s, y((x - X1) / X2)."
                          % family_desc, shifted(2)))
    CARDS.append(card(stem + "4", OTHER, "Polynomial for %s: the sum of Ai ((x - X1) / X2)^i "
                      "within X3 and X4." % family_desc,
                      ident("TID", "Table identification number"),
                      *shifted(4),
                      nl(),
                      r("A", "Coefficient of the polynomial; ENDT ends the list", rep=True,
                        alt=CHAR, altchars=["ENDT"])))

add("TABDMP1", OTHER, "Modal damping as a table of (frequency, damping) pairs.",
    ident("TID", "Table identification number"),
    c("TYPE", "Damping form: G structural, CRIT critical, Q amplification", ["G", "CRIT", "Q"],
      default="G"),
    nl(),
    r("F", "Natural frequency; ENDT ends the table, SKIP skips a pair", rep=True, **XY_END),
    r("G", "Damping value at F", rep=True, **XY_END))

add("TABLES1", OTHER, "Stress-strain or other material curve as (x, y) pairs.",
    ident("TID", "Table identification number"),
    i("TYPE", "1: stress-strain, 2: equivalent stress-equivalent plastic strain",
      lim=(CLOSED, 1, 2), default="1"),
    nl(),
    r("X", "Abscissa (strain); ENDT ends the table", rep=True, **XY_END),
    r("Y", "Ordinate (stress)", rep=True, **XY_END))

add("TABLEST", OTHER, "Temperature dependence of a stress-strain curve.",
    ident("TID", "Table identification number"),
    nl(),
    r("T", "Temperature; ENDT ends the table", rep=True, alt=CHAR, altchars=["ENDT"]),
    table("TIDT", "TABLES1 stress-strain table at temperature T; ENDT ends the table",
          cards=["TABLES1"], rep=True, refname="TID(T)", alt=CHAR, altchars=["ENDT"]))

# ---------------------------------------------------------------- output and sets

add("SET1", OTHER, "List of grid points or elements.",
    ident("SID", "Set identification number"),
    i("ID", "Point or element ID, or THRU between two IDs", rep=True, thru=True, lim=POS))

add("SET3", OTHER, "List of items of one kind.",
    ident("SID", "Set identification number"),
    c("DES", "Kind of the items", ["GRID", "ELEM", "POINT", "PROP"], req=True),
    i("ID", "Item ID, or THRU between two IDs", rep=True, thru=True, lim=POS))

add("DTI", OTHER, "Direct table input: a header record and numbered records of values.",
    c("NAME", "Table name", req=True),
    i("IREC", "Record number; 0 for the header record", req=True, lim=NONNEG),
    text("V", "Value of the record (integer, real, character or ENDREC)", rep=True))

DMIG_TYPES = (CLOSED, 1, 4)

add("DMIG", OTHER, "Direct matrix input at grid, scalar and extra points: header or column.",
    c("NAME", "Matrix name", req=True),
    i("0", "0 marks the header card", req=True, lim=(EQ, 0)),
    i("IFO", "Form of the matrix: 1 square, 2 general rectangular, 6 symmetric, "
      "9 rectangular by columns", req=True, lim=(CLOSED, 1, 9)),
    i("TIN", "Type of the input values: 1 real, 2 double, 3 complex, 4 complex double",
      req=True, lim=DMIG_TYPES),
    i("TOUT", "Type of the matrix to be created (0 to 4)", lim=(CLOSED, 0, 4),
      default="0"),
    i("POLAR", "0: real and imaginary parts, 1: amplitude and phase", lim=(CLOSED, 0, 1),
      default="0"),
    blank(),
    i("NCOL", "Number of columns of a rectangular matrix", lim=POS),
    alt=[same(2),
         grid("GJ", "Grid, scalar or extra point of the column", cards=DPOINTS, req=True,
              at=3),
         i("CJ", "Component of the column (0 to 6; 0 or blank for a scalar or extra point)",
           lim=COMP),
         blank(),
         grid("G", "Grid, scalar or extra point of the row", cards=DPOINTS, rep=True),
         i("C", "Component of the row (0 to 6)", lim=COMP, rep=True),
         r("A", "Real part or amplitude of the term", rep=True),
         r("B", "Imaginary part or phase of the term", rep=True)])

# ---------------------------------------------------------------- optimisation

add("DESVAR", OTHER, "Design variable for optimisation.",
    ident("ID", "Design variable identification number"),
    c("LABEL", "Label of the design variable", req=True),
    r("XINIT", "Initial value", req=True),
    r("XLB", "Lower bound", default="-1.0E20"),
    r("XUB", "Upper bound", default="1.0E20"),
    r("DELXV", "Fractional change allowed in one design cycle", lim=POS),
    i("DDVAL", "DDVAL card of discrete values", lim=POS))

PROP_TYPES = ["PSHELL", "PCOMP", "PCOMPG", "PSHEAR", "PBAR", "PBARL", "PBEAM", "PBEAML",
              "PBEND", "PROD", "PTUBE", "PBUSH", "PBUSH1D", "PELAS", "PDAMP", "PVISC",
              "PGAP", "PSOLID", "PMASS", "PWELD", "PFAST", "CONM2", "CONM1", "CELAS2",
              "CDAMP2", "CMASS2"]

add("DVPREL1", OTHER, "Property defined as a linear function of design variables.",
    ident("ID", "Identification number"),
    c("TYPE", "Property card name", PROP_TYPES, req=True),
    i("PID", "Property identification number", req=True, fk=PROPERTY, lim=POS),
    c("PNAME", "Property name, or FID: field position (integer)", alt=INT, req=True,
      refname="PNAME/FID"),
    r("PMIN", "Minimum value of the property", default="-1.0E35"),
    r("PMAX", "Maximum value of the property", default="1.0E20"),
    r("C0", "Constant term", default="0.0"),
    nl(),
    i("DVID", "Design variable", rep=True, fk=OTHER, cards=["DESVAR"], lim=POS),
    r("COEF", "Coefficient of the design variable", rep=True))

SECTION_KEYS = ["DESVAR", "DTABLE", "DRESP1", "DNODE", "DVPREL1", "DVCREL1", "DVMREL1",
                "DVPREL2", "DVCREL2", "DVMREL2", "DRESP2", "DVLREL1"]


def sections():
    return [c("KEY", "Kind of the IDs that follow (DESVAR, DTABLE, DRESP1, DNODE, ...); "
              "blank on further lines of the same kind", SECTION_KEYS, rep=True, at=12),
            *[i("ID%d" % n, "Identification number, or label of a DTABLE constant",
                rep=True, alt=CHAR) for n in range(1, 8)]]


add("DVPREL2", OTHER, "Property defined by an equation of design variables and constants.",
    ident("ID", "Identification number"),
    c("TYPE", "Property card name", PROP_TYPES, req=True),
    i("PID", "Property identification number", req=True, fk=PROPERTY, lim=POS),
    c("PNAME", "Property name, or FID: field position (integer)", alt=INT, req=True,
      refname="PNAME/FID"),
    r("PMIN", "Minimum value of the property", default="-1.0E35"),
    r("PMAX", "Maximum value of the property", default="1.0E20"),
    i("EQID", "DEQATN equation", req=True, fk=OTHER, cards=["DEQATN"], lim=POS),
    *sections())

RTYPES = ["DISP", "STRESS", "STRAIN", "FORCE", "WEIGHT", "VOLUME", "EIGN", "FREQ", "LAMA",
          "CEIG", "SPCFORCE", "ESE", "GPFORCE", "FRDISP", "FRVELO", "FRACCL", "FRSPCF",
          "FRSTRE", "FRSTRN", "FRFORC", "PSDDISP", "PSDVELO", "PSDACCL", "RMSDISP",
          "RMSVELO", "RMSACCL", "TDISP", "TVELO", "TACCL", "TSPCF", "TFORC", "TSTRE",
          "TSTRN", "COMP", "CSTRESS", "CSTRAIN", "CFAILURE", "CSTRAT", "ABSTRESS", "FLUTTER",
          "STABDER", "TRIM", "DIVERG", "WMPID", "GPFORCP", "ERP", "FATIGUE"]

add("DRESP1", OTHER, "Design response of the analysis results, for optimisation.",
    ident("ID", "Response identification number"),
    c("LABEL", "Label of the response", req=True),
    c("RTYPE", "Response type", RTYPES, req=True),
    c("PTYPE", "Kind of the ATTi: ELEM or a property card name"),
    i("REGION", "Region identification number for constraint screening", lim=POS),
    i("ATTA", "Response attribute (component or item code)", alt=REAL),
    i("ATTB", "Second response attribute (frequency, time, ply or mode)", alt=REAL),
    i("ATT1", "Element, property or grid ID", alt=CHAR, lim=POS),
    i("ATTI", "Further element, property or grid IDs", rep=True, alt=CHAR, lim=POS))

add("DRESP2", OTHER, "Design response given by an equation of design variables, "
    "constants and other responses.",
    ident("ID", "Response identification number"),
    c("LABEL", "Label of the response", req=True),
    i("EQID", "DEQATN equation, or FUNC: a built-in function (character)", req=True,
      alt=CHAR, fk=OTHER, cards=["DEQATN"], lim=POS, refname="EQID/FUNC"),
    i("REGION", "Region identification number for constraint screening", lim=POS),
    c("METHOD", "Method of the built-in function", ["MIN", "MAX"]),
    r("C1", "Constant of the built-in function", default="100.0"),
    r("C2", "Constant of the built-in function", default="0.005"),
    r("C3", "Constant of the built-in function", default="10.0"),
    *sections())

add("DCONSTR", OTHER, "Limits of a design response, for optimisation.",
    sid("DCID", "Design constraint set identification number"),
    i("RID", "Design response (DRESP1, DRESP2)", req=True, fk=OTHER,
      cards=["DRESP1", "DRESP2"], lim=POS),
    r("LALLOW", "Lower limit, or LID: table of the lower limit (integer)", alt=INT,
      default="-1.0E20", refname="LALLOW/LID"),
    r("UALLOW", "Upper limit, or UID: table of the upper limit (integer)", alt=INT,
      default="1.0E20", refname="UALLOW/UID"),
    r("LOWFQ", "Low end of the frequency range", default="0.0", lim=NONNEG),
    r("HIGHFQ", "High end of the frequency range", default="1.0E20", lim=NONNEG))

add("DOPTPRM", SINGLETON, "Parameters of the design optimisation.",
    c("PARAM", "Name of a design optimisation parameter", rep=True),
    i("VAL", "Value of the parameter", rep=True, alt=REAL))

add("DEQATN", OTHER, "Equations for optimisation responses and properties.",
    ident("EQID", "Equation identification number"),
    text("EQUATION", "Equation text, such as F(A,B)=A+B; it may go on over lines",
         rep=True),
    small_field_only=True)

# ---------------------------------------------------------------- aeroelasticity

AERO_LISTS = ["AEFACT"]

add("AERO", OTHER, "Basic parameters of a dynamic aeroelastic analysis.",
    cid("ACSID", "Aerodynamic coordinate system"),
    r("VELOCITY", "Velocity for aerodynamic force data recovery"),
    r("REFC", "Reference length for reduced frequency", default="1.0"),
    r("RHOREF", "Reference density", default="1.0"),
    i("SYMXZ", "Symmetry about the XZ plane: 1 symmetric, 0 none, -1 antisymmetric",
      lim=(CLOSED, -1, 1), default="0"),
    i("SYMXY", "Symmetry about the XY plane: -1 ground effect, 0 none, 1 free surface",
      lim=(CLOSED, -1, 1), default="0"))

add("AEROS", OTHER, "Basic parameters of a static aeroelastic analysis.",
    cid("ACSID", "Aerodynamic coordinate system"),
    cid("RCSID", "Reference coordinate system of the rigid body motions"),
    r("REFC", "Reference chord length", default="1.0"),
    r("REFB", "Reference span", default="1.0"),
    r("REFS", "Reference wing area", default="1.0"),
    i("SYMXZ", "Symmetry about the XZ plane: 1 symmetric, 0 none, -1 antisymmetric",
      lim=(CLOSED, -1, 1), default="0"),
    i("SYMXY", "Symmetry about the XY plane: -1 ground effect, 0 none, 1 free surface",
      lim=(CLOSED, -1, 1), default="0"))

add("AEFACT", OTHER, "List of real numbers for aerodynamic cards (division points, factors).",
    ident("SID", "Set identification number"),
    r("D", "Number of the list", rep=True))

add("PAERO1", PROPERTY, "Property of doublet-lattice panels (CAERO1).",
    ident("PID", "Property identification number"),
    *[i("B%d" % n, "Identification number of an associated body (CAERO2)", lim=NONNEG)
      for n in range(1, 7)])

add("CAERO1", ELEMENT, "Doublet-lattice wing panel divided into aerodynamic boxes.",
    eid("Element identification number of the first box"),
    pid(["PAERO1"], "Property identification number (PAERO1)", req=True),
    cid("CP", "Coordinate system of the corner points"),
    i("NSPAN", "Number of equal spanwise boxes; 0 or blank when LSPAN is given", lim=NONNEG),
    i("NCHORD", "Number of equal chordwise boxes; 0 or blank when LCHORD is given",
      lim=NONNEG),
    table("LSPAN", "AEFACT list of spanwise division points", cards=AERO_LISTS),
    table("LCHORD", "AEFACT list of chordwise division points", cards=AERO_LISTS),
    i("IGID", "Interference group identification number", req=True),
    r("X1", "Leading edge point 1, x", default="0.0"),
    r("Y1", "Leading edge point 1, y", default="0.0"),
    r("Z1", "Leading edge point 1, z", default="0.0"),
    r("X12", "Chord length at point 1", default="0.0", lim=NONNEG),
    r("X4", "Leading edge point 4, x", default="0.0"),
    r("Y4", "Leading edge point 4, y", default="0.0"),
    r("Z4", "Leading edge point 4, z", default="0.0"),
    r("X43", "Chord length at point 4", default="0.0", lim=NONNEG))

add("MKAERO1", OTHER, "Mach numbers and reduced frequencies for the aerodynamic matrices.",
    r("M1", "First Mach number", req=True, lim=NONNEG),
    *[r("M%d" % n, "Further Mach number", lim=NONNEG) for n in range(2, 9)],
    r("K1", "First reduced frequency", req=True, lim=NONNEG),
    *[r("K%d" % n, "Further reduced frequency", lim=NONNEG) for n in range(2, 9)])

add("FLFACT", OTHER, "Densities, Mach numbers, reduced frequencies or velocities for flutter.",
    ident("SID", "Set identification number (FLUTTER and GUST refer to it)"),
    r("F", "Factor", rep=True),
    alt=[same(2),
         r("F1", "First factor of the range", req=True, at=3),
         c("THRU", "Keyword of the range form", ["THRU"], req=True),
         r("FNF", "Last factor of the range", req=True),
         i("NF", "Number of factors in the range", req=True, lim=POS),
         r("FMID", "Factor of the middle of the range (spacing)")])

FLFACTS = ["FLFACT"]

add("FLUTTER", OTHER, "Parameters of a flutter analysis.",
    ident("SID", "Set identification number (selected by FMETHOD)"),
    c("METHOD", "Flutter method", ["K", "PK", "PKNL", "KE", "PKS", "PKNLS"], req=True),
    table("DENS", "FLFACT set of density ratios", cards=FLFACTS, req=True, lim=POS),
    table("MACH", "FLFACT set of Mach numbers", cards=FLFACTS, req=True, lim=POS),
    table("RFREQ", "FLFACT set of reduced frequencies or velocities", cards=FLFACTS,
          req=True, lim=POS),
    c("IMETH", "Interpolation method of the aerodynamic matrices", ["L", "S", "TCUB"],
      default="L"),
    i("NVALUE", "Number of eigenvalues for output, or OMAX: highest frequency (real)",
      alt=REAL, lim=NONNEG, refname="NVALUE/OMAX"),
    r("EPS", "Convergence criterion", default="1.0E-3", lim=POS))

add("AESTAT", OTHER, "Rigid body aerodynamic trim variable.",
    ident("ID", "Identification number"),
    c("LABEL", "Name of the trim variable", req=True))

add("AELIST", OTHER, "List of aerodynamic boxes for control surfaces and splines.",
    ident("SID", "Set identification number"),
    i("E", "Aerodynamic box ID, or THRU between two IDs", rep=True, thru=True, lim=POS))

AELISTS = ["AELIST"]

add("AESURF", OTHER, "Aerodynamic control surface.",
    ident("ID", "Control surface identification number"),
    c("LABEL", "Name of the control surface", req=True),
    cid("CID1", "Hinge line coordinate system of the first box list", default=None,
        req=True),
    table("ALID1", "AELIST of the first box list", cards=AELISTS, req=True, lim=POS),
    cid("CID2", "Hinge line coordinate system of the second box list", default=None),
    table("ALID2", "AELIST of the second box list", cards=AELISTS, lim=POS),
    r("EFF", "Control surface effectiveness", default="1.0"),
    c("LDW", "Linear downwash", ["LDW", "NOLDW"], default="LDW"),
    r("CREFC", "Reference chord length of the hinge moment", default="1.0"),
    r("CREFS", "Reference surface area of the hinge moment", default="1.0"),
    r("PLLIM", "Lower deflection limit in radians"),
    r("PULIM", "Upper deflection limit in radians"),
    r("HMLLIM", "Lower hinge moment limit"),
    r("HMULIM", "Upper hinge moment limit"),
    table("TQLLIM", "Table of the lower deflection limit by dynamic pressure"),
    table("TQULIM", "Table of the upper deflection limit by dynamic pressure"))

add("AELINK", OTHER, "Linear relation between aerodynamic trim variables.",
    i("ID", "Trim set identification number, or ALWAYS for every subcase", req=True,
      alt=CHAR, altchars=["ALWAYS"], lim=POS),
    c("LABLD", "Dependent variable", req=True),
    c("LABLI", "Independent variable", rep=True),
    r("CI", "Coefficient of the independent variable", rep=True))

add("AECOMP", OTHER, "Component of the aerodynamic model for monitor points.",
    c("NAME", "Component name", req=True),
    c("LISTTYPE", "Kind of the lists", ["SET1", "AELIST", "CAERO"], req=True),
    i("LISTID", "SET1, AELIST or CAERO identification number", rep=True, lim=POS))

add("TRIM", OTHER, "Trim variables and their values for a static aeroelastic subcase.",
    ident("ID", "Trim set identification number (selected by TRIM)"),
    r("MACH", "Mach number", req=True, lim=NONNEG),
    r("Q", "Dynamic pressure", req=True, lim=POS),
    c("LABEL1", "First trim variable"),
    r("UX1", "Value of the first trim variable"),
    c("LABEL2", "Second trim variable"),
    r("UX2", "Value of the second trim variable"),
    r("AEQR", "Fraction of the aerodynamic stiffness that is used (0.0 rigid, 1.0 elastic)",
      default="1.0", lim=(CLOSED, 0, 1)),
    c("LABEL", "Further trim variable", rep=True),
    r("UX", "Value of the trim variable", rep=True))

AERO_PANELS = ["CAERO1"]

add("SPLINE1", OTHER, "Surface spline between aerodynamic boxes and structural points.",
    eid(),
    i("CAERO", "Aerodynamic panel whose boxes are splined", req=True, fk=ELEMENT,
      cards=AERO_PANELS, lim=POS),
    i("BOX1", "First box", req=True, lim=POS),
    i("BOX2", "Last box", req=True, lim=POS),
    table("SETG", "SET1 of the structural points", cards=["SET1"], req=True, lim=POS),
    r("DZ", "Linear attachment flexibility", default="0.0", lim=NONNEG),
    c("METH", "Spline method: IPS infinite plate, TPS thin plate, FPS finite plate",
      ["IPS", "TPS", "FPS"], default="IPS"),
    c("USAGE", "What the spline transfers", ["FORCE", "DISP", "BOTH"], default="BOTH"),
    i("NELEM", "Number of structural elements along the local spline x axis (FPS)",
      lim=POS, default="10"),
    i("MELEM", "Number of structural elements along the local spline y axis (FPS)",
      lim=POS, default="10"))

add("SPLINE2", OTHER, "Beam spline between aerodynamic boxes and structural points.",
    eid(),
    i("CAERO", "Aerodynamic panel or body whose boxes are splined", req=True, fk=ELEMENT,
      cards=AERO_PANELS, lim=POS),
    i("ID1", "First box", req=True, lim=POS),
    i("ID2", "Last box", req=True, lim=POS),
    table("SETG", "SET1 of the structural points", cards=["SET1"], req=True, lim=POS),
    r("DZ", "Linear attachment flexibility", default="0.0", lim=NONNEG),
    r("DTOR", "Torsional flexibility ratio", default="1.0", lim=NONNEG),
    cid("CID", "Coordinate system whose y axis is the spline axis"),
    r("DTHX", "Rotational attachment flexibility about the x axis"),
    r("DTHY", "Rotational attachment flexibility about the y axis"),
    text("[unused]", "Not used by the spline (any text is accepted)"),
    c("USAGE", "What the spline transfers", ["FORCE", "DISP", "BOTH"], default="BOTH"))

add("GUST", OTHER, "Stationary vertical gust for aeroelastic response.",
    ident("SID", "Gust set identification number (selected by GUST)"),
    i("DLOAD", "Dynamic load set (TLOAD or RLOAD) of the gust's time or frequency shape",
      req=True, fk=LOAD, cards=DYNAMIC_LOADS + ["DLOAD"], lim=POS),
    r("WG", "Scale factor of the gust velocity", req=True),
    r("X0", "Streamwise location of the reference plane"),
    r("V", "Velocity of the vehicle", lim=POS))

add("MONPNT1", OTHER, "Integrated load monitor point of an aerodynamic and structural "
    "component.",
    c("NAME", "Name of the monitor point", req=True),
    *[text("LABEL", "Label of the monitor point (free text over fields 3 to 9)",
           at=n, through=9 if n == 3 else None) for n in range(3, 10)],
    dof("AXES", "Components of the integrated load that are monitored"),
    c("COMP", "Name of the AECOMP component", req=True),
    cid("CP", "Coordinate system of the point"),
    r("X", "Location of the point, x", default="0.0"),
    r("Y", "Location of the point, y", default="0.0"),
    r("Z", "Location of the point, z", default="0.0"),
    cid("CD", "Coordinate system of the results", default="CP"))

add("ACMODL", OTHER, "Parameters of the fluid-structure interface of a coupled acoustic "
    "analysis.",
    c("INTER", "Interface kind (IDENT or DIFF)"),
    c("INFOR", "What the sets FSET and SSET hold"),
    i("FSET", "Set of fluid grid points or elements", lim=NONNEG),
    i("SSET", "Set of structural grid points or elements", lim=NONNEG),
    r("NORMAL", "Outward normal search distance"),
    c("METHOD", "Interface calculation method"),
    r("SKNEPS", "Tolerance for skin element normals"),
    r("DSKNEPS", "Tolerance for the distance between skins"),
    r("INTOL", "Tolerance of the inward normal search distance"),
    c("ALLSSET", "Whether all of SSET is coupled", ["YES", "NO"]),
    c("SRCHUNIT", "Search units (ABS or REL)"))

# ---------------------------------------------------------------- random response and loads

add("RANDPS", OTHER, "Spectral density of the load sets of a random response analysis.",
    sid("SID", "Random analysis set identification number (selected by RANDOM)"),
    i("J", "Subcase of the excited load set", req=True, lim=NONNEG),
    i("K", "Subcase of the applied load set", req=True, lim=NONNEG),
    r("X", "Real part of the spectral density factor", default="0.0"),
    r("Y", "Imaginary part of the spectral density factor", default="0.0"),
    table("TID", "TABRND1 or TABRNDG table of the spectral density",
          cards=["TABRND1", "TABRNDG"]))

add("RANDT1", OTHER, "Time lags of the autocorrelation function output of a random analysis.",
    sid("SID", "Random analysis set identification number (selected by RANDOM)"),
    i("N", "Number of time lag intervals", req=True, lim=POS),
    r("T0", "Starting time lag", req=True, lim=NONNEG),
    r("TMAX", "Maximum time lag", req=True, lim=POS))

add("TABRND1", OTHER, "Power spectral density as a table of (frequency, value) pairs.",
    ident("TID", "Table identification number"),
    *AXES,
    nl(),
    r("F", "Frequency; ENDT ends the table, SKIP skips a pair", rep=True, **XY_END),
    r("G", "Power spectral density at F", rep=True, **XY_END))

add("TABRNDG", OTHER, "Power spectral density of a vertical gust.",
    ident("TID", "Table identification number"),
    i("TYPE", "Spectrum: 1 von Karman, 2 Dryden", req=True, lim=(CLOSED, 1, 2)),
    r("LU", "Scale of the turbulence divided by the velocity", req=True, lim=POS),
    r("WG", "Root mean square gust velocity", req=True))

add("SLOAD", LOAD, "Static loads on scalar and grid points.",
    sid(),
    grid("S1", "Scalar or grid point", cards=POINTS, req=True),
    r("F1", "Load value", req=True),
    grid("S", "Further scalar or grid point", cards=POINTS, rep=True),
    r("F", "Load value at S", rep=True))

add("CLOAD", LOAD, "Static load combination of upstream superelement loads.",
    sid("CLID", "Combination identification number (selected by CLOAD)"),
    r("S", "Overall scale factor", req=True),
    r("SI", "Scale factor of the following load vector", rep=True, refname="Si"),
    i("IDVI", "Identification number of an upstream load vector", rep=True, lim=POS,
      refname="IDVi"))

add("PLOADX1", LOAD, "Pressure on an edge of an axisymmetric element.",
    sid(),
    i("EID", "Loaded element", req=True, fk=ELEMENT,
      cards=["CQUADX", "CTRIAX", "CTRIAX6"], lim=POS),
    r("PA", "Pressure at GA", req=True),
    r("PB", "Pressure at GB", default="PA"),
    grid("GA", "First corner grid point of the edge", req=True),
    grid("GB", "Second corner grid point of the edge", req=True),
    r("THETA", "Angle between the surface traction and the inward normal", default="0.0"))

add("TEMPRB", LOAD, "Temperatures at the ends of line elements.",
    sid(),
    i("EID1", "First element", req=True, fk=ELEMENT,
      cards=["CBAR", "CBEAM", "CROD", "CONROD", "CTUBE", "CBEND"], lim=POS),
    r("TA", "Average temperature at end A", req=True),
    r("TB", "Average temperature at end B", req=True),
    r("TP1A", "Effective linear gradient in direction 1 at end A", default="0.0"),
    r("TP1B", "Effective linear gradient in direction 1 at end B", default="0.0"),
    r("TP2A", "Effective linear gradient in direction 2 at end A", default="0.0"),
    r("TP2B", "Effective linear gradient in direction 2 at end B", default="0.0"),
    *[r("T%s%s" % (p, e), "Temperature at stress recovery point %s, end %s" % (p, e))
      for e in "AB" for p in "CDEF"],
    i("EID", "Further element with the same temperatures, or THRU between two IDs",
      rep=True, thru=True, fk=ELEMENT, lim=POS))

add("TEMPBC", LOAD, "Temperature boundary conditions at grid points for heat transfer.",
    sid(),
    c("TYPE", "Steady state or transient", ["STAT", "TRAN"], default="STAT"),
    r("TEMP1", "Temperature", req=True),
    grid("GID1", "Grid point", req=True),
    r("TEMP", "Further temperature", rep=True),
    grid("GID", "Grid point, or THRU between two IDs", rep=True, thru=True))

add("SPCG", LOAD, "Single-point constraints generated on a geometric entity (typed loosely).",
    sid(),
    text("DATA", "Further fields of the constraint (not checked)", rep=True))

# ---------------------------------------------------------------- heat transfer

add("CHBDYE", ELEMENT, "Heat boundary surface on a face or edge of a heat conduction "
    "element.",
    eid(),
    i("EID2", "Heat conduction element whose face or edge is the surface", req=True,
      fk=ELEMENT, lim=POS),
    i("SIDE", "Face or edge of EID2 (1 to 6)", req=True, lim=(CLOSED, 1, 6)),
    i("IVIEWF", "View factor of the front face", lim=NONNEG, default="0"),
    i("IVIEWB", "View factor of the back face", lim=NONNEG, default="0"),
    mid("RADMIDF", "Radiation material of the front face (RADM)", cards=["RADM"], lim=NONNEG),
    mid("RADMIDB", "Radiation material of the back face (RADM)", cards=["RADM"], lim=NONNEG))

add("CHBDYG", ELEMENT, "Heat boundary surface given by its grid points.",
    eid(),
    blank(),
    c("TYPE", "Surface type", ["REV", "AREA3", "AREA4", "AREA6", "AREA8"], req=True),
    i("IVIEWF", "View factor of the front face", lim=NONNEG, default="0"),
    i("IVIEWB", "View factor of the back face", lim=NONNEG, default="0"),
    mid("RADMIDF", "Radiation material of the front face (RADM)", cards=["RADM"], lim=NONNEG),
    mid("RADMIDB", "Radiation material of the back face (RADM)", cards=["RADM"], lim=NONNEG),
    nl(),
    grid("G1", "Grid point 1", req=True),
    *[grid("G%d" % n, "Grid point %d" % n) for n in range(2, 9)])

add("CHBDYP", ELEMENT, "Heat boundary point, line or tube with a PHBDY property.",
    eid(),
    pid(["PHBDY"], "Property identification number (PHBDY)", req=True),
    c("TYPE", "Surface type", ["POINT", "LINE", "ELCYL", "FTUBE", "TUBE"], req=True),
    i("IVIEWF", "View factor of the front face", lim=NONNEG, default="0"),
    i("IVIEWB", "View factor of the back face", lim=NONNEG, default="0"),
    grid("G1", "Grid point 1", req=True),
    grid("G2", "Grid point 2 (LINE, ELCYL, FTUBE, TUBE)"),
    grid("G0", "Orientation grid point", lim=NONNEG),
    mid("RADMIDF", "Radiation material of the front face (RADM)", cards=["RADM"], lim=NONNEG),
    mid("RADMIDB", "Radiation material of the back face (RADM)", cards=["RADM"], lim=NONNEG),
    grid("GMID", "Mid-point of a second-order line"),
    cid("CE", "Coordinate system of the orientation vector E"),
    r("E1", "Orientation vector, first component"),
    r("E2", "Orientation vector, second component"),
    r("E3", "Orientation vector, third component"))

add("PHBDY", PROPERTY, "Property of CHBDYP heat boundary points and lines.",
    ident("PID", "Property identification number"),
    r("AF", "Area factor of a POINT surface", lim=NONNEG),
    r("D1", "Diameter of a line surface, or first diameter of an elliptic cylinder",
      lim=NONNEG),
    r("D2", "Second diameter of an elliptic cylinder or tube", default="D1", lim=NONNEG))

add("PCONV", PROPERTY, "Free convection boundary condition property.",
    ident("PCONID", "Convection property identification number"),
    mid("MID", "Material of the convective film (MAT4)", cards=["MAT4"], lim=NONNEG),
    i("FORM", "Type of the formula (0, 1, 10, 11, 20, 21)", lim=NONNEG, default="0"),
    r("EXPF", "Free convection exponent", default="0.0", lim=NONNEG),
    i("FTYPE", "Formula type: 0 or 2", lim=(CLOSED, 0, 2), default="0"),
    table("TID", "Table of the heat transfer coefficient by temperature"),
    blank(), blank(),
    r("CHLEN", "Characteristic length", lim=POS),
    grid("GIDIN", "Grid point of the reference temperature inside"),
    cid("CE", "Coordinate system of the vector E"),
    r("E1", "Vector E, first component"),
    r("E2", "Vector E, second component"),
    r("E3", "Vector E, third component"))

add("MATT4", MATERIAL, "Temperature dependence of the MAT4 properties.",
    mid("MID", "Identification number of the MAT4 material", cards=["MAT4"], req=True),
    table("T(K)", "Table of the thermal conductivity", cards=TABLEMS),
    table("T(CP)", "Table of the heat capacity", cards=TABLEMS),
    blank(),
    table("T(H)", "Table of the free convection heat transfer coefficient", cards=TABLEMS),
    table("T(MU)", "Table of the dynamic viscosity", cards=TABLEMS),
    table("T(HGEN)", "Table of the heat generation capability", cards=TABLEMS))

add("RADM", MATERIAL, "Radiation boundary material: absorptivity and emissivities.",
    ident("RADMID", "Radiation material identification number"),
    r("ABSORP", "Surface absorptivity", lim=(CLOSED, 0, 1)),
    r("EMIS", "Surface emissivity at a wavelength band", rep=True, lim=(CLOSED, 0, 1)))

add("RADCAV", OTHER, "Radiation cavity for view factor calculations.",
    ident("ICAVITY", "Cavity identification number"),
    i("ELEAMB", "Ambient element of the cavity", lim=NONNEG),
    c("SHADOW", "Whether shadowing is taken into account", ["YES", "NO"], default="YES"),
    r("SCALE", "Scale factor of the view factors", default="0.0", lim=NONNEG),
    i("PRTPCH", "Print and punch control of the exchange factors", lim=NONNEG),
    text("NFECI", "Method of the view factor calculation (not checked)"),
    r("RMAX", "Subelement area factor", default="0.1", lim=POS),
    blank(),
    i("SET", "SET3 identification number of a pair of surface sets", rep=True, lim=POS))

add("RADLST", OTHER, "Elements of a radiation cavity enclosure.",
    i("ICAVITY", "Cavity identification number (RADCAV)", req=True, fk=OTHER,
      cards=["RADCAV"], lim=POS),
    i("MTXTYP", "Type of the radiation exchange matrix"),
    i("EID", "CHBDYi element of the cavity, or THRU between two IDs", rep=True, thru=True,
      lim=POS))

add("RADSET", OTHER, "Radiation cavities taken into the analysis.",
    i("ICAVITY", "Cavity identification number (RADCAV)", rep=True, fk=OTHER,
      cards=["RADCAV"], lim=POS))

# ---------------------------------------------------------------- more elements and properties

add("CTRIAX", ELEMENT, "Axisymmetric triangular element with three to six grid points.",
    eid(),
    pid([], "Property identification number (PLPLANE or an axisymmetric property)",
        req=True),
    *[grid("G%d" % n, "Corner grid point %d" % n, req=True) for n in range(1, 4)],
    *[grid("G%d" % n, "Mid-side grid point %d; blank or 0 when absent" % n, lim=NONNEG)
      for n in range(4, 7)],
    r("THETA", THETA_DESC, **THETA))

add("CBARAO", ELEMENT, "Extra output points along a CBAR element.",
    i("EID", "Bar element (CBAR)", req=True, fk=ELEMENT, cards=["CBAR"], lim=POS),
    c("SCALE", "How the distances are given: LE length, FR fraction", ["LE", "FR"],
      req=True),
    *[r("X%d" % n, "Distance of an output point from end A", lim=NONNEG,
        req=(n == 1)) for n in range(1, 7)],
    alt=[same(2), same(3),
         i("NPTS", "Number of output points", req=True, lim=POS, at=4),
         r("X1", "Distance of the first output point from end A", req=True, lim=NONNEG),
         r("DELTAX", "Distance between the output points", req=True, lim=POS)])

add("GENEL", ELEMENT, "General element given by its flexibility or stiffness matrix "
    "(typed loosely).",
    eid(),
    blank(),
    text("DATA", "Points, components, UD and K, Z or S keywords and matrix terms (not checked)",
         rep=True))

add("CGEN", ELEMENT, "Elements generated from a grid point set (typed loosely).",
    c("TYPE", "Type of the elements generated", req=True),
    text("DATA", "Further fields of the generation (not checked)", rep=True))

add("PBCOMP", PROPERTY, "Beam property given by lumped areas of the cross-section.",
    ident("PID", "Property identification number"),
    mid("MID", "Reference material", cards=["MAT1"], req=True),
    r("A", "Area of the cross-section", lim=NONNEG),
    r("I1", "Area moment of inertia in plane 1", lim=NONNEG),
    r("I2", "Area moment of inertia in plane 2", lim=NONNEG),
    r("I12", "Area product of inertia", default="0.0"),
    r("J", "Torsional constant", lim=NONNEG),
    r("NSM", "Nonstructural mass per unit length", default="0.0"),
    r("K1", "Shear stiffness factor in plane 1", default="1.0"),
    r("K2", "Shear stiffness factor in plane 2", default="1.0"),
    r("M1", "Centre of gravity of the nonstructural mass, y", default="0.0"),
    r("M2", "Centre of gravity of the nonstructural mass, z", default="0.0"),
    r("N1", "Neutral axis, y", default="0.0"),
    r("N2", "Neutral axis, z", default="0.0"),
    i("SYMOPT", "Symmetry option of the lumped areas (0 to 5)", lim=(CLOSED, 0, 5),
      default="0"),
    blank(),
    r("Y", "Lumped area location, y", rep=True),
    r("Z", "Lumped area location, z", rep=True),
    r("C", "Fraction of the total area for the lumped area", rep=True, lim=NONNEG),
    mid("MIDI", "Material of the lumped area", cards=["MAT1"], rep=True),
    blank(rep=True), blank(rep=True), blank(rep=True), blank(rep=True))

add("PCOMPS", PROPERTY, "Layered composite property of solid elements (typed loosely per ply).",
    ident("PID", "Property identification number"),
    cid("CORDM", "Material coordinate system"),
    i("PSDIR", "Ply stacking direction (13 or 23, ...)", lim=NONNEG),
    r("SB", "Allowable interlaminar shear stress", lim=NONNEG),
    r("NB", "Allowable interlaminar normal stress", lim=NONNEG),
    r("TREF", "Reference temperature", default="0.0"),
    r("GE", "Structural damping coefficient", default="0.0"),
    nl(),
    i("PLYID", "Ply identification number", rep=True, lim=POS),
    mid("MID", "Material of the ply", rep=True),
    r("T", "Relative thickness of the ply", rep=True, lim=NONNEG),
    r("THETA", "Orientation angle of the ply in degrees", rep=True),
    text("FT", "Failure theory of the ply (not checked)", rep=True),
    text("ILFT", "Interlaminar failure theory of the ply (not checked)", rep=True),
    text("SOUT", "Stress and strain output of the ply (not checked)", rep=True),
    blank(rep=True))

add("PELAST", PROPERTY, "Frequency-dependent properties of a PELAS spring.",
    pid(["PELAS"], "Identification number of the PELAS property", req=True),
    table("TKID", "Table of the stiffness by frequency"),
    table("TGEID", "Table of the damping by frequency"),
    table("TKNID", "Table of the nonlinear force by displacement"))

add("PBUSHT", PROPERTY, "Frequency-dependent or nonlinear properties of a PBUSH, one keyword "
    "line per kind of table.",
    pid(["PBUSH"], "Identification number of the PBUSH property", req=True),
    c("KEY", "Kind of the tables that follow: K stiffness, B damping, GE structural damping, "
      "KN nonlinear force", ["K", "B", "GE", "KN"], rep=True),
    *[table("TID%d" % n, "Table for component %d of the kind given by KEY" % n, rep=True)
      for n in range(1, 7)],
    blank(rep=True))

add("MAT11", MATERIAL, "Orthotropic material for solid elements.",
    ident("MID", "Material identification number"),
    r("E1", "Modulus of elasticity in direction 1"),
    r("E2", "Modulus of elasticity in direction 2"),
    r("E3", "Modulus of elasticity in direction 3"),
    r("NU12", "Poisson's ratio, 1-2"),
    r("NU13", "Poisson's ratio, 1-3"),
    r("NU23", "Poisson's ratio, 2-3"),
    r("G12", "Shear modulus, 1-2"),
    r("G13", "Shear modulus, 1-3"),
    r("G23", "Shear modulus, 2-3"),
    r("RHO", "Mass density", default="0.0"),
    r("A1", "Thermal expansion coefficient, direction 1", default="0.0"),
    r("A2", "Thermal expansion coefficient, direction 2", default="0.0"),
    r("A3", "Thermal expansion coefficient, direction 3", default="0.0"),
    r("TREF", "Reference temperature", default="0.0"),
    r("GE", "Structural damping coefficient", default="0.0"))

add("MATHP", MATERIAL, "Hyperelastic material: polynomial form of the strain energy "
    "(line 2 typed loosely).",
    ident("MID", "Material identification number"),
    r("A10", "Material constant of the distortional deformation", default="0.0"),
    r("A01", "Material constant of the distortional deformation", default="0.0"),
    r("D1", "Material constant of the volumetric deformation", lim=NONNEG),
    r("RHO", "Mass density", default="0.0"),
    r("AV", "Coefficient of volumetric thermal expansion", default="0.0"),
    r("TREF", "Reference temperature", default="0.0"),
    r("GE", "Structural damping coefficient", default="0.0"),
    *[i("NA/ND", "Order of the distortional (NA) or volumetric (ND) polynomial", alt=REAL,
        at=n) for n in range(12, 20)],
    *[r(term, "Material constant %s" % term, default="0.0") for term in
      ["A20", "A11", "A02", "D2", "A30", "A21", "A12", "A03", "D3", "A40", "A31", "A22",
       "A13", "A04", "D4", "A50", "A41", "A32", "A23", "A14", "A05", "D5"]],
    nl(),
    table("TAB1", "TABLES1 of uniaxial tension-compression test data", cards=["TABLES1"]),
    table("TAB2", "TABLES1 of equibiaxial tension test data", cards=["TABLES1"]),
    table("TAB3", "TABLES1 of simple shear test data", cards=["TABLES1"]),
    table("TAB4", "TABLES1 of pure shear test data", cards=["TABLES1"]),
    table("TABD", "TABLES1 of pure volumetric compression test data", cards=["TABLES1"]))

# ---------------------------------------------------------------- contact

add("BSURF", OTHER, "Contact or glue region given by its elements.",
    ident("ID", "Region identification number"),
    i("EID", "Element ID; THRU between two IDs, BY before an increment", rep=True, alt=CHAR,
      altchars=["THRU", "BY"], lim=POS))

add("BSURFS", OTHER, "Contact or glue region given by faces of solid elements.",
    ident("ID", "Region identification number"),
    blank(), blank(), blank(),
    i("EID", "Solid element of a face", rep=True, fk=ELEMENT, lim=POS),
    grid("G1", "First grid point of the face", rep=True),
    grid("G2", "Second grid point of the face", rep=True),
    grid("G3", "Third grid point of the face", rep=True))

add("BCTSET", OTHER, "Contact set: pairs of source and target regions.",
    ident("CSID", "Contact set identification number"),
    i("SID1", "Source region (BSURF, BSURFS)", req=True, fk=OTHER,
      cards=["BSURF", "BSURFS"], lim=POS),
    i("TID1", "Target region (BSURF, BSURFS)", req=True, fk=OTHER,
      cards=["BSURF", "BSURFS"], lim=POS),
    r("FRIC1", "Coefficient of friction", default="0.0"),
    r("MIND1", "Minimum search distance"),
    r("MAXD1", "Maximum search distance"),
    blank(), blank(),
    blank(rep=True),
    i("SID", "Further source region (BSURF, BSURFS)", rep=True, fk=OTHER,
      cards=["BSURF", "BSURFS"], lim=POS),
    i("TID", "Further target region (BSURF, BSURFS)", rep=True, fk=OTHER,
      cards=["BSURF", "BSURFS"], lim=POS),
    r("FRIC", "Coefficient of friction", rep=True),
    r("MIND", "Minimum search distance", rep=True),
    r("MAXD", "Maximum search distance", rep=True),
    blank(rep=True), blank(rep=True))

add("BCRPARA", OTHER, "Parameters of a contact region.",
    ident("CRID", "Contact region identification number"),
    c("SURF", "Side of the shell surface in contact", ["TOP", "BOT"], default="TOP"),
    r("OFFSET", "Offset of the contact surface", default="0.0"),
    c("TYPE", "Kind of the region", ["FLEX", "RIGID", "COATING"], default="FLEX"),
    grid("GP", "Control grid point of a rigid region", lim=NONNEG))

# ---------------------------------------------------------------- superelements and sets

add("SEBULK", OTHER, "Kind of a partitioned superelement.",
    i("SEID", "Superelement identification number", req=True, lim=POS),
    c("TYPE", "Superelement kind (PRIMARY, REPEAT, MIRROR, COLLCTR, EXTERNAL, ...)", req=True),
    i("RSEID", "Reference superelement of a REPEAT or MIRROR", lim=NONNEG, default="0"),
    c("METHOD", "Boundary point search", ["AUTO", "MANUAL"], default="AUTO"),
    r("TOL", "Location tolerance of the boundary search", default="1.0E-5", lim=NONNEG),
    c("LOC", "Whether the boundary points must coincide", ["YES", "NO"], default="YES"),
    i("UNITNO", "Fortran unit of an external superelement's data", lim=NONNEG))

LOCATED = ["GRID", "POINT"]

add("SELOC", OTHER, "Location of a partitioned superelement by three of its points.",
    i("SEID", "Superelement identification number", req=True, lim=POS),
    *[grid("PA%d" % n, "GRID or POINT %d of the superelement" % n, cards=LOCATED, req=True)
      for n in range(1, 4)],
    *[grid("PB%d" % n, "GRID or POINT %d of the main bulk data" % n, cards=LOCATED, req=True)
      for n in range(1, 4)])

add("SESET", OTHER, "Interior grid points of a superelement.",
    i("SEID", "Superelement identification number", req=True, lim=NONNEG),
    grid("G", "Grid or scalar point, or THRU between two IDs", cards=POINTS, rep=True,
         thru=True))

add("SEQSET1", OTHER, "Generalised coordinates of a superelement.",
    i("SEID", "Superelement identification number", req=True, lim=POS),
    pdof("C", "Components"),
    grid("G", "Scalar or grid point, or THRU between two IDs", cards=POINTS, rep=True,
         thru=True))

add("USET", OTHER, "Degrees of freedom placed in a named set (typed loosely in the set name).",
    c("SNAME", "Name of the set (U1 to U6, ...)", req=True),
    *[f for n in range(1, 4) for f in (
        grid("ID%d" % n, "Grid or scalar point", cards=POINTS, req=(n == 1)),
        pdof("C%d" % n, "Components"))])

# ---------------------------------------------------------------- dynamics, optimisation, other

add("TF", OTHER, "Transfer function between a dependent and independent components.",
    sid(),
    grid("GD", "Grid, scalar or extra point of the dependent component", cards=DPOINTS,
         req=True),
    i("CD", "Component of GD (0 to 6)", lim=COMP),
    r("B0", "Constant term of the dependent component's coefficient", default="0.0"),
    r("B1", "First-order term", default="0.0"),
    r("B2", "Second-order term", default="0.0"),
    nl(),
    grid("G", "Grid, scalar or extra point of an independent component", cards=DPOINTS,
         rep=True),
    i("C", "Component of G (0 to 6)", lim=COMP, rep=True),
    r("A0", "Constant term of the independent component's coefficient", rep=True),
    r("A1", "First-order term", rep=True),
    r("A2", "Second-order term", rep=True),
    blank(rep=True), blank(rep=True), blank(rep=True))

add("FREQ5", OTHER, "Frequencies for modal frequency response as fractions of the natural "
    "frequencies.",
    sid(),
    r("F1", "Lower end of the modal frequency range", default="0.0", lim=NONNEG),
    r("F2", "Upper end of the modal frequency range", default="1.0E20", lim=NONNEG),
    r("FR", "Fraction of the natural frequencies", rep=True, lim=POS))

add("TSTEP1", OTHER, "Time steps of a nonlinear transient solution (typed loosely).",
    ident("SID", "Set identification number (selected by TSTEP)"),
    text("DATA", "End times, step counts and output controls (not checked)", rep=True))

add("EIGB", OTHER, "Buckling eigenvalue extraction by the inverse power method.",
    ident("SID", "Set identification number (selected by METHOD)"),
    c("METHOD", "Extraction method", ["INV", "SINV"], req=True),
    r("L1", "Lower end of the eigenvalue range"),
    r("L2", "Upper end of the eigenvalue range"),
    i("NEP", "Estimated number of roots in the range", lim=NONNEG),
    i("NDP", "Number of positive roots wanted", lim=NONNEG),
    i("NDN", "Number of negative roots wanted", lim=NONNEG),
    blank(),
    c("NORM", "Normalisation of the eigenvectors", ["MAX", "POINT"], default="MAX"),
    grid("G", "Grid or scalar point for NORM=POINT", cards=POINTS),
    i("C", "Component for NORM=POINT (0 to 6)", lim=COMP))

add("DTABLE", OTHER, "Constants of the design equations, by label.",
    c("LABL", "Label of the constant", rep=True),
    r("VALU", "Value of the constant", rep=True))

add("DCONADD", OTHER, "Union of design constraint sets.",
    sid("DCID", "Design constraint set identification number"),
    i("DC", "DCONSTR set", rep=True, fk=OTHER, cards=["DCONSTR"], lim=POS))

add("DMI", OTHER, "Direct matrix input by columns: header or column.",
    c("NAME", "Matrix name", req=True),
    i("0", "0 marks the header card", req=True, lim=(EQ, 0)),
    i("FORM", "Form of the matrix (1 to 8)", req=True, lim=(CLOSED, 1, 8)),
    i("TIN", "Type of the input values: 1 real, 2 double, 3 complex, 4 complex double",
      req=True, lim=(CLOSED, 1, 4)),
    i("TOUT", "Type of the matrix to be created (0 to 4)", lim=(CLOSED, 0, 4),
      default="0"),
    blank(),
    i("M", "Number of rows", req=True, lim=POS),
    i("N", "Number of columns", req=True, lim=POS),
    alt=[same(2),
         i("J", "Column number", req=True, lim=POS, at=3),
         i("I", "Row number of the first of the values that follow", rep=True, lim=POS),
         r("A", "Matrix term of the rows from I on; THRU repeats a term up to a row",
           rep=True, level=2, alt=CHAR, altchars=["THRU"])])

add("MDLPRM", OTHER, "Model parameters: names and values (typed loosely in the value).",
    c("PARAM", "Name of a model parameter", rep=True),
    text("VAL", "Value of the parameter: an integer, a real or a keyword (OFFDEF LROFF)",
         rep=True))

# ---------------------------------------------------------------- ID spaces

# Cards whose IDs the solver keeps in one space, where a repeated ID is a duplicate. Structural
# and thermal materials are apart (one MID names both in a coupled analysis); tables are apart
# by the kind a reference names. Elastic, rigid, mass and plot elements each number apart from
# the other elements. Coordinate systems share one space, and so do the points; so do the other
# elements and properties. Every other card keeps its IDs to itself. Where each rule comes from:
# the README's "ID spaces".
ID_SPACES = [
    ["EPOINT", "GRID", "POINT", "SPOINT"],
    ["MAT1", "MAT2", "MAT3", "MAT8", "MAT9", "MAT10", "MAT11"],
    THERMAL_MATS,
    TABLEDS,
    TABLEMS,
    ["TABLES1", "TABLEST"],
    ["TABRND1", "TABRNDG"],
    ["DRESP1", "DRESP2"],
    ["BSURF", "BSURFS"],
    ["CELAS1", "CELAS2", "CELAS3", "CELAS4"],
    ["RBAR", "RBE1", "RBE2", "RBE3", "RROD", "RSPLINE"],
    ["CMASS1", "CMASS2", "CMASS3", "CMASS4", "CONM1", "CONM2"],
    ["PLOTEL"],
]
# Aerodynamic boxes and panels, and heat transfer properties, number apart from the structure.
ID_APART = ["CAERO1", "PAERO1", "PCONV", "PHBDY"]
# Cards that list IDs, where an ID listed again names the same point: such a card leaves its own
# name out of its list, so that a repeated ID of it is no duplicate.
ID_RELISTED = ["SPOINT"]
assign_id_spaces(CARDS, ID_SPACES, ID_APART, [ELEMENT, PROPERTY], ID_RELISTED)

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
    problems = library_problems(CARDS)
    if problems:
        sys.exit("\n".join(problems))
    dump(LIBRARY, os.path.join(here, "..", "src", "NX_Nastran_10.json"))
    print("%d cards" % len(CARDS))
