#pragma once
// The factors of an overland face conductance. A face joins overland node A
// with node B: on an x face (direction OLF_FACE_X) B is the next column, on
// a y face (OLF_FACE_Y) the next row; the node arguments are overland node
// numbers k = (row - 1) NCOL + column, the global node being
// SUBSURFACE_NODE_COUNT + k. The face conductance is
//   relative conductance x gradient factor [x derivative ratio]
//   [x friction multiplier] [x density factor] x static face factor,
// the static factor being OLF_FRICTION_X or OLF_FRICTION_Y of A. The
// formulation, the budgets and the Newton terms call these face by face;
// only the friction multiplier keeps state (the stored discharge per width
// of A's face).
#include "basic/shared_data.hpp"
#include "overland/olf1.hpp"

namespace pelorin {

inline constexpr int OLF_FACE_X = 1, OLF_FACE_Y = 2;

// The relative conductance of the face: that of the node with the higher
// level max(bed + rill height rounded to 4 bytes, HNEW), B on a tie, when
// OLF_UPSTREAM_SWITCH is 1, else the mean of the two. The node values come
// from OLF_REL_CONDUCTANCE (KRSILOL 0) or from the sides of EKRSIL that face
// each other (B may be before A, as the constant-head budget passes them).
double OLF1_FACE_REL_CONDUCTANCE(SharedData& s, const OverlandPackage& p, int a, int b, int direction);

// 1 / sqrt of the water-surface slope at the face of A (the left or back
// node) with B, the slope from the difference across the face and the mean
// of the transverse differences at A and B (central where both transverse
// neighbours exist with IBOUNDOL not 0, one-sided where one does, none
// otherwise). Levels are max(HNEW, bed + rill height), or bed + rill height
// alone with IMPGOL 2. Below a square-root slope o of 1e-4 (4-byte) the
// result is the quadratic 1.5/o0 - o^2/(2 o0^3) that meets 1/o smoothly,
// 15000.000378931882 at o = 0.
double OLF1_GRADIENT_FACTOR(SharedData& s, const OverlandPackage& p, int direction, int a, int b);

// factor *= max(1e-10, |SB - SA|) / max(1e-6, |hB - hA|) (both limits
// 4-byte), with S = base + the smoothed depth of h above the base b over
// the band c (slope 1e-11 below it): the change of smoothed level per
// change of head between the two nodes.
void OLF1_DERIVATIVE_RATIO(double hA, double hB, double bA, double bB, double cA, double cB, double& factor);

// The laminar Darcy-Weisbach multiplier F = 1/sqrt(f), f = K nu / q, of the
// face (ITYPEo 3), K the mean x roughness of A and B (4-byte) and q the
// discharge per width of A's face in this direction. With `iterate` q is
// found by fixed-point passes q = max(OLF_DW_MIN_DISCHARGE, |S F dh / W|)
// (W the face width, dh = hA - hB, S the rest of the face conductance:
// relative conductance x gradient factor x static face factor), at most 20
// passes, ending when q changes by less than 1e-4 relatively;
// a 20th pass, or no convergence (count 21), writes "FCAL IT EXCEED" and the
// count on the console. The last q is stored; factor *= F; F is returned.
double OLF1_DW_FRICTION_FACTOR(SharedData& s, OverlandPackage& p, int a, int b, int direction, double S,
                               bool iterate, double& factor);

// The ratio that turns a coefficient of hQ - hP into the flow driven by
// max(level, hQ) - hP: |(max(level, hQ) - hP) / (hQ - hP)|, or 1 when the
// heads are closer than 0.001.
double OLF1_WETTED_FRACTION(double level, double hP, double hQ);

// The density (KEFFECT >= 1) and viscosity (KEFFECT 2) factor of a
// connection between global nodes gA and gB: per density species the
// concentration weighted by a1 a2 and b1 b2, its density and viscosity from
// the species table; coefficient *= mean density / RFRESH, and for KEFFECT 2
// also * EMUO / mean viscosity. Callers call it with NDENS and KEFFECT >= 1.
void OLF1_DENSITY_FACTOR(SharedData& s, int gA, int gB, double a1, double b1, double a2, double b2,
                         double& coefficient);

}  // namespace pelorin
