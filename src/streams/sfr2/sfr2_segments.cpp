// Segment record sets of the newer streamflow-routing package, read and
// listed by the shared segment routines.
#include "streams/sfr2/sfr2.hpp"

namespace pelorin {

namespace {
constexpr int LAKE_SLOT = 39;
}

SegmentArrays sfr2_segment_arrays(SharedData& s, Sfr2Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    SegmentArrays a;
    a.table = i.SEGMENT_TABLE(ws);
    a.table_width = i.SEGMENT_TABLE_WIDTH;
    a.index = i.SEGMENT_INDEX(ws);
    a.index_width = i.SEGMENT_INDEX_WIDTH;
    a.outflow = i.OUTFLOW_SEGMENT(ws);
    a.diversion = i.DIVERSION_INDEX(ws);
    a.xsection = slice_view(ws, p.SFR2_XSECTION);
    a.flow_table = slice_view(ws, p.SFR2_FLOW_TABLE);
    a.flow_table_length = p.SFR2_TABLE_LENGTH;
    a.definition_count = slice_view(ws, p.SFR2_SEGMENT_DEFINITION_COUNT);
    return a;
}

void SFR2_READ_SEGMENT_DATA(SharedData& s, Sfr2Package& p, int count, int first_row, int mode, int period) {
    SegmentReadForm form;
    form.package = "SFR2";
    form.unit = p.unit;
    form.list_unit = s.LIST_UNIT;
    form.isfropt = p.ISFROPT;
    form.period = period;
    form.nss = s.stream_lake.NSS;
    form.lake_limit = s.iunit(LAKE_SLOT) >= 1 ? s.stream_lake.NLAKES : -1;
    SegmentArrays a = sfr2_segment_arrays(s, p);
    read_segment_records(form, a, count, first_row, mode);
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
