// Transport properties of the overland and channel nodes, read from the
// overland-flow and channel-flow files where their flow input ends. The two
// readers differ only in the entries of the table below.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "transport/tra1.hpp"
#include "transport/tra1_io.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"

namespace pelorin {

using namespace tra1_io;

namespace {

struct SurfaceDomain {
    int slot;                  // IUNIT slot of the flow file
    const char* banner;
    const char* heading;
    const char* long_label;
    const char* trans_label;
    bool trans_only_with_idisp;   // the transverse array needs IDISP >= 1
    const char* vtrans_label;
    const char* kd_label;
    const char* decay_water_label;
    const char* decay_soil_label;
    const char* initial_label;
    bool blank_lines;          // a line of one blank before each decay array and the initial concentration
    bool grid_array;           // NCOL x NROW through the layer reader, else MXCHN values
};

const SurfaceDomain OVERLAND = {
    25,
    "(1X,'TROL -- OLF TRANSPORT PACKAGE, VERSION 1.0, 1/26/96',' INPUT READ FROM UNIT',I3)",
    "(10X,'READING TRANSPORT PROPERTIES FOR OLF NODES',/,10X,'------------------------------------------')",
    " OLF  LONG. DISPERSIVITY",
    "OLF TRANS.  DISPERSIVITY",
    true,
    "    OLF DISP. TO GW NODE",
    " OLF DISTRN. COEFF. KD. ",
    "DECAY IN WATER FOR OLF  ",
    "DECAY ON SOIL FOR OLF   ",
    "        OLF INITIAL CONC",
    true,
    true,
};

const SurfaceDomain CHANNEL = {
    26,
    "(1X,'TRCH -- CHF TRANSPORT PACKAGE, VERSION 1.0, 1/26/96',' INPUT READ FROM UNIT',I3)",
    "(10X,'READING TRANSPORT PROPERTIES FOR CHF NODES',10X,'------------------------------------------')",
    "  LONG. DISP. ALONG CHNL",
    "   CHF DISP. TO OLF NODE",
    false,
    "    CHF DISP. TO GW NODE",
    " CHF DISTRN. COEFF. KD. ",
    "DECAY IN WATER FOR CHF  ",
    "DECAY ON SOIL FOR CHF   ",
    "        CHF INITIAL CONC",
    false,
    false,
};

class SurfaceReader {
public:
    SurfaceReader(SharedData& s, TransportPackage& p, const SurfaceDomain& d)
        : s_(s), p_(p), d_(d), unit_(s.iunit(d.slot)),
          first_(s.SUBSURFACE_NODE_COUNT + (d.grid_array ? 0 : s.OLF_NODE_COUNT)),
          count_(d.grid_array ? s.OLF_NODE_COUNT : s.MXCHN), scratch_(static_cast<std::size_t>(count_), 0.0f) {}

    void run() {
        list(s_, d_.banner, unit_);
        list(s_, d_.heading);
        read(node_part(p_.DISP_LONG_AT, 0), d_.long_label);
        if (!d_.trans_only_with_idisp || p_.IDISP >= 1) read(node_part(p_.DISP_TRANS_AT, 0), d_.trans_label);
        read(node_part(p_.DISP_VTRANS_AT, 0), d_.vtrans_label);
        for (int k = 1; k <= s_.NSPECI; ++k) read_species(k);
        UTIL_COPY_DOUBLE(p_.CONC_OLD(s_), s_.CONC(), s_.TOTAL_NODE_COUNT * s_.NSPECI);
    }

private:
    // The domain's entries of column k of a 4-byte node array (N values per column).
    std::span<float> node_part(int at, int k) {
        View<float> v = s_.ws.x_real(at + k * s_.TOTAL_NODE_COUNT + first_, static_cast<std::size_t>(count_));
        return {v.data(), v.size()};
    }

    void read(std::span<float> destination, const char* label) {
        if (d_.grid_array) {
            UTIL_READ_REAL_ARRAY_2D(s_, destination, label, s_.NROW, s_.NCOL, 0, unit_, s_.LIST_UNIT);
        } else {
            UTIL_READ_REAL_ARRAY_1D(s_, destination, label, count_, unit_, s_.LIST_UNIT);
        }
    }

    void blank_line() {
        if (d_.blank_lines) list(s_, "(1X)");
    }

    void read_species(int k) {
        list(s_, "(/,53X,'THE FOLLOWING PROPERTIES ARE READ FOR COMPONENT',I3,/,53X,"
                 "'--------------------------------------------------')",
             k);
        if (p_.LINR > 0) {
            // The distribution coefficient itself: these nodes have no bulk density.
            read(node_part(p_.SORPTION_FACTOR_AT, k - 1), d_.kd_label);
            if (p_.LINR >= 2) read(node_part(p_.FREUNDLICH_EXP_AT, k - 1), "NONLIN. RETARD. EXPONENT");
        }
        if (p_.IDCYTP != 1) {
            blank_line();
            read(scratch_, d_.decay_water_label);
            copy_scratch(node_part(p_.DECAY_WATER_AT, k - 1));
            if (p_.ILAMWS != 1) {
                blank_line();
                read(scratch_, d_.decay_soil_label);
                copy_scratch(node_part(p_.DECAY_SOIL_AT, k - 1));
            }
        }
        blank_line();
        read(scratch_, d_.initial_label);
        DoubleView initial = s_.ws.x_double(p_.CONC_OLD_AT + (k - 1) * p_.CONC_STRIDE + 2 * first_,
                                            static_cast<std::size_t>(count_));
        UTIL_COPY_REAL_TO_DOUBLE(scratch_, initial, count_);
    }

    void copy_scratch(std::span<float> destination) {
        std::copy(scratch_.begin(), scratch_.end(), destination.begin());
    }

    SharedData& s_;
    TransportPackage& p_;
    const SurfaceDomain& d_;
    int unit_;
    int first_;    // global nodes before the domain's first node
    int count_;    // nodes of the domain
    std::vector<float> scratch_;
};

}  // namespace

void TROL_READ_STATIC(SharedData& s, TransportPackage& p) { SurfaceReader(s, p, OVERLAND).run(); }

void TRCH_READ_STATIC(SharedData& s, TransportPackage& p) { SurfaceReader(s, p, CHANNEL).run(); }

}  // namespace pelorin
