/*
 * Turns one saved time step back into the heads, flows and saturations that transport works from.
 * read_saved_step drives the sequence: the grid-wide records come first, then the package readers.
 * Grid records pass through the shared work area at BUFF_AT, which the next read overwrites, so a
 * value has to be copied to its own array before another record is read. Saturations are computed
 * rather than read, and so come after the heads.
 */
#include "transport/tra1_saved_flows.hpp"

#include <span>

#include "aquifer/bcf4_saturation.hpp"
#include "basic/slots.hpp"
#include "driver/packages.hpp"
#include "transport/tra1_saved_package_flux.hpp"
#include "transport/tra1_saved_records.hpp"
#include "transport/tra1_saved_surface.hpp"
#include "transport/tra1_terms.hpp"

namespace pelorin {

namespace saved_flows_detail {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The face flows of one direction: every cell except those of the last
// column (right faces), row (front faces) or layer (lower faces).
void copy_faces(SharedData& s, View<float> target, const View<float>& buff, int direction) {
    for (int k = 1; k <= s.NLAY; ++k)
        for (int i = 1; i <= s.NROW; ++i)
            for (int j = 1; j <= s.NCOL; ++j) {
                // The outer cells have no neighbour in this direction, so their entries in target
                // keep what they held. With NCOL = 3 and direction 1, columns 1 and 2 are copied
                // and column 3 is passed over.
                if ((direction == 1 && j == s.NCOL) || (direction == 2 && i == s.NROW) ||
                    (direction == 3 && k == s.NLAY))
                    continue;
                const std::size_t n = at(s.node(k, i, j));
                target(n) = buff(n);
            }
}

void read_heads(SharedData& s, View<float> buff, char echo) {
    const std::span<float> values(buff.data(), buff.size());
    const DoubleView hnew = s.HNEW();
    const int per_layer = s.NCOL * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k) {
        // values spans the whole grid while each call asks for one layer k; the loop below then
        // copies just that layer's slice, widened to double.
        UTIL_READ_SAVED_ARRAY_TIMED(s.IHEDUN, s.LIST_UNIT, s.NCOL, s.NROW, s.NLAY, s.KSTP, s.KPER,
                                    "            HEAD", values, echo, k);
        for (int c = 1; c <= per_layer; ++c) {
            // With 10 columns and 5 rows, cell 1 of layer 2 is node 51.
            const int n = (k - 1) * per_layer + c;
            hnew.set(at(n), static_cast<double>(buff(at(n))));
        }
    }
}

void read_subsurface_terms(SharedData& s, Packages& pk, View<float> buff, char echo) {
    const int unit = pk.bcf4.IBCFCB;
    const std::span<float> values(buff.data(), buff.size());
    auto read = [&](const char* label, char flag) {
        UTIL_READ_BUDGET_RECORD_GW(unit, s.LIST_UNIT, s.NCOL, s.NROW, s.NLAY, s.KSTP, s.KPER, label, values, flag,
                                   s.BUDGET_HEADER_OPTION);
    };
    // The storage values are overwritten by the next read; the record is read to get past it to
    // the ones that are kept.
    if (s.ISS == 0) read("         STORAGE", 'N');
    read("   CONSTANT HEAD", echo);
    // The prescribed-head flows are kept by node, where the transport terms
    // and the species budget look them up.
    const View<float> hcn_flow = s.HCN_FLOW();
    const View<std::int32_t> nodes = pk.hcn1.HCN_NODE_LIST(s);
    // An empty HCN_FLOW means there is nowhere to keep the flows; the record above has been read
    // all the same.
    if (hcn_flow.size() != 0)
        for (int j = 1; j <= pk.hcn1.HCN_COUNT_GW; ++j) {
            const int n = nodes(at(j));
            if (n >= 1 && n <= s.SUBSURFACE_NODE_COUNT) hcn_flow(at(n)) = buff(at(n));
        }
    const tra1_terms::FaceFlows faces = tra1_terms::face_flows(s);
    // A grid one column wide has no right faces and no record of them is asked for, so the test
    // guards the read as well as the copy. Rows and layers follow the same pattern.
    if (s.NCOL >= 2) {
        read("FLOW RIGHT FACE ", echo);
        copy_faces(s, faces.qx, buff, 1);
    }
    if (s.NROW >= 2) {
        read("FLOW FRONT FACE ", echo);
        copy_faces(s, faces.qy, buff, 2);
    }
    if (s.NLAY >= 2) {
        read("FLOW LOWER FACE ", echo);
        copy_faces(s, faces.qz, buff, 3);
    }
}

// Saturations of the layers whose saturation follows the head, from the
// heads just read, on the cell elevations of the transport input as in a
// flow-and-transport run.
void rebuild_saturations(SharedData& s, Packages& pk) {
    const std::span<const int> laycon(s.LAYCON.data(), static_cast<std::size_t>(s.NLAY));
    const SoilFunctionArrays soil = pk.bcf4.soil_arrays(s);
    const AirPhaseConstants air = pk.bcf4.air_phase(s);
    const bool own_elevations = s.TRANSPORT_ARRAYS_RESERVED != 0;
    const View<float> top = own_elevations ? s.TRANSPORT_TOP() : s.TOP();
    const View<float> bottom = own_elevations ? s.TRANSPORT_BOTTOM() : s.BOTTOM();
    double max_change = 0.0;
    int count = 0;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int code = laycon[at(k - 1)];
        // count numbers only the layers that pass this test, apart from k: with LAYCON 0, 1, 3,
        // layer 2 gets count 1 and layer 3 gets count 2.
        if (code != 1 && code != 3 && code != 4) continue;
        ++count;
        BCF4_LAYER_SATURATION(k, count, s.SATURATION(), s.HNEW(), s.IBOUND(), s.NCOL, s.NROW, s.NLAY, laycon, top, k,
                              bottom, k, soil, air, max_change);
    }
}

