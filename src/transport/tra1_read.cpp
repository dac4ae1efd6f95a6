// Read step of the basic transport package: the property arrays of the
// grid cells, the species tables, the per-species sorption, decay and
// initial-concentration arrays, the chain-decay parent lists, the NAPL
// state and the density reference data; the mass accumulators are zeroed
// first and CONC is set from CONC_OLD last.
#include <span>
#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "transport/tra1.hpp"
#include "transport/tra1_io.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

using namespace tra1_io;

namespace {

std::span<float> span_of(View<float> v) { return {v.data(), v.size()}; }

// Column k of a 4-byte node or cell array of leading dimension ld: its
// first NODES values (the subsurface cells).
View<float> cell_column(SharedData& s, int at, int ld, int k) {
    // Column k starts (k - 1) * ld elements after the first: with ld 1000, column 3 starts 2000
    // further on. The view ends at the last subsurface cell, so nodes stored behind it in the
    // column stay untouched.
    return s.ws.x_real(at + (k - 1) * ld, static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT));
}
DoubleView cell_column_double(SharedData& s, int at, int ld, int k) {
    // Offsets count 4-byte units and a double takes two of them, hence the factor 2: with ld 1000,
    // column 3 starts 4000 units after the first.
    return s.ws.x_double(at + 2 * (k - 1) * ld, static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT));
}

// A three-dimensional cell array, one control record per layer, each layer
// checked against the item's domain when one is given.
void read_cells(SharedData& s, const TransportPackage& p, std::span<float> destination, const char* label,
                const InputItem* item = nullptr) {
    read_checked_layers(s, destination, label, s.NROW, s.NCOL, s.NLAY, p.unit, item);
}
void read_cells(SharedData& s, const TransportPackage& p, View<float> destination, const char* label,
                const InputItem* item = nullptr) {
    read_cells(s, p, span_of(destination), label, item);
}

// The same without a check, keeping the place of each layer's control
// record: a blank line, then each layer after its control record, as the
// three-dimensional reader reads them.
std::vector<std::string> read_cells_keeping_places(SharedData& s, const TransportPackage& p, View<float> destination,
                                                   const char* label) {
    list(s, "(A)", std::string(" "));
    const std::size_t per_layer = static_cast<std::size_t>(s.NROW) * static_cast<std::size_t>(s.NCOL);
    std::vector<std::string> places;
    for (int k = 1; k <= s.NLAY; ++k) {
        const std::span<float> layer = span_of(destination).subspan(static_cast<std::size_t>(k - 1) * per_layer, per_layer);
        UTIL_READ_REAL_ARRAY_2D(s, layer, label, s.NROW, s.NCOL, k, p.unit, s.LIST_UNIT);
        // The place is fetched right after the layer's own read, before the read of the next layer
        // can replace it.
        places.push_back(last_array_place());
    }
    return places;
}

void layer_row_column(const SharedData& s, int n, int& k, int& i, int& j) {
    UTIL_NODE_TO_LRC(k, i, j, n, s.NCOL * s.NROW, s.NCOL);
}

// The place kept for layer k (from 1); empty when none was kept.
std::string layer_place(const std::vector<std::string>& places, int k) {
    return k >= 1 && static_cast<std::size_t>(k) <= places.size() ? places[static_cast<std::size_t>(k - 1)]
                                                                 : std::string();
}

// ---------------------------------------------------------------- checks of divisors

// The cell thickness divides the storage, sorption and immobile-domain
// terms of every active cell. A refusal names the control record of the
// layer's top elevations (`top_places`, by layer), the transport file's
// own or the flow file's.
void check_cell_thickness(SharedData& s, const std::vector<std::string>& top_places) {
    View<float> top = s.TRANSPORT_TOP(), bottom = s.TRANSPORT_BOTTOM();
    View<std::int32_t> ibound = s.IBOUND();
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) {
        const float b = top(n) - bottom(n);
        // Inactive cells may have any thickness. The test asks for a thickness above 0 and does
        // not look for one at or below 0, so a NaN is refused as well.
        if (ibound(n) == 0 || b > 0.0f) continue;
        int k = 0, i = 0, j = 0;
        layer_row_column(s, n, k, i, j);
        refuse_layout(s, layer_place(top_places, k),
                      "('BTN: THICKNESS TRANSPORT_TOP - TRANSPORT_BOTTOM =',G14.6,' OF ACTIVE CELL (LAYER',I5,"
                      "', ROW',I5,', COLUMN',I5,') IS NOT ABOVE 0 -- STOPPING')",
                      b, k, i, j);
    }
}

