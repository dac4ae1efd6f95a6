#pragma once
// Closed-form solutions the analytic models are checked against.
#include <vector>

namespace pelorin::test {

// The well function W(u) = E1(u).
double well_function(double u);

// Heads of a strip between fixed heads h1 (first cell) and h_end whose faces
// (cell j to j+1) have the conductances c: one series flow q through all.
std::vector<double> series_heads(double h1, double h_end, const std::vector<double>& c, double& q);

// C/C0 at distance x and time t of a continuous inlet concentration C0 in a
// semi-infinite column with pore velocity v and dispersion D.
double ogata_banks(double x, double v, double D, double t);

}  // namespace pelorin::test
