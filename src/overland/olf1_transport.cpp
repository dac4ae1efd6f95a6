// The overland nodes in solute transport (olf1_transport.hpp).
#include "overland/olf1_transport.hpp"

#include <algorithm>
#include <string>

#include "overland/olf1_depth_functions.hpp"
#include "transport/tra1_io.hpp"
#include "transport/tra1_sources.hpp"
#include "transport/tra1_surface_mass.hpp"

namespace pelorin {

namespace olf1_transport_detail {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Slope of the smoothed depth below its band, as the transport matrix takes it.
constexpr double DEPTH_SLOPE = 1.0e-11;

// The list line of an overland entry.
void entry_line(SharedData& s, const char* label, int entry, int row, int column, double M) {
    tra1_io::list(s, "('0',A16,'   PERIOD',I8,'   STEP',I8,'OLFWELL',I8,'   ROW ',I5,'   COL',I5,'   RATE',G15.7)",
                  std::string(label), s.KPER, s.KSTP, entry, row, column, M);
}

// Numbers the nodes from 1 along each row: with NCOL 10, column 3 of row 2 is node 13. Callers add
// SUBSURFACE_NODE_COUNT to get the global node.
int overland_node(const SharedData& s, int column, int row) { return (row - 1) * s.NCOL + column; }

}  // namespace olf1_transport_detail

using namespace olf1_transport_detail;

// Turns the new and old head of each node into water volumes, lets tra1_surface_node_mass work
// them into r, and books r once after the loop.
std::array<double, 8> OLF1_MASS_BUDGET(SharedData& s, const OverlandPackage& p, const TransportPackage& t,
                                       int species, float depth_floor, int old_saturation_flag,
                                       std::array<std::vector<float>, 8>* node_buffers) {
    SurfaceMassRates r{};
    const View<std::int32_t> ibound = s.IBOUND();
    const DoubleView hnew = s.HNEW(), hold = s.HOLD();
    const DoubleView bed = s.OLF_STATIC_PLANE(1), rill = s.OLF_STATIC_PLANE(5), obstruction = s.OLF_STATIC_PLANE(6);
    const View<float> delr = s.DELR(), delc = s.DELC();
    for (int i = 1; i <= s.NROW; ++i)
        for (int j = 1; j <= s.NCOL; ++j) {
            const int a = overland_node(s, j, i), n = s.SUBSURFACE_NODE_COUNT + a;
            // Leaves out IBOUND 0 alone, so nodes with a negative value stay in the budget,
            // although the two source routines below skip them.
            if (ibound(at(n)) == 0) continue;
            const float area = delc(at(i)) * delr(at(j));
            // c is used twice: as the band of the smoothing and as the height of the datum above
            // the bed.
            const double c = p.IOBKROL == 2 ? rill.get(at(a)) : rill.get(at(a)) + obstruction.get(at(a));
            const double datum = bed.get(at(a)) + c;
            // The smoothing works against bed + c, so c is added back to the result, and the floor
            // is applied last. With c = 0.2 and d = 0.1 the depth is 0.3, or 0.5 if depth_floor is
            // 0.5.
            auto depth = [&](double h) {
                double d = 0.0;
                UTIL_SMOOTHED_DEPTH(h, datum, DEPTH_SLOPE, d, c);
                return std::max(static_cast<double>(depth_floor), c + d);
            };
            const double Vn = area * depth(hnew.get(at(n)));
            // With the flag at 0 both volumes are equal, so the node shows no change in water
            // volume over the step.
            const double Vo = old_saturation_flag != 0 ? area * depth(hold.get(at(n))) : Vn;
            tra1_surface_node_mass(s, t, species, n, Vn, Vo, r, node_buffers);
        }
    tra1_book_surface_mass(s, t, species, r);
    return r;
}

// Supplies tra1_surface_flux with two callbacks: one gives the node and mass rate of entry e, the
// other writes its list line.
std::array<double, 2> OLF1_WELL_MASS_FLUX(SharedData& s, OverlandPackage& p, const TransportPackage& t,
                                          const std::vector<float>& marker, int species, int cbc_flag) {
    const View<std::int32_t> columns = p.OLF_SOURCE_ILOC(s), rows = p.OLF_SOURCE_JLOC(s);
    const View<float> rates = p.OLF_SOURCE_RATES(s);
    const int m = p.OLF_MAX_SOURCES;
    return tra1_surface_flux(
        s, t, marker, cbc_flag, "SOURCE-SINKS OLF", p.OLF_SOURCE_COUNT, s.NCOL, s.NROW,
        [&](int e) {
            const int a = overland_node(s, columns(at(e)), rows(at(e))), n = s.SUBSURFACE_NODE_COUNT + a;
            // The rate table is stored column by column, m entries each, so m + e is column 2 and
            // (species + 1) * m + e is column species + 2. With m = 50, entry 3 has its flow at 53
            // and its species 1 concentration at 103.
            const float Q = rates(at(m + e));
            // The sign of Q picks the concentration: water leaving carries that of the node, water
            // entering that of the source. The injected product is formed in 4 bytes and widened
            // afterwards, so moving the cast would change the rounding.
            const double M = Q < 0.0f ? static_cast<double>(Q) * s.conc(n, species)
                                      : static_cast<double>(Q * rates(at((species + 1) * m + e)));
            return SurfaceFluxEntry{n, M, a};
        },
        [&](int e, double M) { entry_line(s, "SOURCE-SINKS OLF", e, rows(at(e)), columns(at(e)), M); });
}

std::array<double, 2> OLF1_SPECIAL_BOUNDARY_MASS_FLUX(SharedData& s, OverlandPackage& p, const TransportPackage& t,
                                                      const std::vector<float>& marker, int species, int cbc_flag) {
    const View<std::int32_t> columns = p.OLF_SBC_COL(s), rows = p.OLF_SBC_ROW(s);
    // The count is held at 0 or above because at() would turn a negative one into a huge view
    // length.
    const View<float> flows = s.ws.x_real(p.OLF_SBC_FLOW_AT, at(std::max(0, p.OLF_SBC_COUNT)));
    return tra1_surface_flux(
        s, t, marker, cbc_flag, "SPECIAL BOUNDARY", p.OLF_SBC_COUNT, s.NCOL, s.NROW,
        [&](int e) {
            const int a = overland_node(s, columns(at(e)), rows(at(e))), n = s.SUBSURFACE_NODE_COUNT + a;
            // The node's concentration applies to either sign of the flow, since this list has no
            // concentration of its own.
            return SurfaceFluxEntry{n, static_cast<double>(flows(at(e))) * s.conc(n, species), a};
        },
        [&](int e, double M) { entry_line(s, "SPECIAL BOUNDARY", e, rows(at(e)), columns(at(e)), M); });
}

void OLF1_WELL_MASS_SOURCES(SharedData& s, OverlandPackage& p, int species) {
    const View<std::int32_t> ibound = s.IBOUND();
    const View<std::int32_t> columns = p.OLF_SOURCE_ILOC(s), rows = p.OLF_SOURCE_JLOC(s);
    const View<float> rates = p.OLF_SOURCE_RATES(s);
    const int m = p.OLF_MAX_SOURCES;
    for (int e = 1; e <= p.OLF_SOURCE_COUNT; ++e) {
        const int n = s.SUBSURFACE_NODE_COUNT + overland_node(s, columns(at(e)), rows(at(e)));
        // Fixed nodes (negative IBOUND) are passed over along with the inactive ones.
        if (ibound(at(n)) <= 0) continue;
        // The columns are those OLF1_WELL_MASS_FLUX reads, so a change of table layout must reach
        // both routines for the equations and the budget to agree.
        TRA1_FORMULATE_NODE_TERM(s, n, rates(at(m + e)), rates(at((species + 1) * m + e)));
    }
}

// The species argument is unnamed because the flow and the concentration of 0 are the same for
// every species.
void OLF1_MASS_SOURCES(SharedData& s, OverlandPackage& p, int) {
    const View<std::int32_t> ibound = s.IBOUND();
    const View<std::int32_t> columns = p.OLF_SBC_COL(s), rows = p.OLF_SBC_ROW(s);
    const View<float> flows = s.ws.x_real(p.OLF_SBC_FLOW_AT, at(std::max(0, p.OLF_SBC_COUNT)));
    for (int e = 1; e <= p.OLF_SBC_COUNT; ++e) {
        const int n = s.SUBSURFACE_NODE_COUNT + overland_node(s, columns(at(e)), rows(at(e)));
        if (ibound(at(n)) <= 0) continue;
        TRA1_FORMULATE_NODE_TERM(s, n, flows(at(e)), 0.0f);
    }
}

}  // namespace pelorin