// The mobile share of the cell volume divides the dual-domain terms. A
// refusal names the control record of the layer's mobile fractions in the
// flow file.
void check_mobile_fraction(SharedData& s, const TransportPackage& p, const Bcf4Package& flow) {
    // The fraction belongs to the flow package, so without that package, or with a single domain,
    // there is nothing to check.
    if (s.IDUAL == 0 || s.iunit(slots::BCF) < 1) return;
    View<float> fraction = p.MOBILE_FRACTION(s);
    View<std::int32_t> ibound = s.IBOUND();
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) {
        if (ibound(n) == 0 || fraction(n) > 0.0f) continue;
        int k = 0, i = 0, j = 0;
        layer_row_column(s, n, k, i, j);
        refuse_layout(s, layer_place(flow.mobile_fraction_places, k),
                      "('BTN: MOBILE FRACTION =',G14.6,' OF ACTIVE CELL (LAYER',I5,', ROW',I5,', COLUMN',I5,"
                      "') IS NOT ABOVE 0 WITH DUAL DOMAINS -- STOPPING')",
                      fraction(n), k, i, j);
    }
}

// K_gw divides where air is the active phase and in K_ng = K_nw / K_gw.
// Checked right after its table is read, whose record a refusal names.
void check_gas_water_partition(SharedData& s, const TransportPackage& p) {
    // With IEQPART 1 and a soil function code of 10 or less the table is read but its values are
    // not tested here; IEQPART 2 or a code above 10 requires all of them to be above 0.
    if (s.SOIL_FUNCTION_CODE <= 10 && p.IEQPART != 2) return;
    View<float> kgw = p.KGW(s);
    for (int k = 1; k <= s.NSPECI; ++k) {
        if (kgw(k) > 0.0f) continue;
        refuse_layout(s, input_place(p.unit), "('BTN: K_gw OF SPECIES',I4,' =',G14.6,' IS NOT ABOVE 0 -- STOPPING')", k,
                      kgw(k));
    }
}

// ---------------------------------------------------------------- cell arrays

void read_elevations_and_media(SharedData& s, TransportPackage& p, const Bcf4Package& flow) {
    // The places start as those of the flow file and are replaced when this package reads its own
    // elevations, so a refusal points at the file the tops really came from.
    std::vector<std::string> top_places = flow.top_places;
    if (p.OWN_ELEVATIONS != 0) {
        read_cells(s, p, s.TRANSPORT_BOTTOM(), "         BOT ELEVATIONS ");
        top_places = read_cells_keeping_places(s, p, s.TRANSPORT_TOP(), "         TOP ELEVATIONS ");
    }
    // Both checks follow the elevation read, because TRANSPORT_TOP and TRANSPORT_BOTTOM may only
    // just have been filled.
    check_cell_thickness(s, top_places);
    check_mobile_fraction(s, p, flow);
    const std::size_t cells = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    // The read is limited to the subsurface cells, even where the array is longer. The order of
    // the reads from here on is the order of the arrays in the input.
    read_cells(s, p, span_of(p.DISP_LONG(s)).first(cells), "      LONG. DISPERSIVITY", &tra1_items::LONG_DISPERSIVITY);
    // Each higher IDISP adds one array to those before it: 0 reads the longitudinal values alone,
    // 2 adds the transverse and vertical transverse ones, and 3 reads all four.
    if (p.IDISP >= 1) read_cells(s, p, span_of(p.DISP_TRANS(s)).first(cells), "TRANSVERSE  DISPERSIVITY",
                                   &tra1_items::TRANSVERSE_DISPERSIVITY);
    if (p.IDISP >= 2) read_cells(s, p, span_of(p.DISP_VTRANS(s)).first(cells), "VERT. TRAN. DISPERSIVITY",
                                   &tra1_items::VERTICAL_TRANSVERSE_DISPERSIVITY);
    if (p.IDISP == 3) read_cells(s, p, p.DISP_VLONG(s), "VERT. LONG. DISPERSIVITY", &tra1_items::VERTICAL_LONG_DISPERSIVITY);
    if (s.IDUAL == 0) {
        read_cells(s, p, p.POROSITY(s), "                POROSITY", &tra1_items::POROSITY);
    } else {
        read_cells(s, p, p.POROSITY(s), "MOBILE POROSITY         ", &tra1_items::MOBILE_POROSITY);
        read_cells(s, p, p.POROSITY_IMMOBILE(s), "IMMOBILE POROSITY       ", &tra1_items::IMMOBILE_POROSITY);
    }
    // With ISS 0 the old porosity starts equal to the porosity just read; otherwise it is not
    // written here.
    if (s.ISS == 0) {
        View<float> porosity = p.POROSITY(s), old = p.POROSITY_OLD(s);
        for (std::size_t n = 1; n <= cells; ++n) old(n) = porosity(n);
    }
}

