// Read pass of the older streamflow-routing package: the reach list and
// the parameter definitions.
#include <algorithm>
#include <string>

#include "boundaries/list_package.hpp"
#include "streams/reach_list_checks.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/parameters.hpp"

namespace pelorin {
namespace sfr1_read_static {

template <class T>
void fill(View<T> v, T value) {
    for (T& x : v) x = value;
}

// Every array the static read starts from; rows 17 and 18 of the reach
// data (the budget's head difference and gradient) are kept.
void clear_arrays(SharedData& s, Sfr1Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    for (int l = 1; l <= i.NSTRM; ++l)
        for (int row = 1; row <= 16; ++row) i.reach_value(ws, row, l) = 0.0f;
    fill(i.REACH_INDEX(ws), 0);
    fill(i.SEGMENT_OUTFLOW(ws), 0.0f);
    fill(slice_view(ws, p.SFR1_DIVERTED_FLOW), 0.0f);
    fill(i.SEGMENT_TABLE(ws), 0.0f);
    fill(i.SEGMENT_INDEX(ws), 0);
    fill(i.OUTFLOW_SEGMENT(ws), 0);
    fill(i.DIVERSION_INDEX(ws), 0);
    fill(slice_view(ws, p.SFR1_XSECTION), 0.0f);
    fill(slice_view(ws, p.SFR1_RATING_TABLE), 0.0f);
}

// One reach record as read, before it is stored.
struct Reach {
    std::int32_t layer = 0, row = 0, column = 0, segment = 0, reach = 0;
    float length = 0.0f;
};

Reach read_reach(SharedData& s, const Sfr1Package& p, int l) {
    Reach r;
    const fio::Io result = fio::read_list(p.unit, r.layer, r.row, r.column, r.segment, r.reach, r.length);
    if (result != fio::Io::Ok) {
        write_listing(s, "(1X,/1X,'SFR1 -- CANNOT READ THE RECORD OF REACH ',I6)", l);
        fio::check_read(result);
    }
    return r;
}

// The reach records, echoed as read and then checked: numbering, and the
// cell inside the grid before any cell array is read for it.
void read_reaches(SharedData& s, Sfr1Package& p) {
    Workspaces& ws = s.ws;
    StreamLakeInterface& i = s.stream_lake;
    write_listing(s, "(1X,//3X,'STREAM NETWORK DESCRIPTION: ',//3X,'LAYER    ROW    COL   SEGMENT   REACH     LENGTH',"
                     "/26X,'NUMBER   NUMBER    IN CELL',/3X,A)",
                  std::string(50, '-'));
    ReachNumbering numbering;
    for (int l = 1; l <= i.NSTRM; ++l) {
        const Reach r = read_reach(s, p, l);
        check_input_value(s, p.unit, sfr_items::LENGTH, static_cast<double>(r.length),
                          std::string(sfr_items::LENGTH.name) + " OF REACH " + std::to_string(l));
        write_listing(s, "(2X,I6,2I7,I8,I9,3X,1P,E11.3)", r.layer, r.row, r.column, r.segment, r.reach, r.length);
        check_reach_numbering(s, numbering, r.segment, r.reach, input_place(p.unit));
        check_list_index(s, "SFR1", "REACH", l, "LAYER", r.layer, "NLAY", s.NLAY, input_place(p.unit));
        check_list_index(s, "SFR1", "REACH", l, "ROW", r.row, "NROW", s.NROW, input_place(p.unit));
        check_list_index(s, "SFR1", "REACH", l, "COLUMN", r.column, "NCOL", s.NCOL, input_place(p.unit));
        const std::int32_t cells[5] = {r.layer, r.row, r.column, r.segment, r.reach};
        for (int k = 1; k <= 5; ++k) i.reach_index(ws, k, l) = cells[k - 1];
        i.reach_value(ws, 1, l) = r.length;
        i.segment_value(ws, 1, r.segment) += r.length;
    }
}

// Each parameter's definition line, then for each instance its name and
// its list entries into the next columns, listed under their targets.
void read_parameters(SharedData& s, Sfr1Package& p, int print_flag) {
    int next_column = s.stream_lake.NSS + 1;
    int next_slot = next_free_instance_slot();
    for (int k = 1; k <= p.NSFRPAR; ++k) {
        int first = next_column;
        int number = 0, instances = 0;
        UPARLSTRP(next_column, p.SFR1_SEGMENT_DIM, p.unit, s.LIST_UNIT, number, "SFR", "SFR", print_flag, instances,
                  next_slot);
        const int taken = next_column - first;
        const int entries = instances >= 2 ? taken / instances : taken;
        for (int instance = 1; instance <= std::max(1, instances); ++instance) {
            if (instances > 0) UINSRP(instance, p.unit, s.LIST_UNIT, number, print_flag);
            SFR1_READ_SEGMENT_DATA(s, p, entries, first, SEGMENT_PARAMETER_MODE);
            SFR1_PRINT_SEGMENTS_STATIC(s, p, entries, first);
            first += entries;
        }
    }
}

}  // namespace sfr1_read_static

void SFR1_READ_STATIC(SharedData& s, Sfr1Package& p, int parameter_print_flag) {
    using namespace sfr1_read_static;
    clear_arrays(s, p);
    read_reaches(s, p);
    ReachArrays reaches = sfr1_reach_arrays(s);
    warn_reach_cells(s, reaches, ReachWarningLayout::older);
    if (p.NSFRPAR > 0) read_parameters(s, p, parameter_print_flag);
    write_listing(s, "(//)");
}

}  // namespace pelorin
