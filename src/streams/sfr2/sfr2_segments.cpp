// Segment record sets of the newer streamflow-routing package, read and
// listed by the shared segment routines.
#include "basic/slots.hpp"
#include "streams/sfr2/sfr2.hpp"

namespace pelorin {

namespace {
}

// Connects the package to the segment routines it shares. Both entry points get their views of the
// segment tables from sfr2_segment_arrays and fill a form with units, options and the period
// before they hand over, so the shared routines need no knowledge of the package itself.
SegmentArrays sfr2_segment_arrays(SharedData& s, Sfr2Package& p) {
    return interface_segment_arrays(s, p.SFR2_XSECTION, p.SFR2_FLOW_TABLE, p.SFR2_TABLE_LENGTH,
                                    p.SFR2_SEGMENT_DEFINITION_COUNT);
}

void SFR2_READ_SEGMENT_DATA(SharedData& s, Sfr2Package& p, int count, int first_row, int mode, int period) {
    SegmentReadForm form;
    form.package = "SFR2";
    form.unit = p.unit;
    form.list_unit = s.LIST_UNIT;
    form.isfropt = p.ISFROPT;
    form.period = period;
    form.nss = s.stream_lake.NSS;
    // With the lake package off the limit is -1, which no real number of lakes can equal.
    form.lake_limit = s.iunit(slots::LK3) >= 1 ? s.stream_lake.NLAKES : -1;
    SegmentArrays a = sfr2_segment_arrays(s, p);
    read_segment_records(s, form, a, count, first_row, mode);
}

void SFR2_PRINT_SEGMENTS(SharedData& s, Sfr2Package& p, int count, int first_row, int period) {
    SegmentListingForm form;
    form.list_unit = s.LIST_UNIT;
    form.isfropt = p.ISFROPT;
    form.period = period;
    SegmentArrays a = sfr2_segment_arrays(s, p);
    print_segment_rows(form, a, count, first_row);
}

}  // namespace pelorin