void read_extra_space_saturation(SharedData& s, TransportPackage& p) {
    if (p.IPHSFLG != 4) return;
    View<float> buff = s.BUFF();
    read_cells(s, p, buff, "CONSTANT SAT FOR PHI-SY ", &tra1_items::EXTRA_SPACE_SATURATION);
    // The loop runs over the length of SDEL1, which must not exceed that of BUFF. BUFF counts from
    // 1 and the vector from 0.
    for (std::size_t n = 1; n <= p.SDEL1.size(); ++n) p.SDEL1[n - 1] = static_cast<double>(buff(n));
}

// Copies BUFF into the cells of every species column.
void spread_over_species(SharedData& s, int at, int ld) {
    // BUFF is scratch space shared by the reads of this package, so the copies must be made before
    // the next array is read into it.
    View<float> buff = s.BUFF();
    for (int k = 1; k <= s.NSPECI; ++k) {
        View<float> column = cell_column(s, at, ld, k);
        for (std::size_t n = 1; n <= column.size(); ++n) column(n) = buff(n);
    }
}

// At this point the factor holds the soil density alone, the same in every species column.
// read_species_sorption later multiplies each column by that species' Kd, so this step has to run
// first: a density of 1.6 and a Kd of 0.5 leave 0.8.
void read_sorbent_density(SharedData& s, TransportPackage& p) {
    if (p.LINR > 0) {
        read_cells(s, p, s.BUFF(), s.IDUAL == 0 ? "BULK DENSITIES OF SOIL  " : "SOIL DENSITY MOBILE REG.",
                   s.IDUAL == 0 ? &tra1_items::BULK_DENSITY : &tra1_items::MOBILE_SOIL_DENSITY);
        spread_over_species(s, p.SORPTION_FACTOR_AT, s.TOTAL_NODE_COUNT);
    } else {
        // Without sorption just the first element is set, and read_species_sorption returns early
        // as well, so no factors are built up.
        p.SORPTION_FACTOR(s)(1) = 0.0f;
    }
    // IDUAL 3 alone gives the immobile domain a sorption factor of its own.
    if (s.IDUAL != 3) return;
    if (p.LINR > 0) {
        read_cells(s, p, s.BUFF(), "SOIL DENSITY IMMOBILE R.", &tra1_items::IMMOBILE_SOIL_DENSITY);
        spread_over_species(s, p.SORPTION_FACTOR_IMMOBILE_AT, p.SORPTION_FACTOR_IMMOBILE_LD);
    } else {
        p.SORPTION_FACTOR_IMMOBILE(s)(1) = 0.0f;
    }
}

// ---------------------------------------------------------------- species tables

struct SpeciesTable {
    const char* what;        // for the read-error line
    std::string title;       // whole title format
    // Length of the line under the title; it is not derived from the title and has to be kept in
    // step with it.
    int dashes;
    const char* head;        // 24 characters, printed five times
    const char* underline;
    const InputItem& item;   // the domain of every value
};

// One value per species is read, checked against the table's domain and then listed. The checks
// run right after the read, while the reader still stands at the record they refer to.
void read_species_table(SharedData& s, const TransportPackage& p, View<float> values, const SpeciesTable& t) {
    std::span<float> v = span_of(values).first(static_cast<std::size_t>(s.NSPECI));
    read_record(s, p.unit, t.what, "(30F10.0)", v);
    for (std::size_t k = 0; k < v.size(); ++k)
        check_input_value(s, p.unit, t.item, static_cast<double>(v[k]),
                          std::string(t.item.name) + " OF SPECIES " + std::to_string(k + 1));
    list(s, t.title);
    list(s, "(15X,A)", std::string(static_cast<std::size_t>(t.dashes), '-'));
    std::string heads, underlines;
    // A listed value takes 7 + 3 + 12 + 2 = 24 characters, the width of one head, so numbers and
    // heads line up. A head of another length would shift the columns.
    for (int i = 0; i < 5; ++i) {
        heads += t.head;
        underlines += t.underline;
    }
    list(s, "(1X,A)", heads);
    list(s, "(1X,A)", underlines);
    fio::check_write(write_numbered_values(s.LIST_UNIT, "(1X,30(I7,3X,G12.6,2X))", v));
}

