// The records of the observation output: the heading and record of every
// form of the point file, the fixed text line, the flux file of a run with
// channel points alone, the water-supply text record over two lines, and
// the silent step without points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "observations/obs1.hpp"
#include "support/test_support.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_obs1_output_test {

constexpr int OBW = 70, OBV = 71, OWS = 72;

struct Bytes {
    std::vector<unsigned char> data;
    Bytes& text(const std::string& t) {
        data.insert(data.end(), t.begin(), t.end());
        return *this;
    }
    template <class T>
    Bytes& value(T v) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        data.insert(data.end(), b, b + sizeof(T));
        return *this;
    }
    Bytes& i4(std::int32_t v) { return value(v); }
    Bytes& r4(float v) { return value(v); }
    Bytes& r8(double v) { return value(v); }
    Bytes& operator+=(const Bytes& o) {
        data.insert(data.end(), o.data.begin(), o.data.end());
        return *this;
    }
};

// One layer, one row, two columns and one channel node (node 3). Point 11
// at cell 2 (head 9, saturation 0.5, concentrations 2 and 3, immobile 4 and
// 5, environmental head 8), point 12 at the channel node (head 6,
// concentrations 2.5 and 3.5). Time 1, step 2 of period 1.
class ObservationOutput : public ::testing::Test {
protected:
    ObservationOutput() : previous_(std::filesystem::current_path()) {
        fio::reset_for_tests();
        std::filesystem::current_path(dir_.path());
        fio::open(6, "t.lst", fio::Form::Formatted, fio::Status::Replace);
        s.NLAY = 1;
        s.NROW = 1;
        s.NCOL = 2;
        s.SUBSURFACE_NODE_COUNT = 2;
        s.MXCHN = 1;
        s.TOTAL_NODE_COUNT = 3;
        s.NSPECI = 2;
        s.KSTP = 2;
        s.KPER = 1;
        s.TOTIM = 1.0;
        s.iunit(slots::OBS) = 16;
        s.ws.X.assign(60, 0.0f);
        s.HNEW_AT = 1;
        s.SATURATION_AT = 7;
        s.CONC_AT = 11;
        s.TRANSPORT_ARRAYS_RESERVED = 1;
        s.MXOBSW = 2;
        s.OBS_ARRAYS_RESERVED = 1;
        s.OBS_POINTS_AT = 23;
        s.OBS_FLUXES_AT = 27;
        s.OBS_ENV_HEADS_AT = 33;
        s.OBS_ENV_HEADS_RESERVED = 1;
        s.MXOBSWSS = 1;
        s.OBS_WSS_RESERVED = 1;
        s.OBS_WSS_POINTS_AT = 43;
        s.OBS_WSS_FLUXES_AT = 45;
        s.MXVLNK = 1;
        s.OBS_LINKS_AT = 46;
        s.OBS_LINK_FLUXES_AT = 48;
        s.HNEW().set(2, 9.0);
        s.HNEW().set(3, 6.0);
        s.SATURATION().set(2, 0.5);
        s.CONC().set(2, 2.0);
        s.CONC().set(3, 2.5);
        s.CONC().set(5, 3.0);
        s.CONC().set(6, 3.5);
        dual().set(2, 4.0);
        dual().set(4, 5.0);
        s.OBS_POINTS()(1) = 11.0f;
        s.OBS_POINTS()(2) = 2.0f;
        s.OBS_POINTS()(3) = 12.0f;
        s.OBS_POINTS()(4) = 3.0f;
        s.OBS_ENV_HEADS()(1) = 8.0f;
        s.NOBSGW = 1;
        s.NOBSCHF = 1;
        s.NOBSW = 2;
        c.CNOFLO = -1.0f;
        c.dual_domain = dual();
    }
    ~ObservationOutput() override {
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }
    DoubleView dual() { return s.ws.x_double(35, 4); }
    void open(int unit, bool binary) {
        const std::string name = "f" + std::to_string(unit);
        fio::open(unit, name, binary ? fio::Form::Stream : fio::Form::Formatted, fio::Status::Replace);
    }
    std::vector<unsigned char> bytes(int unit) {
        fio::flush(unit);
        return read_bytes(dir_.path() / ("f" + std::to_string(unit)));
    }
    std::vector<std::string> lines(int unit) {
        fio::flush(unit);
        std::vector<std::string> v;
        for (const std::string& l : read_lines(dir_.path() / ("f" + std::to_string(unit)))) v.push_back(rtrim(l));
        return v;
    }

    SharedData s;
    ObservationPackage p;
    ObservationConcentrations c;

private:
    TempDir dir_{"obs1"};
    std::filesystem::path previous_;
};

