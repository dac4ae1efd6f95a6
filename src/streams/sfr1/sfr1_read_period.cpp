// Stress-period input of the older streamflow-routing package, and its
// segment record sets read and listed by the shared segment routines.
#include <string>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/parameters.hpp"

namespace pelorin {
namespace sfr1_read_period {

SegmentPeriodForm period_form(const SharedData& s) {
    SegmentPeriodForm f;
    f.package = "SFR1";
    f.list_unit = s.LIST_UNIT;
    f.period = s.KPER;
    f.nss = s.stream_lake.NSS;
    f.isfropt = 0;
    f.mover = "SGWF1SFR1PARMOV";
    // A section must start at exactly 0.
    f.first_x_limit = 0.0f;
    f.section_start_format =
        "(1X,/1X,'*** ERROR *** EIGHT POINT CROSS SECTION ','FOR STREAM SEGMENT ',I6,' DOES NOT BEGIN WITH ',"
        "'ZERO FOR FIRST VALUE -- PROGRAM STOPPING')";
    f.undefined_format = "(/5X,'*** WARNING ***  INPUT DATA FOR SEGMENT',I6,' WERE NOT DEFINED')";
    f.bank_roughness_format =
        "('*** ERROR *** ROUGHNESS COEFFICIENT FOR BANK ','WHEN ICALC =2 IS LESS THAN OR EQUAL TO ZERO',"
        "//1X,'VALUE IS ',1P,E10.3,//1X,'PROGRAM STOPPING')";
    f.not_increasing_format =
        "(/1X,'*** ERROR *** SEGMENT NUMBER ',I6,' HAS ','SPECIFIED ',A,' VALUE OF ',1P,E10.2,' IN ','LOCATION ',I5,"
        "' THAT IS LESS THAN OR EQUAL ','TO PRECEDING VALUE',/1X,A,' VALUES MUST ',"
        "'BE GREATER THAN PRECEDING VALUE IN TABLE--',' PROGRAM STOPPING')";
    return f;
}

void read_period_record(SharedData& s, Sfr1Package& p) {
    int& listing = s.stream_lake.STREAM_LISTING_FLAG;
    fio::Io result = fio::Io::Ok;
    if (p.NSFRPAR > 0) {
        result = fio::read_list(p.unit, p.SFR1_SEGMENT_COUNT, p.SFR1_ECHO_FLAG, listing, p.SFR1_ACTIVE_PARAM_COUNT);
    } else {
        p.SFR1_ACTIVE_PARAM_COUNT = 0;
        result = fio::read_list(p.unit, p.SFR1_SEGMENT_COUNT, p.SFR1_ECHO_FLAG, listing);
    }
    if (result != fio::Io::Ok) {
        write_listing(s, "(1X,/1X,'SFR1 -- CANNOT READ THE RECORD OF STRESS PERIOD ',I6)", s.KPER);
        fio::check_read(result);
    }
}

// The count checked, then the previous period's segments reused or this
// period's record sets read. Returns whether the period ends here (a reuse
// without parameters, which changes nothing).
bool read_or_reuse_segments(SharedData& s, Sfr1Package& p, SegmentArrays& a) {
    const int nss = s.stream_lake.NSS;
    if (p.SFR1_SEGMENT_COUNT > nss)
        refuse_layout(s, input_place(p.unit), "(/1X,'CANNOT SPECIFY MORE THAN NSS STREAM SEGMENTS')");
    if (p.SFR1_SEGMENT_COUNT < 0) {
        if (s.KPER == 1)
            refuse_layout(s, input_place(p.unit),
                              "(//1X,' ***  STREAM SEGMENTS MUST BE DEFINED FOR ','FIRST STRESS PERIOD; CODE "
                              "STOPPING ***')");
        write_listing(s, "(/1X,'REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD')");
        if (p.NSFRPAR == 0) return true;
        clear_parameter_definitions(a, nss);
        return false;
    }
    for (int seg = 1; seg <= nss; ++seg) a.definition_count(seg) = 0;
    if (p.SFR1_SEGMENT_COUNT > 0) SFR1_READ_SEGMENT_DATA(s, p, p.SFR1_SEGMENT_COUNT, 1, SEGMENT_PERIOD_MODE);
    return false;
}

}  // namespace sfr1_read_period

SegmentArrays sfr1_segment_arrays(SharedData& s, Sfr1Package& p) {
    return interface_segment_arrays(s, p.SFR1_XSECTION, p.SFR1_RATING_TABLE, p.SFR1_TABLE_SIZE,
                                    p.SFR1_SEGMENT_DEFINED_COUNT);
}

ReachArrays sfr1_reach_arrays(SharedData& s) { return interface_reach_arrays(s); }

void SFR1_READ_SEGMENT_DATA(SharedData& s, Sfr1Package& p, int count, int first_column, int mode) {
    SegmentReadForm form;
    form.package = "SFR1";
    form.unit = p.unit;
    form.list_unit = s.LIST_UNIT;
    form.isfropt = 0;
    form.period = 1;
    form.nss = s.stream_lake.NSS;
    // A lake number is checked while the lake package is on; with it off
    // the routing never follows one.
    form.lake_limit = s.iunit(slots::LK3) >= 1 ? s.stream_lake.NLAKES : -1;
    SegmentArrays a = sfr1_segment_arrays(s, p);
    read_segment_records(s, form, a, count, first_column, mode);
}

void SFR1_PRINT_SEGMENTS_STATIC(SharedData& s, Sfr1Package& p, int count, int first_column) {
    SegmentListingForm form;
    form.list_unit = s.LIST_UNIT;
    form.isfropt = 0;
    form.title_after_blank_lines = true;
    SegmentArrays a = sfr1_segment_arrays(s, p);
    print_segment_rows(form, a, count, first_column);
}

// Columns 1..NSS are listed with their own numbers (the shared printer
// shows the target segments of every other first column).
void SFR1_PRINT_SEGMENTS_PERIOD(SharedData& s, Sfr1Package& p) { SFR1_PRINT_SEGMENTS_STATIC(s, p, s.stream_lake.NSS, 1); }

void SFR1_READ_PERIOD(SharedData& s, Sfr1Package& p) {
    using namespace sfr1_read_period;
    read_period_record(s, p);
    const SegmentPeriodForm f = period_form(s);
    SegmentArrays a = sfr1_segment_arrays(s, p);
    if (read_or_reuse_segments(s, p, a)) return;
    UTIL_PARAM_DEACTIVATE_TYPE("SFR");
    for (int k = 1; k <= p.SFR1_ACTIVE_PARAM_COUNT; ++k) move_parameter_instance(f, p.unit, a);
    check_period_segments(f, a);
    classify_segments(f, a);
    if (p.SFR1_ECHO_FLAG <= 0) SFR1_PRINT_SEGMENTS_PERIOD(s, p);
    ReachArrays r = sfr1_reach_arrays(s);
    derive_reach_values(f, a, r);
    check_segment_shapes(f, a);
}

}  // namespace pelorin