// The conditions decide which tables the input must contain, and the reads follow their order
// there. IEQPART 0 with a soil function code up to 10 needs the first table only; IEQPART 2 needs
// all six.
void read_species_tables(SharedData& s, TransportPackage& p) {
    read_species_table(s, p, p.DIFFUSION(s),
                       {"THE DIFFUSION COEFFICIENTS", "(/15X,'DIFFUSION COEFFICIENTS OF THE SPECIES ARE:')", 42,
                        "SPECIES   DIFF. COEFF.  ", "--------  ------------  ", tra1_items::DIFFUSION});
    if (p.IEQPART >= 1) {
        read_species_table(s, p, p.DIFFUSION_INACTIVE(s),
                           {"THE INACTIVE-PHASE DIFFUSION COEFFICIENTS",
                            "(15X,'DIFFUSION COEFFICIENTS OF THE SPECIES IN THE',1X,'INACTIVE PHASE ARE:')", 64,
                            "SPECIES   DIFF. COEFF.  ", "--------  ------------  ", tra1_items::DIFFUSION});
    }
    if (p.IEQPART == 2) {
        read_species_table(s, p, p.DIFFUSION_NAPL(s),
                           {"THE NAPL-PHASE DIFFUSION COEFFICIENTS",
                            "(15X,'DIFFUSION COEFFICIENTS OF THE SPECIES IN THE',1X,'NAPL PHASE ARE:')", 60,
                            "SPECIES   DIFF. COEFF.  ", "--------  ------------  ", tra1_items::DIFFUSION});
    }
    if (p.IEQPART >= 1 || s.SOIL_FUNCTION_CODE > 10) {
        read_species_table(s, p, p.KGW(s),
                           {"THE GAS-WATER PARTITION COEFFICIENTS",
                            "(15X,'EQUIL. DIST. COEFF. BETWEEN GAS AND WATER:')", 42, "SPECIES    K_gw         ",
                            "--------   ----         ", tra1_items::KGW});
        // This must come before the next table is read, since a refusal quotes the current input
        // place.
        check_gas_water_partition(s, p);
    }
    if (p.IEQPART == 2) {
        read_species_table(s, p, p.KNW(s),
                           {"THE NAPL-WATER PARTITION COEFFICIENTS",
                            "(15X,'EQUIL. DIST. COEFF. BETWEEN NAPL AND WATER:')", 43, "SPECIES    K_nw         ",
                            "--------   ----         ", tra1_items::KNW});
        read_species_table(s, p, p.NAPL_DENSITY(s),
                           {"THE NAPL MASS DENSITIES", "(15X,'MASS DENSITY OF NAPL SPECIES:')", 26,
                            "SPECIES   MASS DENSITY  ", "--------  ------------  ", tra1_items::NAPL_DENSITY});
    }
}

// This step relies on the species tables having been read, because it derives K_ng from two of
// them.
void read_napl_state(SharedData& s, TransportPackage& p) {
    if (p.IEQPART != 2) return;
    View<float> buff = s.BUFF();
    read_cells(s, p, buff, "INITIAL NAPL SATURATIONS");
    DoubleView now = p.NAPL_SAT(s), old = p.NAPL_SAT_OLD(s);
    for (std::size_t n = 1; n <= old.size(); ++n) {
        // Negative saturations are raised to 0 without a message, and the old and current arrays
        // both start from the corrected value.
        old(n) = static_cast<double>(buff(n) < 0.0f ? 0.0f : buff(n));
        now(n) = old.get(n);
    }
    View<float> kng = p.KNG(s), knw = p.KNW(s), kgw = p.KGW(s);
    // The division is sound because check_gas_water_partition has refused every K_gw not above 0
    // for IEQPART 2. For example, K_nw 50 and K_gw 0.25 give 200.
    for (int k = 1; k <= s.NSPECI; ++k) kng(k) = knw(k) / kgw(k);
}

