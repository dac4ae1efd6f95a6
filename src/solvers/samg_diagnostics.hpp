#pragma once
// Diagnostic routines for the solvers of the global system: a reader that
// loads a compressed-row system with its solution and right-hand side from
// "samg.dat" and writes it back to "samg_OUT.dat", text and binary dumps of
// a system, and row and head prints for debugging. No phase of a run calls
// them.
//
// A system here is a compressed-row matrix of nnu rows and nna entries:
// values a, row starts ia (nnu+1 of them, 1-based, row i holding positions
// ia(i)..ia(i+1)-1) and columns ja, with per-row vectors where said. Every
// routine checks its arguments against the lengths of the views it is given:
// a dump of an inconsistent system writes a warning on the console and
// writes nothing else; a row number outside the system (the rows the prints
// look at have defaults) is skipped with a warning on the console. A unit
// that is not connected when a routine writes to it is connected to the file
// "fort.<unit>".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/workspace.hpp"

namespace pelorin {

// The system samg2r5 read last.
struct SamgFileSystem {
    std::vector<std::int32_t> ia, ja;
    std::vector<double> a, u, f;
};
const SamgFileSystem& samg2r5_system();

// Reads the five records of "samg.dat" (unit 225, unformatted): ia(1..nnu+1),
// ja(1..nna), a(1..nna), u(1..nnu), f(1..nnu); writes " nnu+1:", " nna:" and,
// for a, u and f, the number of their entries that are finite, then " in samg"
// and " out samg" on the console; writes the same records to "samg_OUT.dat".
// An entry 0 of ia or ja stops the run after "ia at i=" or "ja at i=" and its
// position, an entry of a, u or f that is not finite after "a at i=", "u at
// i=" or "f at i=". `status` is 0 after the allocations.
void samg2r5(int nnu, int nna, int unused, int& status);

// Unit 300: "Samg-matrix.out" (switch 1) or "PCG5-matrix.out": the sizes,
// the rows ten values to a line, then ja and ia ten to a line.
void SAMG_DUMP_MATRIX(View<const double> a, View<const std::int32_t> ia, View<const std::int32_t> ja, int nna,
                      int nnu, int which);
// Units 300 and 301: every row with p(i) and q(i); `extra_row` once more on 301.
void SAMG_DUMP_ROWS(View<const double> a, View<const double> p, View<const double> q,
                    View<const std::int32_t> ia, int nna, int nnu, int extra_row = 1221);
// Unit 301: the two integers, then the entries of `row` and the two vectors there.
void SAMG_PRINT_NODE_ROW(int i1, int i2, View<const double> a, View<const double> v1, View<const double> v2,
                         View<const std::int32_t> ia, int row = 645);
// Unit 301: "hold at: " and "hNEW at: " with the text and the heads at the nodes.
void SAMG_PRINT_NODE_HEADS(View<const double> hold, View<const double> hnew, const std::string& text,
                           std::array<int, 3> nodes = {644, 645, 646});
// Unit 308, unformatted: (nna, nnu), a, ja, ia, x1, x2.
void SAMG_DUMP_BINARY(View<const double> a, View<const double> x1, View<const double> x2,
                      View<const std::int32_t> ia, View<const std::int32_t> ja, int nna, int nnu);
// Unit 300: the rows among 1..n whose entries are all positive, with their
// running count; the run ends with " forced" at the 100th such row, or after
// the last row with " kount" and the count on the console.
[[noreturn]] void SAMG_LIST_POSITIVE_ROWS(View<const double> a, View<const std::int32_t> ia, int n);
// Units 319 and 219: per row " i=", its entries and the two vectors' values,
// and " Sum terms=" with the 4-byte sum of its entries.
void SAMG_PRINT_ROW_SUMS(View<const double> a, View<const double> v1, View<const double> v2,
                         View<const std::int32_t> ia, int n);
void SAMG_PRINT_ROW_SUMS_B(View<const double> a, View<const double> v1, View<const double> v2,
                           View<const std::int32_t> ia, int n);
// Unit 419: with the integers 1 and 78 only, the same for the given rows.
void SAMG_PRINT_FIXED_ROW_SUMS(View<const double> a, View<const double> v1, View<const double> v2,
                               View<const std::int32_t> ia, int n, int i1, int i2,
                               std::array<int, 3> rows = {253, 737, 1221});

}  // namespace pelorin
