// Define step of the basic transport package: the option records with
// their defaults and forced values, the extra-space saturation SDEL1, the
// mass-flux file and the layout of every transport array in X.
#include <cstdlib>
#include <string>
#include <string_view>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "transport/tra1.hpp"
#include "transport/tra1_io.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using namespace tra1_io;

namespace {

// Turns the option records of the transport input file into settled option values, then turns
// those values into offsets in X. Records are read in file order: record 1, the NAPL and constants
// records, weighting, density, record 3; values settled in the earlier ones decide which later
// records exist. Only then are SDEL1, the mass-flux file and the arrays set up, because nearly
// every length and every sharing choice depends on settled options. Reservations run in sequence
// through Reserver, and an array that shares storage copies an offset set earlier.
// TRA1_DENSITY_ALLOCATE adds its records separately, sized by the solver's iteration limit.
void write_banner(const SharedData& s, int unit) {
    list(s, "(1X,'TRA1 -- TRANSPORT PACKAGE, VERSION 1.0, 1/26/96',' INPUT READ FROM UNIT',I3)", unit);
}

// Echo lines of the option records: an indent ("5X", "8X"), then a label
// and its value (integers I10, reals G12.6) or a line of text.
struct Echo {
    // Held by reference, so an Echo must not outlive the SharedData it was made from; each use
    // here is a local of one echo function.
    const SharedData& s;
    std::string indent;
    // The format is put together at run time: indent "5X" gives (5X,A,I10), so the indent must be
    // a valid edit descriptor and not a run of blanks.
    void value(const char* label, int v) const { list(s, "(" + indent + ",A,I10)", std::string(label), v); }
    template <class T>
    void real(const char* label, T v) const {
        list(s, "(" + indent + ",A,G12.6)", std::string(label), v);
    }
    void text(const char* line) const { list(s, "(" + indent + ",A)", std::string(line)); }
};

// ---------------------------------------------------------------- record 1

void settle_record_1(SharedData& s, TransportPackage& p) {
    // NSPECI multiplies most array lengths in the layout, so a count of 0 or less is raised to 1
    // before anything is sized by it.
    if (s.NSPECI < 1) {
        s.NSPECI = 1;
        p.ICHAIN = 0;
    }
    // A single species has no other species to be its parent, so chain decay is switched off and
    // the parent tables take no storage.
    if (s.NSPECI == 1) p.ICHAIN = 0;
    if (p.ILAMWS != 1) p.ILAMWS = 0;
}

void echo_record_1(const SharedData& s, const TransportPackage& p) {
    const Echo e{s, "5X"};
    e.value("RETARDATION INDEX .........................(LINR) = ", p.LINR);
    e.text("                    = 0 FOR NO RETARDATION");
    e.text("                    = 1 FOR LINEAR RETARDATION");
    e.text("                    = 2 FOR NONLINEAR RETARDATION");
    e.value("DECAY TYPE INDEX ........................(IDCYTP) = ", p.IDCYTP);
    e.text("                 = 1 FOR SPECIES  DEPENDENT DECAY");
    e.text("                 = 0 FOR SOIL LOCATION DEP. DECAY");
    e.value("DECAY ON SOIL SAME AS DECAY IN WATER.....(ILAMWS) = ", p.ILAMWS);
    e.value("ACCURACY/EFFORT LEVEL INDEX .............(IACLVL) = ", p.IACLVL);
    e.text("      = 1 FOR MIXED UPSTREAM/MIDSTREAM WEIGHTING");
    e.text("      = 2 FOR VAN LEER TVD FLUX LIMITER");
    e.value("NUMBER OF COMPONENT SPECIES MODELED .....(NSPECI) = ", s.NSPECI);
    e.value("INDEX OF CHAIN DECAY CONDITIONS..........(ICHAIN) = ", p.ICHAIN);
    e.value("INDEX OF DISPERSION EQUATION .............(IDISP) = ", p.IDISP);
    e.value("INDEX OF EQUILIBRIUM PARTITIONING.......(IEQPART) = ", p.IEQPART);
    e.text("              = 1 FOR AIR-WATER PARTITIONING");
    e.text("              = 2 FOR NAPL-WATER-AIR PARTITIONING");
    e.value("NUMBER OF COMPONENTS WITH DENSITY EFFECTS (NDENS) = ", s.NDENS);
    e.value("INDEX OF UNCONFINED ADSORPTION...........(IUNCAD) = ", p.IUNCAD);
}

void read_record_1(SharedData& s, TransportPackage& p) {
    // Ten integers in fields of ten columns. NSPECI and NDENS go straight into SharedData, the
    // rest into the package.
    read_record(s, p.unit, "RECORD 1", "(10I10)", p.LINR, p.IDCYTP, p.ILAMWS, p.IACLVL, s.NSPECI, p.ICHAIN, p.IDISP,
                p.IEQPART, s.NDENS, p.IUNCAD);
    // Settling comes before the echo so that the listing shows the values in force: an NSPECI of 0
    // is listed as 1. The range checks follow the echo, so a rejected record has already been
    // listed.
    settle_record_1(s, p);
    echo_record_1(s, p);
    // The codes take their listed values only: the layout has room for the
    // four dispersivities of codes 0 to 3, and every other option is tested
    // against its listed values where it is used. A non-zero ICHAIN other
    // than 2 is the chain of code 1 (the species before is the parent).
    check_input_value(s, p.unit, tra1_items::LINR, p.LINR);
    check_input_value(s, p.unit, tra1_items::IDCYTP, p.IDCYTP);
    check_input_value(s, p.unit, tra1_items::IDISP, p.IDISP);
    check_input_value(s, p.unit, tra1_items::IEQPART, p.IEQPART);
    // Default for runs without NAPL, which have no NAPL record to set it; read_napl_record
    // overwrites it when IEQPART is 2.
    p.MXOUTIT = 1;
    // Unconfined adsorption is kept only with SOIL_FUNCTION_CODE 0. This runs after the echo, so
    // the listing carries IUNCAD as it was read.
    if (s.SOIL_FUNCTION_CODE != 0) p.IUNCAD = 0;
}

// ---------------------------------------------------------------- NAPL, weighting and density records

void read_napl_record(SharedData& s, TransportPackage& p) {
    read_record(s, p.unit, "THE NAPL RECORD", "(F10.0,3I10,F10.0,I10,3F10.0)", p.COMPNAPL, p.NITFLASH, p.MXOUTIT,
                p.IINIT, p.SNCLOSE, p.IDENSAV, p.FLASH_RELFAC, p.FLASHVCH, p.FLASHTOL);
    // Both counts are held at 1 or more. MXOUTIT also sizes the outer change records in
    // reserve_partitioning, so it has to be settled before the layout.
    if (p.NITFLASH < 1) p.NITFLASH = 1;
    if (p.MXOUTIT < 1) p.MXOUTIT = 1;
    // This replaces rather than clamps: 5e-9 becomes 1e-4, not 1e-8, while 2e-8 stays as read.
    if (p.SNCLOSE < 1e-8f) p.SNCLOSE = 1e-4f;
    // The default depends on the density averaging: 0.2 for IDENSAV 0, otherwise 1e-30, which is
    // practically no lower limit on the relaxation factor. IDENSAV is range-checked only at the
    // end of this function.
    if (p.FLASH_RELFAC <= 0.0) p.FLASH_RELFAC = p.IDENSAV == 0 ? 0.2 : 1e-30;
    if (p.FLASHVCH <= 0.0) p.FLASHVCH = 0.2;
    if (p.FLASHTOL <= 0.0) p.FLASHTOL = 1e-10;
    const Echo e{s, "8X"};
    e.real("COMPRESSIBILITY OF NAPL PHASE..........(COMPNAPL) = ", p.COMPNAPL);
    e.value("MAXIMUM NUMBER OF FLASH ITERATIONS.....(NITFLASH) = ", p.NITFLASH);
    e.value("NUMBER OF OUTER TRANSPORT ITERATIONS....(MXOUTIT) = ", p.MXOUTIT);
    e.value("INDEX OF CONCENTRATION INITIALIZATION.....(IINIT) = ", p.IINIT);
    e.text(" = 0 READ ACTIVE PHASE CONC IN EQUIL. WITH NAPL ");
    e.text(" = 1 READ INSITU-EQUILIBRATED NAPL CONC.        ");
    e.text(" = 2 READ NAPL CONC, FLASH TO REDISTRIBUTE MASS");
    e.real("NAPL SATURATION CLOSURE TOLERANCE ......(SNCLOSE) = ", p.SNCLOSE);
    e.value("INDEX OF NAPL DENSITY AVERAGING ........(IDENSAV) = ", p.IDENSAV);
    e.text(" = 0 WEIGHTED AVERAGE OF DENSITY");
    e.text(" = 1 WEIGHTED AVERAGE OF SPECIFIC VOLUMES");
    e.real("MINIMUM UNDER-RELAXATION FACTOR ...(FLASH_RELFAC) = ", p.FLASH_RELFAC);
    e.real("MAXIMUM CHANGE IN FLASH ITERATION .....(FLASHVCH) = ", p.FLASHVCH);
    e.real("FLASH CONVERGENCE TOLERANCE ...........(FLASHTOL) = ", p.FLASHTOL);
    // The flash knows the three ways of starting and the two averages of
    // the NAPL density the echo lists, and no others.
    check_input_value(s, p.unit, tra1_items::IINIT, p.IINIT);
    check_input_value(s, p.unit, tra1_items::IDENSAV, p.IDENSAV);
}

// The phase constants that the flow package reads itself when air is the
// active phase.
void read_constants_record(SharedData& s, const TransportPackage& p) {
    // The six values take the six E10.3 fields; no item in the list is paired with the two I5
    // fields. All of them land in SharedData, where the flow side keeps the same constants.
    read_record(s, p.unit, "THE CONSTANTS RECORD", "(6E10.3,2I5)", s.RHOWP, s.RHOAP, s.COMPWAT, s.COMPAIR, s.ATMGP,
                s.GRAV);
    list(s, "(/8X,'STANDARD MASS DENSITY OF WATER:    ',G12.6)", s.RHOWP);
    list(s, "(8X,'STANDARD MASS DENSITY OF AIR:      ',G12.6)", s.RHOAP);
    list(s, "(8X,'COMPRESSIBILITY OF WATER:          ',G12.6)", s.COMPWAT);
    list(s, "(8X,'COMPRESSIBILITY FACTOR OF AIR:     ',G12.6)", s.COMPAIR);
    list(s, "(8X,'STANDARD ATMOSHPERIC GAS PRESSURE: ',G12.6)", s.ATMGP);
    list(s, "(8X,'GRAVITATIONAL ACCELERATION:        ',G12.6)", s.GRAV);
}

void read_weighting_record(SharedData& s, TransportPackage& p) {
    // Reset before the early return, so the factors are 1 for every IACLVL other than -1.
    p.ALFX = p.ALFY = p.ALFZ = 1.0f;
    // The weighting record is present in the file for -1 alone. With -2, for example, the next
    // record is already the density record or record 3, and reading one here would shift all later
    // input.
    if (p.IACLVL != -1) return;
    read_record(s, p.unit, "THE WEIGHTING RECORD", "(3F10.0)", p.ALFX, p.ALFY, p.ALFZ);
    list(s, "(5X,'UPSTREAM WEIGHTING FACTORS:  ALFX = ',G12.4,5X,'ALFY = ',G12.4,5X,'ALFZ = ',G12.4)", p.ALFX, p.ALFY,
         p.ALFZ);
}

void read_density_record(SharedData& s, TransportPackage& p) {
    read_record(s, p.unit, "THE DENSITY RECORD", "(F10.3,2I10,F10.3,3I10,F10.3)", s.RFRESH, s.IMOVEON, s.ISWAB,
                p.DENSITY_CONC_CLOSE, s.ILAG, s.NOBOY, s.KEFFECT, s.EMUO);
    // A zero, negative or vanishingly small reference density is taken as 1, that is, densities
    // relative to fresh water.
    if (s.RFRESH < 1e-20f) s.RFRESH = 1.0f;
    // Steady runs override the input and move on when the density iteration does not converge.
    if (s.ISS == 1) s.IMOVEON = 1;
    const Echo e{s, "5X"};
    e.real("REFERENCE FRESHWATER DENSITY ............(RFRESH) = ", s.RFRESH);
    e.value("FLAG TO MOVE ON WITH NON-CONV DENS ITER.(IMOVEON) = ", s.IMOVEON);
    e.value("FLAG FOR 3RD TYPE SWITCHING ON OUTFLOW ...(ISWAB) = ", s.ISWAB);
    e.value("FLAG FOR LAGGING DENSITY TRANSPORT IN TIME (ILAG) = ", s.ILAG);
    e.value("FLAG FOR PRINTING ENVIRONMENTAL HEAD .....(NOBOY) = ", s.NOBOY);
    e.value("FLAG INDICATING K EFFECTS OF RHO AND MU(KEFFECT) = ", s.KEFFECT);
    // EMUO is read and stored whatever KEFFECT is, but listed only for code 2.
    if (s.KEFFECT == 2) e.real("REFERENCE FRESHWATER VISCOSITY ...........(EMUO) = ", s.EMUO);
}

// ---------------------------------------------------------------- record 3

void settle_record_3(SharedData& s, TransportPackage& p) {
    if (p.CCLOSE < 1e-18f) p.CCLOSE = 1e-18f;
    // The density record is read before record 3, so its missing tolerance can be filled in only
    // here. It must follow the floor on CCLOSE, so that the value taken over is at least 1e-18.
    // Without a density record the tolerance is still 0 and gets CCLOSE too.
    if (p.DENSITY_CONC_CLOSE < 1e-20f) p.DENSITY_CONC_CLOSE = p.CCLOSE;
    // Only the upper end is settled here: 1.5 becomes 1, while a negative weight stays negative
    // and meets the range check in read_record_3.
    if (p.THETRD > 1.0f) p.THETRD = 1.0f;
    // Van Leer limiting (either sign of IACLVL) and Freundlich sorption make the equations
    // nonlinear. They keep MXITERC as read, get at least 5 time-step cuts, and skip the linear
    // rules below.
    if (std::abs(p.IACLVL) >= 2 || p.LINR >= 2) {
        if (p.NNOTCV < 5) p.NNOTCV = 5;
        return;
    }
    // A linear problem without cross-dispersion needs one pass. With LINR 1, IACLVL 1, ICROSS 0
    // and MXITERC 20, the count drops to 1 with a message. The iteration records are sized by this
    // value, so the reset must come before the layout.
    if (p.MXITERC != 1 && p.ICROSS == 0) {
        p.MXITERC = 1;
        list(s, "(5X,'+++++ MXITERC RESET TO 1 DUE TO LINEAR RETARDATION')");
    }
    // Linear cases only. With NAPL or without cross-dispersion at least 5 cuts are allowed.
    // Otherwise a time weight of about a half or more allows none: THETRD 0.5 turns NNOTCV 8 into
    // 0, while 0.3, or 0 for a computed weight, leaves it at 8.
    if (p.IEQPART == 2 || p.ICROSS == 0) {
        if (p.NNOTCV < 5) p.NNOTCV = 5;
    } else if (p.THETRD > 0.49999f) {
        p.NNOTCV = 0;
    }
}

void echo_record_3(const SharedData& s, const TransportPackage& p) {
    const Echo e{s, "8X"};
    list(s, "(8X,'CONC AT CELLS THAT ARE INACTIVE OR DRY...(CNOFLO) = ',1PG11.5)", p.CNOFLO);
    list(s, "(6X,'CLOSURE TOLERANCE FOR NONLIN. RETARDATION..(CCLOSE) = ',1PG13.7)", p.CCLOSE);
    e.value("MAXIMUM ITERATIONS FOR NONLINEAR RETARD.(MXITERC) = ", p.MXITERC);
    e.value("MAXIMUM TIME-STEP CUTS BEFORE FAILURE....(NNOTCV) = ", p.NNOTCV);
    list(s, "(8X,'INDEX FOR READING CRANK-NICOLSON FACTOR .(THETRD) = ',G10.3)", p.THETRD);
    e.text("       (=0 IS DO NOT READ, USE AUTO-CALC. ");
    e.text("        >0 IS VALUE OF IMPLICITNESS FACTOR)");
    e.value("CROSS-DISPERSIVITY TERM..................(ICROSS) = ", p.ICROSS);
    e.text("      = 0 IS DO NOT USE CROSS-DISPERSIVITY");
    e.text("      = 1 IS USE CROSS-DISPERSIVITY");
    e.value("INDEX FOR NOT WRITING COEFF. MATRIX....(NOMATRIX) = ", p.NOMATRIX);
    e.text("      = 1 IS COEFFICIENT MATRIX IS NOT WRITTEN");
    e.text("      = 0 IS COEFFICIENT MATRIX IS WRITTEN");
    e.value("INDEX OF PHASE IN SPACE PHI-SC2 ........(IPHSFLG) = ", p.IPHSFLG);
    e.text("      = 0 ACTIVE PHASE OCCUPIES EXTRA SPACE");
    e.text("      = 1 INACTIVE PHASE OCCUPIES EXTRA SPACE");
    e.text("      = 2 ACTIVE PHASE OCCUPIES EXTRA SPACE WITH");
    e.text("          SATURATION SAME AS IN Sy SPACE");
    e.text("      = 3 SATURATION IN EXTRA SPACE KEPT CONSTANT");
    e.text("      = 4 SATURATION IN EXTRA SPACE READ AS INPUT");
}

void read_record_3(SharedData& s, TransportPackage& p) {
    read_record(s, p.unit, "RECORD 3", "(2G10.4,2I10,G10.4,4I10)", p.CNOFLO, p.CCLOSE, p.MXITERC, p.NNOTCV, p.THETRD,
                p.TRANSPORT_CBC_UNIT, p.ICROSS, p.NOMATRIX, p.IPHSFLG);
    // The settling already uses ICROSS, THETRD and MXITERC, so the checks below see settled
    // values. An ICROSS of 2 is treated as nonzero there and is caught only by the last check.
    settle_record_3(s, p);
    echo_record_3(s, p);
    check_input_value(s, p.unit, tra1_items::THETRD, p.THETRD);
    // An IPHSFLG other than 0 to 4 is the code 1: the inactive phase fills
    // the extra space.
    // Another code would iterate as 1 does without adding the terms of 1.
    check_input_value(s, p.unit, tra1_items::ICROSS, p.ICROSS);
}

// ---------------------------------------------------------------- SDEL1 and the mass-flux file

void allocate_extra_space_saturation(SharedData& s, TransportPackage& p) {
    // A negative cell count is treated as 0, since the cast to an unsigned size would otherwise
    // give a huge length.
    const int n = s.SUBSURFACE_NODE_COUNT;
    allocate_package_array(s, p.SDEL1, n > 0 ? static_cast<std::size_t>(n) : 0, "SDEL1", p.allocation_fails);
    // The fill lies far outside the range 0 to 1 of a saturation, so an entry that has not been
    // set can be told from a real value.
    std::fill(p.SDEL1.begin(), p.SDEL1.end(), -1.0e10);
}

void open_mass_flux_file(SharedData& s, const TransportPackage& p) {
    if (p.TRANSPORT_CBC_UNIT <= 0) return;
    list(s, "(28X,'CELL-BY-CELL MASS FLUXES WILL BE RECORDED ON UNIT',I3)", p.TRANSPORT_CBC_UNIT);
    // A unit that is already connected is used as it stands, so mass fluxes can go to a file
    // opened earlier under the same unit number.
    if (!fio::is_connected(p.TRANSPORT_CBC_UNIT)) {
        UTIL_OPEN_FILE(s, "BINARY FILE TO SAVE \"BTN\" C-B-C MASS FLUXES ?", "TBT", 0, 0, p.TRANSPORT_CBC_UNIT);
    }
}

// ---------------------------------------------------------------- layout

// Reservations in X: own storage of n 4-byte or 8-byte values, or none
// (the start is then the next free element of this moment).
struct Reserver {
    Workspaces& ws;
    int real(int n) { return ws.reserve_x(n); }
    // The count is in 8-byte values, not in X elements; callers pass N, not 2N.
    int dbl(int n) { return ws.reserve_x_double(n); }
    // Nothing is reserved, so the next array to take storage starts at this same offset. Writing
    // through an offset obtained here would overwrite that array.
    int none() const { return ws.X_NEXT_FREE; }
};

void reserve_concentrations_and_media(SharedData& s, TransportPackage& p, Reserver& r) {
    const int N = s.TOTAL_NODE_COUNT, NODES = s.SUBSURFACE_NODE_COUNT, ns = s.NSPECI;
    s.CONC_AT = r.dbl(N * ns);
    p.CONC_OLD_AT = r.dbl(N * ns);
    p.CONC_WORK_AT = r.dbl(N);
    // MXITERC has been settled by now. A linear run without cross-dispersion has MXITERC 1, so
    // there only MXOUTIT of 3 or more brings separate storage.
    const bool own_napl_work = p.IEQPART == 2 && s.ISS == 0 && (p.MXITERC >= 3 || p.MXOUTIT >= 3);
    // The shared case has room: CONC_WORK spans 2N elements and NODES is at most N. Values written
    // through one name destroy those of the other.
    p.NAPL_WORK_AT = own_napl_work ? r.real(NODES) : p.CONC_WORK_AT;
    p.POROSITY_AT = r.real(NODES);
    p.POROSITY_OLD_AT = s.ISS == 1 ? p.POROSITY_AT : r.real(NODES);
    p.SORPTION_FACTOR_AT = r.real(p.LINR != 0 ? N * ns : 1);
    if (s.IDUAL != 0) {
        p.DUAL_RATE_AT = r.real(NODES * ns);
        p.CONC_IMMOBILE_OLD_AT = r.dbl(NODES * ns);
        p.CONC_IMMOBILE_AT = r.dbl(NODES * ns);
        p.POROSITY_IMMOBILE_AT = r.real(NODES);
        p.SORPTION_FACTOR_IMMOBILE_AT = s.IDUAL == 3 ? r.real(p.LINR != 0 ? NODES * ns : 1) : p.SORPTION_FACTOR_AT;
    } else {
        // Placeholders only. They point at the live concentrations, so code must test IDUAL before
        // using any of the five.
        p.DUAL_RATE_AT = p.CONC_IMMOBILE_OLD_AT = p.CONC_IMMOBILE_AT = p.POROSITY_IMMOBILE_AT =
            p.SORPTION_FACTOR_IMMOBILE_AT = s.CONC_AT;
    }
    // The spacing follows the storage. With N 120 and NODES 100, cell 1 of species 2 is value 101
    // in an immobile array of its own, but value 121 in the shared mobile one.
    p.SORPTION_FACTOR_IMMOBILE_LD = s.IDUAL == 3 ? NODES : N;
}

void reserve_dispersion_and_iteration(SharedData& s, TransportPackage& p, Reserver& r) {
    const int N = s.TOTAL_NODE_COUNT, NODES = s.SUBSURFACE_NODE_COUNT, ns = s.NSPECI;
    p.DISP_LONG_AT = r.real(N);
    p.DISP_TRANS_AT = p.IDISP >= 1 ? r.real(N) : p.DISP_LONG_AT;
    // Each fallback reuses an offset set just above, so the order of these assignments matters.
    p.DISP_VTRANS_AT = p.IDISP >= 2 ? r.real(N) : (p.IDISP == 1 ? p.DISP_TRANS_AT : p.DISP_LONG_AT);
    p.DISP_VLONG_AT = p.IDISP == 3 ? r.real(NODES) : p.DISP_LONG_AT;

    // These are the cases in which settle_record_3 leaves MXITERC above 1, plus the explicit
    // variants through the absolute value. A new iterating option has to be added in both places.
    const bool previous_iterate = p.LINR >= 2 || std::abs(p.IACLVL) >= 2 || p.ICROSS == 1;
    p.CONC_PREV_ITER_LENGTH = previous_iterate ? N : 0;
    p.CONC_PREV_ITER_AT = previous_iterate ? r.dbl(N) : r.none();
    if (p.LINR >= 2) {
        p.FREUNDLICH_EXP_LENGTH = N * ns;
        p.FREUNDLICH_EXP_AT = r.real(N * ns);
        p.FREUNDLICH_EXP_IMMOBILE_LENGTH = NODES * ns;
        p.FREUNDLICH_EXP_IMMOBILE_AT = s.IDUAL == 3 ? r.real(NODES * ns) : p.FREUNDLICH_EXP_AT;
    } else {
        p.FREUNDLICH_EXP_LENGTH = p.FREUNDLICH_EXP_IMMOBILE_LENGTH = 0;
        p.FREUNDLICH_EXP_AT = p.FREUNDLICH_EXP_IMMOBILE_AT = r.none();
    }
    p.FREUNDLICH_EXP_IMMOBILE_LD = s.IDUAL == 3 ? NODES : N;
}

void reserve_decay_and_diffusion(SharedData& s, TransportPackage& p, Reserver& r) {
    const int N = s.TOTAL_NODE_COUNT, NODES = s.SUBSURFACE_NODE_COUNT, ns = s.NSPECI;
    const bool per_species = p.IDCYTP == 1;
    // With 3 species and 120 nodes the array takes 3 values for one rate per species, or 360 for a
    // rate per node.
    p.DECAY_WATER_LD = per_species ? 1 : N;
    p.DECAY_WATER_AT = r.real(p.DECAY_WATER_LD * ns);
    // ILAMWS 1 drops the inactive-phase and NAPL rates along with the soil rates. Their leading
    // dimensions of 0 mark that there is no storage behind the offsets.
    if (p.ILAMWS != 1) {
        p.DECAY_SOIL_LD = p.DECAY_WATER_LD;
        p.DECAY_PHASE_LD = per_species ? 1 : NODES;
        p.DECAY_SOIL_AT = r.real(p.DECAY_SOIL_LD * ns);
        p.DECAY_INACTIVE_AT = p.IEQPART >= 1 ? r.real(p.DECAY_PHASE_LD * ns) : p.DECAY_SOIL_AT;
        p.DECAY_NAPL_AT = p.IEQPART == 2 ? r.real(p.DECAY_PHASE_LD * ns) : p.DECAY_SOIL_AT;
    } else {
        p.DECAY_SOIL_LD = p.DECAY_PHASE_LD = 0;
        p.DECAY_SOIL_AT = p.DECAY_INACTIVE_AT = p.DECAY_NAPL_AT = r.none();
    }
    p.DIFFUSION_AT = r.real(ns);
}

void reserve_iteration_records(SharedData& s, TransportPackage& p, Reserver& r) {
    const int m = p.MXITERC;
    p.ITER_MAX_CHANGE_AT = r.real(m);
    p.ITER_MAX_CHANGE_LOC_AT = r.real(3 * m);
    auto pair = [&r, m](bool present, int& change_at, int& loc_at, int& length) {
        // The length doubles as the presence flag. When the domain is absent it is 0 and both
        // offsets are the same unreserved position.
        length = present ? m : 0;
        change_at = present ? r.real(m) : r.none();
        loc_at = present ? r.real(3 * m) : r.none();
    };
    pair(s.OLF_NODE_COUNT >= 1, p.ITER_MAX_CHANGE_OLF_AT, p.ITER_MAX_CHANGE_OLF_LOC_AT, p.ITER_RECORDS_OLF);
    pair(s.MXCHN >= 1, p.ITER_MAX_CHANGE_CHF_AT, p.ITER_MAX_CHANGE_CHF_LOC_AT, p.ITER_RECORDS_CHF);
    pair(s.WL5_WELL_COUNT >= 1, p.ITER_MAX_CHANGE_WL5_AT, p.ITER_MAX_CHANGE_WL5_LOC_AT, p.ITER_RECORDS_WL5);
}

void reserve_species_mass_terms(SharedData& s, TransportPackage& p, Reserver& r) {
    // X elements of one accumulator: two per species, since the values are 8-byte. With 2 species
    // a block is 4 elements and the base terms take 46 * 4 = 184.
    const int block = 2 * s.NSPECI;
    p.SPECIES_MASS_TERMS_AT = r.real(SPECIES_MASS_BASE_TERMS * block);
    if (s.IDUAL != 0) {
        // The returned offset is dropped on purpose. The gap still moves every later array and
        // counts in the printed total.
        if (s.IDUAL == 2 || s.IDUAL == 3) r.real(SPECIES_MASS_UNREAD_TERMS * block);
        p.SPECIES_MASS_DUAL_TERMS_AT = r.real(SPECIES_MASS_DUAL_TERMS * block);
    } else {
        p.SPECIES_MASS_DUAL_TERMS_AT = r.none();
    }
    // Kept as an offset of its own because its distance from the base terms varies: 46 blocks
    // without dual domains, 56 with IDUAL 1, and 60 with IDUAL 2 or 3.
    p.SPECIES_MASS_LAST_TERMS_AT = r.real(SPECIES_MASS_LAST_TERMS * block);
}

void reserve_elevations(SharedData& s, TransportPackage& p, Reserver& r) {
    bool own = false;
    for (int k = 1; k <= s.NLAY; ++k) {
        // One layer with a code below 40 is enough to give the whole grid its own elevations:
        // codes 0, 40, 40 reserve both arrays for all three layers.
        if (s.LAYAVG[static_cast<std::size_t>(k - 1)] < 40) own = true;
    }
    p.OWN_ELEVATIONS = own ? 1 : 0;
    if (own) {
        s.TRANSPORT_TOP_AT = r.real(s.SUBSURFACE_NODE_COUNT);
        s.TRANSPORT_BOTTOM_AT = r.real(s.SUBSURFACE_NODE_COUNT);
    } else {
        // Every layer is pseudo-soil and carries both slabs, in layer order.
        s.TRANSPORT_TOP_AT = s.TOP_AT;
        s.TRANSPORT_BOTTOM_AT = s.BOTTOM_AT;
    }
}

void reserve_partitioning(SharedData& s, TransportPackage& p, Reserver& r) {
    const int NODES = s.SUBSURFACE_NODE_COUNT, ns = s.NSPECI;
    if (p.IEQPART >= 1) {
        p.KGW_AT = r.real(ns);
        p.DIFFUSION_INACTIVE_AT = r.real(ns);
    } else {
        // Needs DIFFUSION_AT, so reserve_decay_and_diffusion must have run. The same holds for the
        // other fallbacks to DIFFUSION below.
        p.DIFFUSION_INACTIVE_AT = p.DIFFUSION_AT;
        // Soil function codes above 10 need K_gw even without partitioning. In the remaining case
        // this offset leads to diffusion coefficients, not to partition coefficients.
        p.KGW_AT = s.SOIL_FUNCTION_CODE > 10 ? r.real(ns) : p.DIFFUSION_AT;
    }
    if (p.IEQPART == 2) {
        p.DIFFUSION_NAPL_AT = r.real(ns);
        p.KNW_AT = r.real(ns);
        p.KNG_AT = r.real(ns);
        p.NAPL_SAT_AT = r.dbl(NODES);
        p.NAPL_SAT_OLD_AT = r.dbl(NODES);
        p.NAPL_DENSITY_AT = r.real(ns);
        p.NAPL_CELL_WORK_AT = r.dbl(NODES);
        p.OUTER_MAX_CHANGE_AT = r.real(p.MXOUTIT);
        p.OUTER_MAX_CHANGE_LOC_AT = r.real(3 * p.MXOUTIT);
    } else {
        p.DIFFUSION_NAPL_AT = p.KNW_AT = p.KNG_AT = p.NAPL_DENSITY_AT = p.DIFFUSION_AT;
        p.NAPL_SAT_AT = p.NAPL_SAT_OLD_AT = p.NAPL_CELL_WORK_AT = s.BOTTOM_AT;
        // Borrows the inner-iteration records, which is why reserve_iteration_records has to come
        // first.
        p.OUTER_MAX_CHANGE_AT = p.ITER_MAX_CHANGE_AT;
        p.OUTER_MAX_CHANGE_LOC_AT = p.ITER_MAX_CHANGE_LOC_AT;
    }
}

void reserve_chain_and_density(SharedData& s, TransportPackage& p, Reserver& r) {
    const int N = s.TOTAL_NODE_COUNT, ns = s.NSPECI;
    if (p.ICHAIN == 2) {
        p.PARENT_COUNT_AT = r.real(ns);
        // Square tables, so that a species can list up to NSPECI parents. With 3 species, the
        // second parent of species 1 is at (2 - 1) * 3 + 1 = 4.
        p.PARENT_INDEX_AT = r.real(ns * ns);
        p.PARENT_FRACTION_AT = r.real(ns * ns);
    } else {
        p.PARENT_COUNT_AT = p.PARENT_INDEX_AT = p.PARENT_FRACTION_AT = r.none();
    }
    if (s.NDENS >= 1) {
        s.DENSITY_SPECIES_REF_AT = r.real(3 * s.NDENS);
        p.DENSITY_CONC_ITER_AT = r.dbl(N * s.NDENS);
        p.HEAD_INFLOW_FLAG_AT = r.real(N);
    } else {
        s.DENSITY_SPECIES_REF_AT = p.DENSITY_CONC_ITER_AT = p.HEAD_INFLOW_FLAG_AT = r.none();
    }
}

void reserve_transport_arrays(SharedData& s, TransportPackage& p) {
    Reserver r{s.ws};
    const int start = s.ws.X_NEXT_FREE;
    p.CONC_STRIDE = 2 * s.TOTAL_NODE_COUNT;
    // The order of these calls fixes the position of every array, and the later ones copy offsets
    // set by the earlier ones. Moving a call can leave a shared offset at its initial value of 1.
    reserve_concentrations_and_media(s, p, r);
    reserve_dispersion_and_iteration(s, p, r);
    reserve_decay_and_diffusion(s, p, r);
    reserve_iteration_records(s, p, r);
    reserve_species_mass_terms(s, p, r);
    reserve_elevations(s, p, r);
    reserve_partitioning(s, p, r);
    reserve_chain_and_density(s, p, r);
    s.TRANSPORT_ARRAYS_RESERVED = 1;
    // Taken before the HCN array and the species mass record are reserved, so neither is part of
    // the printed transport count.
    p.elements_reserved = s.ws.X_NEXT_FREE - start;
    list(s, "(/,1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR TRANSPORT')", p.elements_reserved);
    // X is 1-based and X_NEXT_FREE is the first unused element: 501 means that 500 are in use.
    list(s, "(1X,I8,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);

    if (s.iunit(slots::HCN) >= 1) {
        // Two node columns beyond the species: 2 species and 120 nodes give 4 * 120 = 480
        // elements.
        p.HCN_CONC_LENGTH = (s.NSPECI + 2) * s.TOTAL_NODE_COUNT;
        p.HCN_CONC_AT = r.real(p.HCN_CONC_LENGTH);
        list(s, "(1X,I8,' ELEMENTS IN X ARRAY ARE RESERVED FOR HCN PACKAGE')", p.HCN_CONC_LENGTH);
        list(s, "(1X,I8,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
    } else {
        p.HCN_CONC_LENGTH = 0;
        p.HCN_CONC_AT = r.none();
    }
    p.SPECIES_MASS_RECORD_AT = r.real(4 * s.NSPECI);
}

}  // namespace

void TRA1_ALLOCATE(SharedData& s, TransportPackage& p) {
    p.unit = s.iunit(slots::BTN);
    write_banner(s, p.unit);
    if (!fio::is_connected(p.unit)) {
        UTIL_OPEN_FILE(s, "INPUT FILE FOR BASIC TRANSPORT (BTN) PACKAGE ", "BTN", 1, 1, p.unit);
    }
    read_record_1(s, p);
    if (p.IEQPART == 2) {
        read_napl_record(s, p);
        // Both conditions decide whether the file holds a constants record at this point; with a
        // code above 10 the next record is read directly.
        if (s.SOIL_FUNCTION_CODE <= 10) read_constants_record(s, p);
    }
    read_weighting_record(s, p);
    if (s.NDENS >= 1) read_density_record(s, p);
    // Has to follow the density record, whose closure tolerance it may replace, and record 1,
    // whose LINR, IACLVL and IEQPART steer its settling.
    read_record_3(s, p);
    allocate_extra_space_saturation(s, p);
    open_mass_flux_file(s, p);
    reserve_transport_arrays(s, p);
}

void TRA1_DENSITY_ALLOCATE(SharedData& s, TransportPackage& p) {
    Reserver r{s.ws};
    const int start = s.ws.X_NEXT_FREE;
    // One entry per density species and flow iteration. NDENS 2 and MXITER 25 give 50 changes,
    // with 150 location integers for the grid, 100 for overland and 50 for channels.
    const int m = s.NDENS * s.MXITER;
    p.DENS_RECORD_LENGTH = m;
    p.DENS_MAX_CHANGE_AT = r.real(m);
    p.DENS_MAX_CHANGE_LOC_AT = r.real(3 * m);
    const bool olf = s.OLF_NODE_COUNT >= 1, chf = s.MXCHN >= 1;
    p.DENS_RECORDS_OLF = olf ? m : 0;
    // An absent domain gets offset 1 here, not the next free element, and that is the start of X.
    // Only the record length of 0 shows that there is nothing to use.
    p.DENS_MAX_CHANGE_OLF_AT = olf ? r.real(m) : 1;
    p.DENS_MAX_CHANGE_OLF_LOC_AT = olf ? r.real(2 * m) : 1;
    p.DENS_RECORDS_CHF = chf ? m : 0;
    p.DENS_MAX_CHANGE_CHF_AT = chf ? r.real(m) : 1;
    p.DENS_MAX_CHANGE_CHF_LOC_AT = chf ? r.real(m) : 1;
    list(s, "(/,1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR DENSITY FLOW')", s.ws.X_NEXT_FREE - start);
    list(s, "(1X,I8,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

}  // namespace pelorin
