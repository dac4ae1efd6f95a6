#pragma once
// A reaction package read in-process on a one-row grid of `cells` cells:
// the package file from a text, the define and read steps, and a step input
// over arrays the test owns.
#include <algorithm>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/slots.hpp"
#include "chemistry/lsoda.hpp"
#include "chemistry/rct1.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "transport/tra1.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {

struct ReactionRun {
    TempDir dir{"rct1"};
    SharedData s;
    TransportPackage t;
    ReactionPackage r;
    int cells;
    // The arrays of the step input: concentrations (cell, species),
    // porosity and the sorption coefficient per cell and species.
    std::vector<double> conc, saturation;
    std::vector<float> porosity, sorption, exponent;

    ReactionRun(int cells_, int nspeci, int idual = 0) : cells(cells_) {
        fio::reset_for_tests();
        lsoda_state() = LSODA_STATE{};
        fio::open(6, (dir / "listing.txt").string(), fio::Form::Formatted, fio::Status::Replace);
        s.LIST_UNIT = 6;
        s.NCOL = cells;
        s.NROW = 1;
        s.NLAY = 1;
        s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = cells;
        s.NSPECI = nspeci;
        s.IDUAL = idual;
        s.iunit(slots::RCT) = 32;
        s.IBOUND_AT = s.ws.reserve_x(cells);
        t.MXOUTIT = 1;
        t.NNOTCV = 3;
        conc.assign(static_cast<std::size_t>(cells * nspeci), 0.0);
        saturation.assign(static_cast<std::size_t>(cells), 1.0);
        porosity.assign(static_cast<std::size_t>(cells), 0.3f);
        sorption.assign(static_cast<std::size_t>(cells * nspeci), 0.0f);
        exponent.assign(static_cast<std::size_t>(cells * nspeci), 1.0f);
    }
    ~ReactionRun() { fio::reset_for_tests(); }

    void input(const std::string& text) {
        write_text(dir / "model.rct", text);
        fio::open(32, (dir / "model.rct").string(), fio::Form::Formatted, fio::Status::Old);
    }
    // Define, the workspace, every cell active, then the read of each domain.
    void read(const std::string& text) {
        input(text);
        RCT1_DEFINE(s, r, t);
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE) + 8, 0.0f);
        for (int c = 1; c <= cells; ++c) s.IBOUND()(static_cast<std::size_t>(c)) = 1;
        if (r.IDOMN == 0 || r.IDOMN == 2) RCT1_READ_STATIC(s, r, t, 0);
        if (r.IDOMN == 1 || r.IDOMN == 2) RCT1_READ_STATIC(s, r, t, 1);
    }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir / "listing.txt");
    }
    ReactionStepInput step(double delt, int linr = 0, int domain = 0) {
        ReactionStepInput in;
        in.domain = domain;
        in.conc = DoubleView(conc.data(), conc.size());
        in.conc_ld = static_cast<std::size_t>(cells);
        in.porosity = View<float>(porosity.data(), porosity.size());
        in.sorption = View<float>(sorption.data(), sorption.size());
        in.sorption_ld = static_cast<std::size_t>(cells);
        in.exponent = View<float>(exponent.data(), exponent.size());
        in.exponent_ld = static_cast<std::size_t>(cells);
        in.saturation = DoubleView(saturation.data(), saturation.size());
        in.saturation_old = in.saturation;
        in.LINR = linr;
        in.DELT = delt;
        return in;
    }
    double& C(int cell, int species) { return conc[static_cast<std::size_t>((species - 1) * cells + cell - 1)]; }
    double change(int cell, int component, int domain = 0) {
        return r.set(domain).RCT1_REACTION_CHANGE(s).get(static_cast<std::size_t>((component - 1) * cells + cell));
    }
};

// The cell a rate routine reads, set directly: n components, porosity 0.5,
// saturation 1, no air or NAPL, sorption coefficient K for every component
// (linear when above 0), parameters p(1..parameters) of 0.
struct RateCell {
    SharedData s;
    ReactionCell c;
    RateCell(int n, int parameters, float K = 0.0f) {
        c.s = &s;
        const auto n1 = static_cast<std::size_t>(n + 1);
        for (std::vector<float>* v : {&c.air, &c.napl, &c.napl_air}) v->assign(n1, 0.0f);
        c.sorb_coef.assign(n1, K);
        c.sorb_exponent.assign(n1, 1.0f);
        c.conc_factor.assign(n1, 1.0f);
        c.p.assign(static_cast<std::size_t>(parameters + 1), 0.0);
        c.phases.volume = 1.0;
        c.phases.porosity = 0.5;
        c.phases.saturation = 1.0;
        c.phases.LINR = K > 0.0f ? 1 : 0;
    }
};

// Record 2 (or 3): six integers of 5 columns.
inline std::string options(int kinetics, int nrxnc, int nrxnv, int mxoutitr, int nnotcvr, int nimspcs) {
    char b[64];
    std::snprintf(b, sizeof b, "%5d%5d%5d%5d%5d%5d\n", kinetics, nrxnc, nrxnv, mxoutitr, nnotcvr, nimspcs);
    return b;
}

// Uniform parameters: a flag line of zeros and the values one per line.
inline std::string uniform(const std::vector<double>& values) {
    std::string t;
    for (std::size_t i = 0; i < values.size(); ++i) t += (i > 0 && i % 70 == 0) ? "\n0" : "0";
    t += "\n";
    for (double v : values) {
        char b[40];
        std::snprintf(b, sizeof b, "%.10g\n", v);
        t += b;
    }
    return t;
}

inline std::string tolerances(int components, const std::string& pair = "1.0E-12 1.0E-9") {
    std::string t;
    for (int k = 0; k < components; ++k) t += pair + "\n";
    return t;
}

}  // namespace pelorin::test
