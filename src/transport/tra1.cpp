// Views of the basic transport package's arrays in X.
#include "transport/tra1.hpp"

namespace pelorin {
namespace {

// Turns the array starts held by TransportPackage into views of X, with lengths worked out from
// the current dimensions and options. No storage is reserved here, so the starts and options must
// be set before a view is asked for, and must still agree with the reservation. Arrays of an
// option that is off come back empty, with one element, or as the view of another array that
// stands in for them. The helper count turns a negative length into zero, so an unset dimension
// gives an empty view.
std::size_t count(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }
int nodes(const SharedData& s) { return s.TOTAL_NODE_COUNT; }
int cells(const SharedData& s) { return s.SUBSURFACE_NODE_COUNT; }
int species(const SharedData& s) { return s.NSPECI; }

}  // namespace

// One value per node and species: 5000 nodes and 3 species give 15000. The product is formed as an
// int before count widens it, so it has to fit one.
DoubleView TransportPackage::CONC_OLD(SharedData& s) const {
    return s.ws.x_double(CONC_OLD_AT, count(nodes(s) * species(s)));
}
// There is no species dimension, so this holds values for one species at a time.
DoubleView TransportPackage::CONC_WORK(SharedData& s) const { return s.ws.x_double(CONC_WORK_AT, count(nodes(s))); }
View<float> TransportPackage::NAPL_WORK(SharedData& s) const { return s.ws.x_real(NAPL_WORK_AT, count(cells(s))); }
View<float> TransportPackage::POROSITY(SharedData& s) const { return s.ws.x_real(POROSITY_AT, count(cells(s))); }
View<float> TransportPackage::POROSITY_OLD(SharedData& s) const {
    return s.ws.x_real(POROSITY_OLD_AT, count(cells(s)));
}
// With LINR 0 the view has a single element and must not be indexed by node.
View<float> TransportPackage::SORPTION_FACTOR(SharedData& s) const {
    return s.ws.x_real(SORPTION_FACTOR_AT, LINR != 0 ? count(nodes(s) * species(s)) : 1);
}
// Sized by subsurface cells, not all nodes, so a global overland or channel node number is outside
// it. It is empty while IDUAL is 0.
View<float> TransportPackage::DUAL_RATE(SharedData& s) const {
    return s.ws.x_real(DUAL_RATE_AT, s.IDUAL != 0 ? count(cells(s) * species(s)) : 0);
}
DoubleView TransportPackage::CONC_IMMOBILE_OLD(SharedData& s) const {
    return s.ws.x_double(CONC_IMMOBILE_OLD_AT, s.IDUAL != 0 ? count(cells(s) * species(s)) : 0);
}
DoubleView TransportPackage::CONC_IMMOBILE(SharedData& s) const {
    return s.ws.x_double(CONC_IMMOBILE_AT, s.IDUAL != 0 ? count(cells(s) * species(s)) : 0);
}
View<float> TransportPackage::POROSITY_IMMOBILE(SharedData& s) const {
    return s.ws.x_real(POROSITY_IMMOBILE_AT, s.IDUAL != 0 ? count(cells(s)) : 0);
}
View<float> TransportPackage::MOBILE_FRACTION(SharedData& s) const {
    return s.ws.x_real(MOBILE_FRACTION_AT, s.IDUAL != 0 ? count(cells(s)) : 0);
}
// IDUAL 0 gives an empty view and IDUAL 3 an array of its own; other values return SORPTION_FACTOR
// itself, so a write through one is seen through the other. The lengths differ too: with 100
// cells, 120 nodes, 2 species and LINR on, the shared view has 240 values and the separate one
// 200.
View<float> TransportPackage::SORPTION_FACTOR_IMMOBILE(SharedData& s) const {
    if (s.IDUAL == 0) return s.ws.x_real(SORPTION_FACTOR_IMMOBILE_AT, 0);
    if (s.IDUAL != 3) return SORPTION_FACTOR(s);
    return s.ws.x_real(SORPTION_FACTOR_IMMOBILE_AT, LINR != 0 ? count(cells(s) * species(s)) : 1);
}
View<float> TransportPackage::DISP_LONG(SharedData& s) const { return s.ws.x_real(DISP_LONG_AT, count(nodes(s))); }
View<float> TransportPackage::DISP_TRANS(SharedData& s) const { return s.ws.x_real(DISP_TRANS_AT, count(nodes(s))); }
View<float> TransportPackage::DISP_VTRANS(SharedData& s) const {
    return s.ws.x_real(DISP_VTRANS_AT, count(nodes(s)));
}
// Covers subsurface cells alone, unlike the three dispersion arrays above, which cover every node.
View<float> TransportPackage::DISP_VLONG(SharedData& s) const { return s.ws.x_real(DISP_VLONG_AT, count(cells(s))); }
// The length is a stored member, not derived from the dimensions, so it must be kept in step with
// the start.
DoubleView TransportPackage::CONC_PREV_ITER(SharedData& s) const {
    return s.ws.x_double(CONC_PREV_ITER_AT, count(CONC_PREV_ITER_LENGTH));
}
View<float> TransportPackage::FREUNDLICH_EXP(SharedData& s) const {
    return s.ws.x_real(FREUNDLICH_EXP_AT, count(FREUNDLICH_EXP_LENGTH));
}
// Equal starts are the sign that both exponents share storage. The view returned then has the
// length of FREUNDLICH_EXP, and FREUNDLICH_EXP_IMMOBILE_LENGTH is not consulted.
View<float> TransportPackage::FREUNDLICH_EXP_IMMOBILE(SharedData& s) const {
    if (FREUNDLICH_EXP_IMMOBILE_AT == FREUNDLICH_EXP_AT) return FREUNDLICH_EXP(s);
    return s.ws.x_real(FREUNDLICH_EXP_IMMOBILE_AT, count(FREUNDLICH_EXP_IMMOBILE_LENGTH));
}
// The leading dimension is stored apart from the node count: with 4 species, a value of 1 gives 4
// rates and a value of 5000 gives 20000.
View<float> TransportPackage::DECAY_WATER(SharedData& s) const {
    return s.ws.x_real(DECAY_WATER_AT, count(DECAY_WATER_LD * species(s)));
}
View<float> TransportPackage::DECAY_SOIL(SharedData& s) const {
    return s.ws.x_real(DECAY_SOIL_AT, count(DECAY_SOIL_LD * species(s)));
}
// Shares the soil rates unless ILAMWS is 1 or IEQPART is at least 1. While shared, changing a
// value here changes DECAY_SOIL as well.
View<float> TransportPackage::DECAY_INACTIVE(SharedData& s) const {
    if (ILAMWS != 1 && IEQPART < 1) return DECAY_SOIL(s);
    return s.ws.x_real(DECAY_INACTIVE_AT, count(DECAY_PHASE_LD * species(s)));
}
// The test is narrower than for DECAY_INACTIVE: with ILAMWS 0 and IEQPART 1 this one still returns
// the soil rates while the other has its own. With IEQPART 2 or ILAMWS 1 both are separate.
View<float> TransportPackage::DECAY_NAPL(SharedData& s) const {
    if (ILAMWS != 1 && IEQPART != 2) return DECAY_SOIL(s);
    return s.ws.x_real(DECAY_NAPL_AT, count(DECAY_PHASE_LD * species(s)));
}
View<float> TransportPackage::DIFFUSION(SharedData& s) const { return s.ws.x_real(DIFFUSION_AT, count(species(s))); }
View<float> TransportPackage::ITER_MAX_CHANGE(SharedData& s) const {
    return s.ws.x_real(ITER_MAX_CHANGE_AT, count(MXITERC));
}
// Three integers per iteration, against one value in ITER_MAX_CHANGE: 50 iterations need 150.
View<std::int32_t> TransportPackage::ITER_MAX_CHANGE_LOC(SharedData& s) const {
    return s.ws.x_int(ITER_MAX_CHANGE_LOC_AT, count(3 * MXITERC));
}
View<float> TransportPackage::KGW(SharedData& s) const { return s.ws.x_real(KGW_AT, count(species(s))); }
View<float> TransportPackage::DIFFUSION_INACTIVE(SharedData& s) const {
    return s.ws.x_real(DIFFUSION_INACTIVE_AT, count(species(s)));
}
View<float> TransportPackage::DIFFUSION_NAPL(SharedData& s) const {
    return s.ws.x_real(DIFFUSION_NAPL_AT, count(species(s)));
}
View<float> TransportPackage::KNW(SharedData& s) const { return s.ws.x_real(KNW_AT, count(species(s))); }
View<float> TransportPackage::KNG(SharedData& s) const { return s.ws.x_real(KNG_AT, count(species(s))); }
// Empty unless IEQPART is exactly 2, so callers must test that option before indexing.
DoubleView TransportPackage::NAPL_SAT(SharedData& s) const {
    return s.ws.x_double(NAPL_SAT_AT, IEQPART == 2 ? count(cells(s)) : 0);
}
DoubleView TransportPackage::NAPL_SAT_OLD(SharedData& s) const {
    return s.ws.x_double(NAPL_SAT_OLD_AT, IEQPART == 2 ? count(cells(s)) : 0);
}
View<float> TransportPackage::NAPL_DENSITY(SharedData& s) const {
    return s.ws.x_real(NAPL_DENSITY_AT, count(species(s)));
}
DoubleView TransportPackage::NAPL_CELL_WORK(SharedData& s) const {
    return s.ws.x_double(NAPL_CELL_WORK_AT, IEQPART == 2 ? count(cells(s)) : 0);
}
View<float> TransportPackage::OUTER_MAX_CHANGE(SharedData& s) const {
    return s.ws.x_real(OUTER_MAX_CHANGE_AT, IEQPART == 2 ? count(MXOUTIT) : 0);
}
View<std::int32_t> TransportPackage::OUTER_MAX_CHANGE_LOC(SharedData& s) const {
    return s.ws.x_int(OUTER_MAX_CHANGE_LOC_AT, IEQPART == 2 ? count(3 * MXOUTIT) : 0);
}
View<std::int32_t> TransportPackage::PARENT_COUNT(SharedData& s) const {
    return s.ws.x_int(PARENT_COUNT_AT, ICHAIN == 2 ? count(species(s)) : 0);
}
// Room for every pair of species, 16 values for 4 species, and empty unless ICHAIN is 2.
View<std::int32_t> TransportPackage::PARENT_INDEX(SharedData& s) const {
    return s.ws.x_int(PARENT_INDEX_AT, ICHAIN == 2 ? count(species(s) * species(s)) : 0);
}
View<float> TransportPackage::PARENT_FRACTION(SharedData& s) const {
    return s.ws.x_real(PARENT_FRACTION_AT, ICHAIN == 2 ? count(species(s) * species(s)) : 0);
}
// Holds NDENS blocks of one value per node, not NSPECI blocks.
DoubleView TransportPackage::DENSITY_CONC_ITER(SharedData& s) const {
    return s.ws.x_double(DENSITY_CONC_ITER_AT, s.NDENS >= 1 ? count(nodes(s) * s.NDENS) : 0);
}
View<std::int32_t> TransportPackage::HEAD_INFLOW_FLAG(SharedData& s) const {
    return s.ws.x_int(HEAD_INFLOW_FLAG_AT, s.NDENS >= 1 ? count(nodes(s)) : 0);
}
// Covers the whole reservation that HeadConcPackage divides into concentrations, flows and the
// node list. With 1000 nodes and 2 species it needs (2 + 2) * 1000 = 4000 elements, the last 1000
// of them integers.
View<float> TransportPackage::HCN_CONC(SharedData& s) const { return s.ws.x_real(HCN_CONC_AT, count(HCN_CONC_LENGTH)); }

// Term k is 1-based and each term holds one double per species. A double takes two elements of X,
// hence the factor 2 in the step: with block_at 101 and 3 species, terms 1, 2 and 3 start at 101,
// 107 and 113. The value of k is not checked against the size of the block.
DoubleView TransportPackage::species_mass_term(SharedData& s, int block_at, int k) const {
    return s.ws.x_double(block_at + (k - 1) * 2 * species(s), count(species(s)));
}

}  // namespace pelorin