bool on(const SharedData& s, int slot) { return s.iunit(slot) >= 1; }

}  // namespace saved_flows_detail

using namespace saved_flows_detail;

void TRA1_READ_SAVED_FLOWS(SharedData& s, Packages& pk, char echo) {
    const View<float> buff = s.ws.x_real(s.BUFF_AT, static_cast<std::size_t>(s.NCOL) * s.NROW * s.NLAY);
    const std::span<float> values(buff.data(), buff.size());
    if (s.IHEDUN > 0) {
        read_heads(s, buff, echo);
        read_saved_surface_heads(s, values, echo);
    }
    if (pk.bcf4.IBCFCB > 0) read_subsurface_terms(s, pk, buff, echo);
    if (s.OLF_NODE_COUNT > 0 && pk.olf1.ICHCOL > 0) read_saved_overland_terms(s, pk, values, echo);
    if (s.MXCHN > 0 && pk.chf1.ICHCB > 0) read_saved_channel_terms(s, pk);
    // Runs even when no heads were read, in which case it works from the HNEW already in place.
    rebuild_saturations(s, pk);
}

// The first call has to come first: with overland nodes the recharge reader returns early and
// relies on the overland records already being in, and the grid-based package readers reuse the
// same BUFF.
void read_saved_step(SharedData& s, Packages& pk) {
    /*  1     */ TRA1_READ_SAVED_FLOWS(s, pk, 'Y');
    /*  2 FWL */ if (on(s, slots::FWL)) FWL1_READ_SAVED_FLUX(s, pk.fwl4);
    /*  3 WL5 */ if (on(s, slots::WL5)) WL5_READ_SAVED_FLUX(s, pk.wl5);
    /*  4 WEL */ if (on(s, slots::WEL)) WEL1_READ_SAVED_FLUX(s, pk.wel1);
    /*  5 DRN */ if (on(s, slots::DRN)) {
                     if (pk.drn1.DRN2_ACTIVE != 0) DRN2_READ_SAVED_FLUX(s, pk.drn1);
                     else DRN1_READ_SAVED_FLUX(s, pk.drn1);
                 }
    /*  6 RCH */ if (on(s, slots::RCH)) RSF1_READ_SAVED_FLUX(s, pk.rsf4);
    /*  7 EVT */ if (on(s, slots::EVT))
                     EVT1_READ_SAVED_FLUX(s, pk.evt1.IEVTCB, pk.evt1.EVT_OPTION, pk.evt1.IEVT(s),
                                          pk.evt1.EVT_MASS_FLUX(s), "              ET");
    /*  8 ETS */ if (on(s, slots::ET2))
                     EVT1_READ_SAVED_FLUX(s, pk.et2.ET2_CBC_UNIT, pk.et2.ET2_OPTION, pk.et2.IETS(s),
                                          pk.et2.ET2_MASS_FLUX(s), "     ET SEGMENTS");
    /*  9 RIV */ if (on(s, slots::RIV)) RIV1_READ_SAVED_FLUX(s, pk.riv1);
    /* 10 GHB */ if (on(s, slots::GHB)) GHB1_READ_SAVED_FLUX(s, pk.ghb1);
    /* 11 STR */ if (on(s, slots::STR)) STR1_READ_SAVED_FLUX(s, pk.str1);
}

}  // namespace pelorin
