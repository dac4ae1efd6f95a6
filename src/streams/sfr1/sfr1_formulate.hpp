#pragma once
// One reach of the older streamflow-routing package in a flow iteration:
// its depth, stage, conductance and streambed leakage from its inflow and
// the head of its cell. The formulation gathers the reach's data into an
// Sfr1Reach and stores what the solution gives; tests and the benchmark
// call the solution directly.
namespace pelorin {

struct Sfr1Reach {
    // Reach rows (4-byte as stored).
    float length = 0, slope = 0, top = 0, bottom = 0, width = 0, conductivity = 0, depth = 0, thickness = 0;
    float runoff = 0, et = 0, precipitation = 0;   // ET, precipitation per unit width for ICALC 2 to 4
    // Segment data.
    int icalc = 0;
    float roughness = 0, bank_roughness = 0, cdpth = 0, fdpth = 0, awdth = 0, bwdth = 0;
    const float* section = nullptr;   // 16 values: X1..X8, Z1..Z8
    const float* table = nullptr;     // flows, depths, widths
    int table_points = 0;
    float manning = 0, dleak = 0;
    // The reach in the network and its cell.
    double inflow = 0.0, head = 0.0;
    bool exchange = true;   // the cell is active (IBOUND above 0)
    int segment = 0, reach = 0, kiter = 0, list_unit = 6;

    // Manning coefficient of the wide channel, rounded to 4 bytes.
    double kappa() const;
};

struct Sfr1ReachResult {
    double depth = 0.0, stage = 0.0, width = 0.0, perimeter = 1.0, conductance = 0.0;
    double available = 0.0, midpoint = 0.0, leakage = 0.0;
    double flows_width = 0.0;   // the width the reach flows keep (row 4)
    int passes = 0;             // passes of the depth iteration (0 when not iterated)
    bool closed = true;         // false when the depth iteration or a secant search in it ended
                                // without closure (warning written)
};

// The reach's depth, stage and leakage before the end-of-reach limit
// (outflow not below 0), which the formulation applies.
Sfr1ReachResult sfr1_reach_solution(const Sfr1Reach& r);

}  // namespace pelorin
