#pragma once
// The hydraulic geometry of a channel segment at a given water level, and
// the bank weir between a segment and the overland node above it. These are
// pure functions of their arguments: the equations of each iteration, the
// channel budgets and the Newton terms call them with the same arguments
// and rely on the same results.
//
// A property row is one row of SEGPROP (leading dimension LDSEG, row =
// segment) or of STRCHNL (leading dimension 2 MXSTRCH, rows 2k - 1 and 2k
// the two sides of channel structure k), in the columns CHF_SEG_*.
#include <span>

#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"

namespace pelorin {

// One row of a property table of 8-byte values, column-major.
struct ChannelRow {
    DoubleView table;
    int ld = 1;
    int row = 1;

    double operator()(int column) const {
        return table.get(static_cast<std::size_t>((column - 1) * ld + row));
    }
    int section_type() const { return static_cast<int>((*this)(CHF_SEG_SECTION_TYPE)); }
    // The table number of column 2 (tabulated section, water body).
    int table_number() const { return static_cast<int>((*this)(CHF_SEG_SIDE_SLOPE_1)); }
};

// Row `segment` of SEGPROP; row r of STRCHNL.
ChannelRow segment_row(SharedData& s, int segment);
ChannelRow structure_side_row(ChannelPackage& p, int row);

// The section, water-body and boundary tables the geometry reads.
struct ChannelTables {
    int MXPT_T = 0;
    View<const std::int32_t> SECTION_NPTS, SECTION_LEAK_INDEX, WBODY_NPTS, WBODY_LEAK_INDEX;
    View<const float> SECTION_DEPTH, SECTION_AREA, SECTION_PERIMETER, SECTION_TOP_WIDTH, SECTION_LEAKANCE;
    View<const float> WBODY_DEPTH, WBODY_AREA, WBODY_LEAKANCE, WBODY_PERIMETER;
    const ChannelTable<float>* BCQHR = nullptr;
    const std::vector<std::int32_t>* NIPTSBC = nullptr;

    ChannelTables() = default;
    ChannelTables(SharedData& s, const ChannelPackage& p);
    // Column of section t or water body w (points 1..n) of a table.
    std::span<const float> section(View<const float> column, int t) const;
    std::span<const float> body(View<const float> column, int w) const { return section(column, w); }
    int section_points(int t) const;
    int body_points(int w) const;
};

// Flow area of the water above z at stage h (0 at or below z).
double CHF1_FLOW_AREA(double h, const ChannelRow& r, double z, const ChannelTables& t);
// Wetted perimeter at the depth max(rill height, h - bed); a full pipe grows
// by 2 per unit depth above its crown only with IPRSMN not 0.
double CHF1_WETTED_PERIMETER(double h, const ChannelRow& r, double bed, int IPRSMN, const ChannelTables& t);
// Top width at the depth max(rill height, h - bed).
double CHF1_TOP_WIDTH(double h, const ChannelRow& r, const ChannelTables& t);
// Stored volume at stage h above datum z, smoothed over the height c (the
// slope at the datum e = 0.001 with ISCHEMEC not 0, else 1.0E-11); `area`
// returns the flow area (other sections) or the mean surface area over the
// last interval (water bodies). A water body counts its table from depth 0
// with its first area, so its volume never goes below 0 above the datum.
double CHF1_SEGMENT_VOLUME(double h, const ChannelRow& r, double c, double z, const ChannelTables& t, int ISCHEMEC,
                           double& area);
// Conductance of the exchange with the cell beneath at stage h, before
// depth factors. A tabulated section with its own leakance column gives
// that leakance times the length and the wetted perimeter at the depth.
double CHF1_SECTION_PROPERTY(double h, const ChannelRow& r, const ChannelTables& t);
// Outflow coefficient K of a special boundary of `type` on the row at
// stage h (outflow K (h - zd)); zd = bed + rill height. A critical-depth
// boundary (type 0) lets out the critical discharge of the row's own
// section, A sqrt(g A / T) with its flow area A above zd and its top width
// T, whatever the section type. `table` is the Q-h table of a tabulated
// boundary (type 2).
double CHF1_BOUNDARY_CONDUCTANCE(double h, double slope, const ChannelRow& r, float GRAVCH, int type, int IRFTYPC,
                                 const ChannelTables& t, int table, double& zd);

// Bank weir flow from the channel at level h_c to the overland node at h_o
// (negative into the channel): broad-crested over both banks (a water
// body's perimeter), submerged when the lower level is above the bank; a
// pipe has none.
double CHF1_WEIR_FLOW(double h_c, double h_o, const ChannelRow& r, float GRAVCH, float CWEIRCH,
                      const ChannelTables& t);
// The weir flow at h_u > h_d divided by max(delta, 1.0E-4), as the
// conductance of a connection.
double CHF1_WEIR_CONDUCTANCE(double h_u, double h_d, const ChannelRow& r, float GRAVCH, double delta, float CWEIRCH,
                             const ChannelTables& t);

}  // namespace pelorin