// The heading and the two records of every case of the point file.
TEST_F(ObservationOutput, PointFileFormsByCase) {
    const Bytes s1 = Bytes().text(" , AND ").i4(0).text(" ACTIVE-DOMAIN IMMOBILE SPECIES");
    const Bytes s2 = Bytes()
                         .text(" IN MOBILE AND IMMOBILE DOMAINS RESPECTIVELY")
                         .text(" , AND ")
                         .i4(0)
                         .text(" ACTIVE-DOMAIN IMMOBILE SPECIES")
                         .text(" , AND ")
                         .i4(0)
                         .text(" INACTIVE-DOMAIN IMMOBILE SPECIES");
    const auto species = [](const char* a, const char* b, const char* after) {
        return Bytes().text(a).text(b).i4(2).text(after);
    };
    // Record tails of the two points after ID and TIME: H, EH, SAT, C, PAIRS.
    enum Part { H, EH, SAT, C, PAIRS };
    struct Case {
        const char* name;
        int run_mode, soil, dual, noboy;
        Bytes heading;
        std::vector<Part> record;
    };
    auto joined = [](Bytes a, const Bytes& b) { return a += b; };
    const Case cases[] = {
        {"flow", 0, 0, 0, 0, Bytes().text("LIST OF: WELL NO., TIME AND HEAD"), {H}},
        {"flow, saturation", 0, 1, 1, 1, Bytes().text("LIST OF: WELL NO., TIME, HEAD").text(" AND SATURATION"),
         {H, SAT}},
        {"transport only", 2, 1, 0, 1,
         joined(species("LIST OF: WELL NO., TIME AND", " CONCS FOR THE", " SPECIES OF SIMULATION"), s1), {C}},
        {"transport only, dual", 2, 0, 1, 0,
         joined(species("LIST OF: WELL NO., TIME AND", " CONCS FOR THE", " SPECIES OF SIMULATION"), s2), {PAIRS}},
        {"coupled", 1, 0, 0, 0,
         joined(species("LIST OF: WELL NO., TIME,", " HEAD AND CONCS FOR THE", " SPECIES OF SIMULATION"), s1), {H, C}},
        {"coupled, dual", 1, 0, 1, 0,
         joined(species("LIST OF: WELL NO., TIME,", " HEAD AND CONCS FOR THE", " SPECIES OF SIMULATION"), s2),
         {H, PAIRS}},
        {"coupled, environmental", 1, 0, 0, 1,
         joined(species("OBS ID, TIME,", " FRSH HD, ENVIRON HD AND CONCS FOR", " SPECIES"), s1), {H, EH, C}},
        {"coupled, saturation", 1, 2, 0, 0,
         joined(species("LIST OF: WELL NO., TIME, HEAD", ", SATURATION AND CONCS FOR THE", " SPECIES OF SIMULATION"),
                s1),
         {H, SAT, C}},
        {"coupled, saturation, environmental", 1, 2, 0, 1,
         joined(Bytes().text("OBS ID, TIME,").text(" FRSH HD, ENVIRON HD, ").text("SATURATION AND CONCS FOR").i4(2).text(
                    " SPECIES"),
                s1),
         {H, EH, SAT, C}},
        {"coupled, saturation, environmental, dual", 1, 2, 1, 1,
         joined(Bytes().text("OBS ID, TIME, ").text("FRSH HD, ENVIRON HD, ").text("SATURATION AND CONCS FOR").i4(2).text(
                    " SPECIES"),
                s2),
         {H, EH, SAT, PAIRS}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        s.RUN_MODE = k.run_mode;
        s.SOIL_FUNCTION_CODE = k.soil;
        s.IDUAL = k.dual;
        s.NOBOY = k.noboy;
        open(OBW, true);
        p.OBS_WELL_UNIT = OBW;
        OBS1_OUTPUT(s, p, c);

        Bytes expected = k.heading;
        struct Point {
            std::int32_t id;
            float h, eh, sat, c1, c2, d1, d2;
        };
        // The channel point has no saturation and no immobile domain (CNOFLO).
        const Point points[] = {{11, 9.0f, 8.0f, 0.5f, 2.0f, 3.0f, 4.0f, 5.0f},
                                {12, 6.0f, 0.0f, -999.99f, 2.5f, 3.5f, -1.0f, -1.0f}};
        for (const Point& pt : points) {
            expected.i4(pt.id).r4(1.0f);
            for (Part part : k.record) {
                if (part == H) expected.r4(pt.h);
                if (part == EH) expected.r4(pt.eh);
                if (part == SAT) expected.r4(pt.sat);
                if (part == C) expected.r4(pt.c1).r4(pt.c2);
                if (part == PAIRS) expected.r4(pt.c1).r4(pt.d1).r4(pt.c2).r4(pt.d2);
            }
        }
        EXPECT_EQ(bytes(OBW), expected.data);
        fio::close(OBW);
    }
}

// Text forms: the fixed line of flow runs with saturation (the channel
// point's saturation -999.99), and the heading whose text differs from the
// binary one, with the count line of a period's first step.
TEST_F(ObservationOutput, TextLinesOfThePointFile) {
    open(OBW, false);
    p.OBS_WELL_UNIT = -OBW;
    s.SOIL_FUNCTION_CODE = 1;
    s.KSTP = 1;
    OBS1_OUTPUT(s, p, c);
    s.RUN_MODE = 1;
    s.KSTP = 2;
    OBS1_OUTPUT(s, p, c);
    const std::vector<std::string> expected = {
        "     NUMBER OF OBSERVATION WELLS =          2FOR STRESS PERIOD      1",
        " LIST OF: WELL NO., TIME AND HEAD AND SATURATION",
        "          11  0.10000000E+01      9.0000      0.5000",
        "          12  0.10000000E+01      6.0000   -999.9900",
        " LIST OF: WELL NO., TIME, HEAD,SATURATION AND CONCS FOR THE           2 SPECIES OF SIMULATION , AND"
        "            0 ACTIVE-DOMAIN IMMOBILE SPECIES",
        "           11   1.00000000       9.00000000      0.500000000       2.00000000       3.00000000",
        "           12   1.00000000       6.00000000      -999.989990       2.50000000       3.50000000",
    };
    EXPECT_EQ(lines(OBW), expected);
}

// Channel points alone: the overland heading comes with no record under it,
// then the channel heading and record, then the links; the text records of
// the flux file are fixed lines, the link records free-format.
TEST_F(ObservationOutput, FluxFileWithChannelPointsAlone) {
    s.NLINKS = 1;
    s.OBS_LINKS()(1) = 31;
    s.OBS_LINKS()(2) = 1;
    s.NOBSLK = 1;
    s.obs_flux(2, 1) = 1.5f;
    s.obs_flux(2, 2) = -0.25f;
    s.obs_flux(2, 3) = 0.0f;
    s.obs_link_flux(1, 1) = 2.0f;
    open(OBV, true);
    p.OBS_VELOCITY_UNIT = OBV;
    s.KSTP = 1;
    OBS1_OUTPUT(s, p, c);
    Bytes expected;
    expected.text("NUMBER OF OBSERVATION WELLS = ").i4(2).text("AND LINKS = ").i4(1).text("FOR STRESS PERIOD").i4(1);
    expected.text("LIST OF: WELL NO., TIME, FLUX").text(" IN OLF OBS NODE (VX, VY, VZ)");
    expected.text("LIST OF: WELL NO., TIME, FLUX").text(" IN CHANNEL OBS NODE (VX, VY, VZ)");
    expected.i4(12).r4(1.0f).r4(1.5f).r4(-0.25f).r4(0.0f);
    expected.text("LIST OF: WELL NO., TIME, FLUX").text(" ACROSS LINK");
    expected.i4(31).r4(1.0f).r4(2.0f).r4(0.0f).r4(0.0f);
    EXPECT_EQ(bytes(OBV), expected.data);
    fio::close(OBV);

    open(OBV, false);
    p.OBS_VELOCITY_UNIT = -OBV;
    s.KSTP = 2;
    OBS1_OUTPUT(s, p, c);
    const std::vector<std::string> text = {
        " LIST OF: WELL NO., TIME, FLUX IN OLF OBS NODE (VX, VY, VZ)",
        " LIST OF: WELL NO., TIME, FLUX IN CHANNEL OBS NODE (VX, VY, VZ)",
        "          12  0.10000000E+01  0.15000000E+01 -0.25000000E+00  0.00000000E+00",
        " LIST OF: WELL NO., TIME, FLUX ACROSS LINK",
        "           31   1.00000000       2.00000000       0.00000000       0.00000000",
    };
    EXPECT_EQ(lines(OBV), text);
}

// A water-supply text record of five species takes two lines; without a
// point of the four node kinds nothing is written at all, the listing line
// included.
TEST_F(ObservationOutput, WaterSupplyRecordsAndTheStepWithoutPoints) {
    s.RUN_MODE = 1;
    s.NSPECI = 5;
    s.CONC_AT = 11;   // the species' values are not recorded here
    s.TRANSPORT_ARRAYS_RESERVED = 0;
    s.WSS_SYSTEM_COUNT = 1;
    s.OBS_WSS_POINTS()(1) = 41.0f;
    s.OBS_WSS_POINTS()(2) = 1.0f;
    s.OBS_WSS_FLUXES()(1) = -3.0f;
    s.NOBSWSS = 1;
    const std::vector<double> water = {1.0, 2.0, 3.0, 4.0, 5.0};
    c.wss_water = water;
    open(OWS, false);
    p.OBS_WSS_UNIT = -OWS;
    s.KSTP = 2;
    OBS1_OUTPUT(s, p, c);
    const std::vector<std::string> expected = {
        " LIST OF: WSS NO., TIME, FLUX, CONCS FOR THE           5 SPECIES OF SIMULATION",
        "          41  0.10000000E+01 -0.30000000E+01  0.10000000E+01  0.20000000E+01",
        "  0.30000000E+01  0.40000000E+01  0.50000000E+01",
    };
    EXPECT_EQ(lines(OWS), expected);

    s.NOBSW = 0;
    s.NOBSGW = 0;
    s.NOBSCHF = 0;
    OBS1_OUTPUT(s, p, c);
    EXPECT_EQ(lines(OWS), expected);
    fio::flush(6);
    const auto lst = read_lines(std::filesystem::current_path() / "t.lst");
    ASSERT_EQ(lst.size(), 1u);
    EXPECT_EQ(lst[0], "0RECORDING OBS. WELL DATA AT END OF TIME STEP        2, STRESS PERIOD        1");
}

}  // namespace test_obs1_output_test
}  // namespace pelorin::test