// One record per density species, NDENS in all. The viscosity is read and stored whatever KEFFECT
// is; KEFFECT 2 only adds it to the listing.
void read_density_references(SharedData& s, TransportPackage& p) {
    if (s.NDENS < 1) return;
    const bool viscosity = s.KEFFECT == 2;
    list(s, viscosity ? "(/15X,'REFERENCE CONCENTRATIONS, DENSITIES, VISCOSITIES:')"
                      : "(/15X,'REFERENCE CONCENTRATIONS AND DENSITIES:')");
    list(s, "(15X,A)", std::string(viscosity ? 49 : 39, '-'));
    list(s, "(15X,A)", std::string(viscosity ? "SPECIES      CONC.    DENSITY  VISCOSITY " : "SPECIES      CONC.    DENSITY  "));
    list(s, "(15X,A)", std::string(viscosity ? "-------      -----    -------  --------- " : "-------      -----    -------  "));
    View<float> ref = s.DENSITY_SPECIES_REF();
    for (int k = 1; k <= s.NDENS; ++k) {
        float c = 0.0f, rho = 0.0f, mu = 0.0f;
        read_record_as(s, p.unit, "THE DENSITY REFERENCE RECORD", "(30F10.0)", c, rho, mu);
        // Three values are stored side by side for each species, so species 2 fills elements 4, 5
        // and 6.
        ref(3 * (k - 1) + 1) = c;
        ref(3 * (k - 1) + 2) = rho;
        ref(3 * (k - 1) + 3) = mu;
        if (viscosity) {
            list(s, "(15X,I7,1X,F10.3,1X,F10.3,1X,F10.3)", k, c, rho, mu);
        } else {
            list(s, "(15X,I7,1X,F10.3,1X,F10.3)", k, c, rho);
        }
    }
}

// ---------------------------------------------------------------- per species

void multiply_by_buff(SharedData& s, View<float> column) {
    View<float> buff = s.BUFF();
    for (std::size_t n = 1; n <= column.size(); ++n) column(n) *= buff(n);
}

// The columns must already hold the soil density, since the Kd is multiplied in and not assigned.
// Calling this twice for a species would apply the Kd twice.
void read_species_sorption(SharedData& s, TransportPackage& p, int k) {
    if (p.LINR <= 0) return;
    const int N = s.TOTAL_NODE_COUNT;
    read_cells(s, p, s.BUFF(), "DISTRIBUTION COEFF. KD. ", &tra1_items::KD);
    multiply_by_buff(s, cell_column(s, p.SORPTION_FACTOR_AT, N, k));
    if (s.IDUAL == 3) {
        // BUFF is reused for the immobile Kd, which is why the mobile column is multiplied before
        // this read.
        read_cells(s, p, s.BUFF(), "KD. OF IMMOBILE DOMAIN  ", &tra1_items::IMMOBILE_KD);
        multiply_by_buff(s, cell_column(s, p.SORPTION_FACTOR_IMMOBILE_AT, p.SORPTION_FACTOR_IMMOBILE_LD, k));
    }
    // The layout gives every code from 2 on the Freundlich exponents.
    if (p.LINR < 2) return;
    // The exponents go straight into their column, because they are kept as read and not combined
    // with another array.
    read_cells(s, p, cell_column(s, p.FREUNDLICH_EXP_AT, N, k), "NONLIN. RETARD. EXPONENT");
    if (s.IDUAL == 3) {
        read_cells(s, p, cell_column(s, p.FREUNDLICH_EXP_IMMOBILE_AT, p.FREUNDLICH_EXP_IMMOBILE_LD, k),
                   "ETA OF IMMOBILE DOMAIN  ");
    }
}

// One decay array of species k: with IDCYTP 1 a constant per layer whose
// first layer gives the species' one rate; otherwise a cell array (or, for
// the NAPL phase, constants per layer) copied into column k.
void read_species_decay(SharedData& s, TransportPackage& p, int at, int ld, const char* label, int k,
                        bool constants_per_layer) {
    View<float> buff = s.BUFF();
    // Both cases read one control record per layer and fill BUFF with its constant. They differ
    // afterwards: IDCYTP 1 keeps a single rate, while the other case copies the layered values
    // into the species column.
    if (p.IDCYTP == 1 || constants_per_layer) {
        TRA1_READ_LAYER_ARRAY(span_of(buff), label, s.NROW, s.NCOL, s.NLAY, p.unit, s.LIST_UNIT);
    } else {
        read_cells(s, p, buff, label);
    }
    if (p.IDCYTP == 1) {
        // The records of all layers have been consumed by now, which keeps the input in position,
        // but just the value of cell 1 is stored. The array then has one element per species
        // instead of one column.
        s.ws.x_real(at, static_cast<std::size_t>(s.NSPECI))(static_cast<std::size_t>(k)) = buff(1);
        return;
    }
    View<float> column = cell_column(s, at, ld, k);
    for (std::size_t n = 1; n <= column.size(); ++n) column(n) = buff(n);
}

