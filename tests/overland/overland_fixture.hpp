#pragma once
// The overland and infiltration packages at routine level on a grid of
// NCOL x NROW overland nodes over one layer, laid out as the basic model
// lays it out (HNEW, HOLD and IBOUND over the cells and the overland nodes,
// DELR and DELC), with the package file on its unit.
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "overland/ifl1.hpp"
#include "overland/olf1.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {

constexpr int OLF_UNIT = 25;
constexpr int PRL_UNIT = 27;

class OverlandTest : public UtilitiesTest {
protected:
    // The grid, then the overland define step from `text`, then X.
    void define(const std::string& text, int ncol = 2, int nrow = 2, int run_mode = 0) {
        s_.NCOL = ncol;
        s_.NROW = nrow;
        s_.NLAY = 1;
        s_.RUN_MODE = run_mode;
        s_.SUBSURFACE_NODE_COUNT = ncol * nrow;
        s_.OLF_NODE_COUNT = ncol * nrow;
        s_.TOTAL_NODE_COUNT = 2 * ncol * nrow;
        s_.MXITER = 40;
        s_.HNEW_AT = s_.ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.HOLD_AT = s_.ws.reserve_x_double(s_.TOTAL_NODE_COUNT);
        s_.IBOUND_AT = s_.ws.reserve_x(s_.TOTAL_NODE_COUNT);
        s_.IBOUND_OLF_AT = s_.IBOUND_AT + s_.SUBSURFACE_NODE_COUNT;
        s_.DELR_AT = s_.ws.reserve_x(ncol * nrow);
        s_.DELC_AT = s_.ws.reserve_x(ncol * nrow);
        base_ = s_.ws.X_NEXT_FREE;
        input_on(OLF_UNIT, "model.olf", text);
        s_.iunit(slots::OLF) = OLF_UNIT;
        OLF1_ALLOCATE(s_, p);
        allocate();
    }
    void allocate() {
        s_.ws.X.assign(static_cast<std::size_t>(s_.ws.X_NEXT_FREE) + 10, 0.0f);
        for (auto& v : s_.DELR()) v = 10.0f;
        for (auto& v : s_.DELC()) v = 10.0f;
        for (auto& b : s_.IBOUND()) b = 1;
    }
    double head(int k) { return s_.HNEW().get(static_cast<std::size_t>(s_.SUBSURFACE_NODE_COUNT + k)); }
    // The listing lines without trailing blanks.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const std::string& l : listing()) out.push_back(rtrim(l));
        return out;
    }
    bool listed(const std::string& text) {
        for (const std::string& l : lines())
            if (l == text) return true;
        return false;
    }

    OverlandPackage p;
    InterceptionPackage interception;   // off (slot 31 is 0)
    int base_ = 1;   // X_NEXT_FREE before the overland define step
};

// An option record of fixed 10-column fields: MXSRC, MXSBC, ICHCOL, solute
// unit, IOLEVP, ITYPEo, gravity, viscosity, ISCHEME, IVPAROL, IMPGOL,
// IOBKROL, KRSILOL, IOLWADI.
inline std::string option_record(const std::vector<std::string>& v) { return fixed_fields(v); }

}  // namespace pelorin::test
