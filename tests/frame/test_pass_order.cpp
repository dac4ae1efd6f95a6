// The define, read and period passes call the packages in their fixed row
// order, whatever order the name file lists them in: here the drains come
// before the wells and the solver before the flow package in the name file.
#include <gtest/gtest.h>

#include "frame_model.hpp"

namespace pelorin {
namespace {

using test::FrameModel;
using test::has_blocks_in_order;
using test::joined;

// One fixed-form record of ten-column fields.
std::string fields(std::initializer_list<std::string> items) {
    std::string line;
    for (const std::string& f : items) line += std::string(10 - f.size(), ' ') + f;
    return line + "\n";
}

TEST(PassOrder, PackagesRunInTheirRowsNotInTheNameFileOrder) {
    FrameModel m;
    m.write("t.nam",
            "LIST 6 t.lst\nBAS 1 t.bas\nDRN 13 t.drn\nOC 22 t.oc\nSIP 19 t.sip\nWEL 12 t.wel\nBCF 11 t.bcf\n"
            "DATA(BINARY) 50 t.hds\nDATA(BINARY) 51 t.cbc\n");
    m.write("t.wel", fields({"1", "0"}) + fields({"1"}) + fields({"1", "1", "2", "-0.5"}));
    m.write("t.drn", fields({"1", "0"}) + fields({"1"}) + fields({"1", "1", "2", "3.0", "0.1"}));
    auto r = m.run();
    ASSERT_EQ(r.exit_status, 0) << r.console;
    const auto lst = m.listing();
    const std::string basic = " BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95 INPUT READ FROM UNIT  1";
    const std::string wells = " WEL1 -- WELL PACKAGE, VERSION 5, 9/1/93 INPUT READ FROM 12";
    const std::string drains = " DRN1 -- DRAIN PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 13";
    const std::string control = "0OC -- OUTPUT CONTROL PACKAGE INPUT READ FROM UNIT 22";
    EXPECT_TRUE(has_blocks_in_order(lst, {
                                             // define pass
                                             {basic},
                                             {" FIXED-TERM FLOW STAND-IN, INPUT READ FROM UNIT 11"},
                                             {wells},
                                             {drains},
                                             {" SCRIPTED SOLVER STAND-IN (SIP), INPUT READ FROM UNIT 19"},
                                             // read pass
                                             {basic},
                                             {control},
                                             // first period
                                             {basic},
                                             {wells},
                                             {drains},
                                             {control},
                                         }))
        << joined(lst);
    // The flow package reads its static input in the read pass, before the
    // first step formulates.
    const auto trace = m.trace();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0], "BCF4_DEFINE ISS=0");
    EXPECT_EQ(trace[1], "BCF4_READ_STATIC");
    EXPECT_EQ(trace[2], "BCF4_RESET_DRY_HEADS KPER=1 KSTP=1");
}

}  // namespace
}  // namespace pelorin