// The arrays follow in the input as water, soil, inactive phase and NAPL. ILAMWS 1 ends the list
// after the water array; otherwise IEQPART 0 reads two arrays, 1 reads three and 2 reads four.
void read_species_decays(SharedData& s, TransportPackage& p, int k) {
    read_species_decay(s, p, p.DECAY_WATER_AT, p.DECAY_WATER_LD, "DECAY IN ACTVE PHASE    ", k, false);
    if (p.ILAMWS == 1) return;
    read_species_decay(s, p, p.DECAY_SOIL_AT, p.DECAY_SOIL_LD, "DECAY ON SOIL           ", k, false);
    if (p.IEQPART >= 1) {
        read_species_decay(s, p, p.DECAY_INACTIVE_AT, p.DECAY_PHASE_LD, "DECAY IN INACTIVE PHASE ", k, false);
    }
    if (p.IEQPART == 2) read_species_decay(s, p, p.DECAY_NAPL_AT, p.DECAY_PHASE_LD, "DECAY IN NAPL PHASE     ", k, true);
}

void store_buff(SharedData& s, DoubleView column) {
    View<float> buff = s.BUFF();
    for (std::size_t n = 1; n <= column.size(); ++n) column(n) = static_cast<double>(buff(n));
}

// Thickness of a cell for the per-cell dual-domain rate: the flow package's
// TOP and BOTTOM where its layer carries both, else the transport
// elevations (a confined layer has no elevations of the flow package).
float cell_thickness(SharedData& s, int n) {
    // The cell number is split into layer and place within the layer: with 200 cells per layer,
    // cell 450 is place 50 of layer 3.
    const int nrc = s.NCOL * s.NROW;
    const int k = (n - 1) / nrc + 1;
    const int cell = (n - 1) % nrc + 1;
    const int top_slab = BCF4_TOP_SLAB(s, k), bottom_slab = BCF4_BOTTOM_SLAB(s, k);
    // A slab number of 0 or less means the flow package keeps no such elevation for the layer.
    // Both are needed, so one missing slab sends the whole thickness to the transport elevations.
    if (s.iunit(slots::BCF) >= 1 && top_slab > 0 && bottom_slab > 0) {
        return s.TOP()((top_slab - 1) * nrc + cell) - s.BOTTOM()((bottom_slab - 1) * nrc + cell);
    }
    return s.TRANSPORT_TOP()(n) - s.TRANSPORT_BOTTOM()(n);
}

// Only the old concentrations are filled here; TRA1_READ_STATIC copies them to the current arrays
// once all species are read. With two domains the input order is mobile concentration, transfer
// rate, immobile concentration.
void read_species_initial_state(SharedData& s, TransportPackage& p, int k) {
    const int N = s.TOTAL_NODE_COUNT, NODES = s.SUBSURFACE_NODE_COUNT;
    if (s.IDUAL == 0) {
        read_cells(s, p, s.BUFF(), "            INITIAL CONC");
        // The view covers the subsurface cells, so any further nodes of the species column keep
        // what they held before.
        store_buff(s, cell_column_double(s, p.CONC_OLD_AT, N, k));
        return;
    }
    read_cells(s, p, s.BUFF(), "INITIAL CONC. MOBILE D. ");
    store_buff(s, cell_column_double(s, p.CONC_OLD_AT, N, k));
    View<float> rate = cell_column(s, p.DUAL_RATE_AT, NODES, k);
    read_cells(s, p, rate, "DUAL DOM RATE TRANS TERM", &tra1_items::DUAL_RATE);
    // DELR and DELC hold one width per cell of a layer: the cell's own
    // entry of each gives its plan area.
    View<float> delr = s.DELR(), delc = s.DELC();
    const int per_layer = s.NCOL * s.NROW;
    for (int n = 1; n <= NODES; ++n) {
        const int cell = (n - 1) % per_layer + 1;
        // The rate per unit volume becomes a rate for the whole cell: 0.01 in a cell 10 by 20 wide
        // and 5 thick gives 0.01 * 1000 = 10. The elevations must have been read before this.
        rate(n) = rate(n) * delr(cell) * delc(cell) * cell_thickness(s, n);
    }
    read_cells(s, p, s.BUFF(), "INITIAL CONC. IMMOBILE D");
    store_buff(s, cell_column_double(s, p.CONC_IMMOBILE_OLD_AT, NODES, k));
}

// Parent list of species k (ICHAIN 2), always in fixed form. Parent j of
// species k is element (j-1)*NSPECI + k of PARENT_INDEX and PARENT_FRACTION.
void read_species_parents(SharedData& s, TransportPackage& p, int k) {
    if (p.ICHAIN != 2) return;
    const int ns = s.NSPECI;
    int count = 0;
    read_record_as(s, p.unit, "THE PARENT COUNT", "(30I10)", count);
    // A count above NSPECI would run past the species' share of the parent arrays, and a negative
    // one cannot size the lists below. Zero is valid.
    if (count < 0 || count > ns) {
        refuse_layout(s, input_place(p.unit),
                      "('BTN: NUMBER OF PARENTS OF SPECIES',I4,' =',I10,' IS OUTSIDE 0 TO NSPECI =',I4,' -- STOPPING')",
                      k, count, ns);
    }
    p.PARENT_COUNT(s)(static_cast<std::size_t>(k)) = count;
    // A species without parents has no list records in the input, so reading on would take the
    // records of the next species.
    if (count == 0) return;
    std::vector<std::int32_t> parents(static_cast<std::size_t>(count));
    std::vector<float> fractions(static_cast<std::size_t>(count));
    std::span<std::int32_t> parent_list(parents);
    std::span<float> fraction_list(fractions);
    read_record_as(s, p.unit, "THE PARENT LIST", "(30I10)", parent_list);
    for (int j = 1; j <= count; ++j) {
        // The whole list is tested before the fractions are read, so a refusal still names the
        // parent record. The bounds matter because these numbers serve as species numbers.
        const int parent = parents[static_cast<std::size_t>(j - 1)];
        if (parent >= 1 && parent <= ns) continue;
        refuse_layout(s, input_place(p.unit),
                      "('BTN: PARENT',I4,' OF SPECIES',I4,' IS SPECIES',I10,', OUTSIDE 1 TO NSPECI =',I4,"
                      "' -- STOPPING')",
                      j, k, parent, ns);
    }
    read_record_as(s, p.unit, "THE PARENT FRACTIONS", "(30F10.3)", fraction_list);
    for (int j = 1; j <= count; ++j)
        check_input_value(s, p.unit, tra1_items::PARENT_FRACTION, static_cast<double>(fractions[static_cast<std::size_t>(j - 1)]),
                          "FRACTION OF PARENT " + std::to_string(j) + " OF SPECIES " + std::to_string(k));
    View<std::int32_t> index = p.PARENT_INDEX(s);
    View<float> fraction = p.PARENT_FRACTION(s);
    // Nothing is stored until both lists have passed their checks. With 4 species, parent 3 of
    // species 2 goes to element 2 * 4 + 2 = 10.
    for (int j = 1; j <= count; ++j) {
        const auto at = static_cast<std::size_t>((j - 1) * ns + k);
        index(at) = parents[static_cast<std::size_t>(j - 1)];
        fraction(at) = fractions[static_cast<std::size_t>(j - 1)];
    }
    list(s, "(10X,'NUMBER OF PARENTS OF SPECIES',I10,' EQUALS ',I10)", k, count);
    list(s, "(10X,'COMPONENT INDEX FOR PARENTS ARE: ',/,10X,5I10)", std::span<const std::int32_t>(parents));
    list(s, "(10X,'FRACTION OF THESE PARENT DECAYING TO CURRENT SPECIES',1X,'EQUALS: ',/,10X,30F15.6)",
         std::span<const float>(fractions));
}

// The input is grouped by species, and the four reads follow the order within a group. Changing
// it, or skipping a read whose data are present, would shift everything after it.
void read_species_arrays(SharedData& s, TransportPackage& p) {
    for (int k = 1; k <= s.NSPECI; ++k) {
        list(s, "(/,33X,'THE FOLLOWING PROPERTIES ARE READ FOR COMPONENT',I3,/,33X,"
                "'--------------------------------------------------')",
             k);
        read_species_sorption(s, p, k);
        read_species_decays(s, p, k);
        read_species_initial_state(s, p, k);
        read_species_parents(s, p, k);
    }
}

}  // namespace

// The mass terms are cleared in three blocks, one view per term. The block of the dual-domain
// terms is touched only with IDUAL 1 or more.
void TRA1_ZERO_ARRAYS(SharedData& s, TransportPackage& p) {
    auto zero = [&s, &p](int block_at, int terms) {
        for (int t = 1; t <= terms; ++t) {
            DoubleView term = p.species_mass_term(s, block_at, t);
            for (std::size_t k = 1; k <= term.size(); ++k) term(k) = 0.0;
        }
    };
    zero(p.SPECIES_MASS_TERMS_AT, SPECIES_MASS_BASE_TERMS);
    if (s.IDUAL >= 1) zero(p.SPECIES_MASS_DUAL_TERMS_AT, SPECIES_MASS_DUAL_TERMS);
    zero(p.SPECIES_MASS_LAST_TERMS_AT, SPECIES_MASS_LAST_TERMS);
}

// The order of the calls is both the order of the input and an order of need: elevations before
// the transfer rates, densities before the Kd values, partition tables before the NAPL state.
void TRA1_READ_STATIC(SharedData& s, TransportPackage& p, Bcf4Package& flow) {
    list(s, "(1X,'TRA1 -- TRANSPORT PACKAGE, VERSION 1.0, 1/26/96',' INPUT READ FROM UNIT',I3)", p.unit);
    TRA1_ZERO_ARRAYS(s, p);
    // The flow package's array, reached by its offset (its view belongs to
    // the flow package's own sources).
    p.MOBILE_FRACTION_AT = flow.MOBILE_FRACTION_AT;
    read_elevations_and_media(s, p, flow);
    read_extra_space_saturation(s, p);
    read_sorbent_density(s, p);
    read_species_tables(s, p);
    read_napl_state(s, p);
    read_density_references(s, p);
    read_species_arrays(s, p);
    const int all = s.TOTAL_NODE_COUNT * s.NSPECI;
    // The copy comes after every species has been read and takes whole columns, including the
    // nodes behind the subsurface cells.
    UTIL_COPY_DOUBLE(p.CONC_OLD(s), s.CONC(), all);
    if (s.IDUAL != 0) {
        UTIL_COPY_DOUBLE(p.CONC_IMMOBILE_OLD(s), p.CONC_IMMOBILE(s), s.SUBSURFACE_NODE_COUNT * s.NSPECI);
    }
    s.PREVIOUS_DELT = 0.0f;
}

// ---------------------------------------------------------------- constants per layer

void TRA1_READ_LAYER_ARRAY(std::span<float> values, std::string_view name, int nrow, int ncol, int nlay,
                           int input_unit, int list_unit) {
    // This function gets the listing unit as an argument and has no SharedData, so it carries its
    // own checked writer.
    auto put = [list_unit](std::string_view format, const auto&... items) {
        fio::check_write(fio::write(list_unit, format, items...));
    };
    put("(1X)");
    const std::size_t per_layer = static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol);
    const std::string label(name);
    for (int k = 1; k <= nlay; ++k) {
        std::string record;
        fio::check_read(fio::read_line(input_unit, record));
        std::string line = record;
        // The format spans 10 + 10 + 20 + 10 = 50 columns, so a short record is padded to have
        // them all. The unpadded record is kept apart for the error listing.
        line.resize(80, ' ');
        int location = 0, print_code = 0;
        float constant = 0.0f;
        std::string format;
        // A refusal of the control record names its file and line.
        const std::string place = input_place(input_unit);
        if (fio::read_from(line, "(I10,F10.0,A20,I10)", location, constant, fio::Chars{format, 20},
                           print_code) != fio::Io::Ok) {
            put("(1X,/,1X,A,': ERROR READING ARRAY CONTROL RECORD FOR ',A,' FOR LAYER',I4,':')", place, label, k);
            put("(1X,A)", record);
            stop_run(EXIT_INPUT_ERROR, "unreadable control record of " + label);
        }
        // A location other than 0 would ask for values cell by cell, which this reader does not
        // support: a layer gets one constant. The message goes to the listing and to unit 0 before
        // the run stops.
        if (location != 0) {
            const std::string text = place + ": IDCYTYP=1, LOCATION DEPENDENCY IS NOT ALLOWED";
            put("(1X,A)", text);
            fio::check_write(fio::write_list(0, text));
            stop_run(EXIT_INPUT_ERROR, text);
        }
        // The caller's span must hold nlay full layers. With 200 cells per layer, layer 3 is
        // elements 400 to 599 counted from 0.
        const std::span<float> layer = values.subspan((static_cast<std::size_t>(k) - 1) * per_layer, per_layer);
        std::fill(layer.begin(), layer.end(), constant);
        put("(1X,/,1X,A,' =',G15.7,' FOR LAYER',I4)", label, constant, k);
    }
}

}  // namespace pelorin
