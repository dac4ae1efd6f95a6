/*
 * Reads record sets of stream segments from an input unit into the rows of the segment arrays, and
 * prints such rows on the listing. Each set is identified and checked by its first values, then
 * read again from its start into its row: the segment's own row for a stress period, otherwise the
 * next parameter row. The reach input option, ICALC and the period decide which further records
 * are expected, so a wrong choice there would shift the rest of the input. A failed read or a
 * refused value ends the run. The listing works from the stored rows, so it has to follow the
 * reading.
 */
#include "streams/segment_records.hpp"

#include <string>
#include <utility>
#include <vector>

#include "boundaries/list_package.hpp"
#include "streams/sfr_items.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

// Gives an empty string when places are not kept, when the row is below 1 or when it lies past the
// last place stored, so callers need no check of their own.
std::string SegmentArrays::place(int row) const {
    if (places == nullptr || row < 1 || static_cast<std::size_t>(row) > places->size()) return {};
    return (*places)[static_cast<std::size_t>(row - 1)];
}

void SegmentArrays::set_place(int row, std::string place) {
    if (places == nullptr || row < 1) return;
    // The list grows on demand. Storing row 7 into a list of 3 leaves rows 4 to 6 as empty
    // strings, which place() returns like any row without a place.
    if (places->size() < static_cast<std::size_t>(row)) places->resize(static_cast<std::size_t>(row));
    (*places)[static_cast<std::size_t>(row - 1)] = std::move(place);
}

namespace {

template <class... A>
void put(int unit, std::string_view format, const A&... items) {
    // The status of each write goes through check_write here, so the listing functions need no
    // error handling of their own.
    fio::check_write(fio::write(unit, format, items...));
}

// ---------------------------------------------------------------- reading

// What one record set is, for the messages.
struct Entry {
    // Both references must outlive the entry. It is built as a temporary for one record set and is
    // gone when that set has been read.
    const SharedData& s;
    const SegmentReadForm& form;
    int k;           // entry of the call, from 1
    int mode;
    // Names the input item for the messages: 6A for the segments of a stress period, 4A for the
    // rows of a parameter.
    const char* item() const { return mode == SEGMENT_PERIOD_MODE ? "6A" : "4A"; }
};

// A refusal of the record just read: the message in the format, then the
// entry and the item, after the file and the line of the record.
template <class... A>
[[noreturn]] void refuse_entry(const Entry& e, std::string_view format, const A&... items) {
    refuse_input(e.s, input_place(e.form.unit),
                 refusal_layout(format, items...) + " " +
                     refusal_layout("(1X,'READING ENTRY ',I6,' OF ITEM ',A)", e.k, std::string(e.item())));
}

// A read that failed names the entry on the listing, then ends the run with
// the file layer's message.
void check_entry_read(const Entry& e, fio::Io result, int segment) {
    if (result == fio::Io::Ok) return;
    // A segment of 0 means that the identifying values themselves could not be read, so there is
    // no number to name. The listing lines are written first because check_read ends the run on a
    // failure.
    if (segment > 0) {
        put(e.form.list_unit, "(1X,/1X,A,' -- CANNOT READ THE RECORDS OF SEGMENT ',I6)",
            std::string(e.form.package), segment);
    } else {
        put(e.form.list_unit, "(1X,/1X,A,' -- CANNOT READ THE FIRST FOUR VALUES OF A SEGMENT RECORD')",
            std::string(e.form.package));
    }
    put(e.form.list_unit, "(1X,'READING ENTRY ',I6,' OF ITEM ',A)", e.k, std::string(e.item()));
    fio::check_read(result);
}

// A value of the record just read, refused outside its item's domain; the
// message names the item as the segment listing heads it and the segment
// (`suffix` adds a place within the record).
void check_value(const Entry& e, const InputItem& item, float value, int segment, const std::string& suffix = {}) {
    // The suffix follows the segment number, so the third width of a rating table is reported as
    // "OF SEGMENT 12 AT POINT 3" after the item's name.
    check_input_value(e.s, e.form.unit, item, static_cast<double>(value),
                      std::string(item.name) + " OF SEGMENT " + std::to_string(segment) + suffix);
}

// An outflow or upstream segment: a segment 0..NSS, or minus a lake number.
void check_connection(const Entry& e, int segment, const char* what, int value) {
    const SegmentReadForm& f = e.form;
    // With NSS 10, a value of 11 is refused, while 0 to 10 pass.
    if (value > f.nss) {
        refuse_entry(e, "(1X,/1X,A,' -- SEGMENT ',I6,': ',A,' SEGMENT (',I6,') IS ABOVE NSS (',I6,')')",
            std::string(f.package), segment, std::string(what), value, f.nss);
    }
    // Negative values are lake numbers with the sign changed: with a limit of 2, -2 passes and -3
    // is refused. A negative lake_limit switches this check off, and then negative values pass
    // whatever their size.
    if (value < 0 && f.lake_limit >= 0 && -value > f.lake_limit) {
        refuse_entry(e, "(1X,/1X,A,' -- SEGMENT ',I6,': ',A,' LAKE (',I6,') IS ABOVE NLAKES (',I6,')')",
            std::string(f.package), segment, std::string(what), -value, f.lake_limit);
    }
}

// The first four values of record A, checked before anything is stored.
struct Identification {
    // Held apart from the segment arrays because NSEG chooses the row: nothing can be stored until
    // it is known to lie within 1..NSS.
    std::int32_t nseg = 0, icalc = 0, outseg = 0, iupseg = 0;
};

Identification read_identification(const Entry& e) {
    const SegmentReadForm& f = e.form;
    Identification id;
    // Only the four values common to all forms of record A are read here; what follows them
    // depends on ICALC and IUPSEG. Segment 0 is passed because NSEG is not known yet.
    check_entry_read(e, fio::read_list(f.unit, id.nseg, id.icalc, id.outseg, id.iupseg), 0);
    // NSEG is checked first, since the later messages name the segment by it and the caller uses
    // it as a row index.
    if (id.nseg < 1 || id.nseg > f.nss) {
        refuse_entry(e, "(1X,/1X,'SEGMENT NUMBER (NSEG) OUT OF RANGE: ',I6)", id.nseg);
    }
    if (id.icalc < 0 || id.icalc > 4) {
        refuse_entry(e, "(1X,/1X,A,' -- SEGMENT ',I6,': ICALC (',I6,') IS OUTSIDE 0 TO 4')", std::string(f.package),
            id.nseg, id.icalc);
    }
    check_connection(e, id.nseg, "OUTFLOW", id.outseg);
    check_connection(e, id.nseg, "UPSTREAM", id.iupseg);
    return id;
}

// The item holds the address of the variable, so the target must stay in place until read_items
// has run. Both helpers describe a single value.
fio::InItem int_item(std::int32_t& v) { return {fio::InItem::Int, &v, 1, -1}; }
fio::InItem real_item(float& v) { return {fio::InItem::Real4, &v, 1, -1}; }

// Record A, read again from its start into the row.
void read_record_a(const Entry& e, SegmentArrays& a, const Identification& id, int row) {
    // NSEG is read only to step over it; the checked number is already in the identification, and
    // the row may be a parameter row with another index.
    std::int32_t nseg = 0;
    std::vector<fio::InItem> items = {int_item(nseg), int_item(a.code(1, row)), int_item(a.outflow(row)),
                                      int_item(a.upstream(row))};
    // The list must follow the order of the values in the record. IPRIOR is present only when the
    // flow comes from a segment; for an upstream value of 0 or a lake the row keeps the IPRIOR it
    // had. The point count likewise comes only with ICALC 4.
    if (id.iupseg >= 1) items.push_back(int_item(a.iprior(row)));
    if (id.icalc == 4) items.push_back(int_item(a.code(2, row)));
    for (int c = 2; c <= 5; ++c) items.push_back(real_item(a.value(c, row)));
    // ICALC 1 adds the channel roughness and ICALC 2 also the bank roughness. ICALC 3 puts its
    // four coefficients in columns 9, 10, 14 and 15, which hold widths and depths for other
    // methods; records B and C leave these columns alone for ICALC 3, so nothing overwrites them.
    switch (id.icalc) {
        case 1: items.push_back(real_item(a.value(16, row))); break;
        case 2:
            items.push_back(real_item(a.value(16, row)));
            items.push_back(real_item(a.value(17, row)));
            break;
        case 3:
            for (int c : {9, 10, 14, 15}) items.push_back(real_item(a.value(c, row)));
            break;
        default: break;
    }
    check_entry_read(e, fio::read_items(e.form.unit, "*", items), id.nseg);
    if (id.icalc == 3) {
        check_value(e, sfr_items::CDPTH, a.value(9, row), id.nseg);
        check_value(e, sfr_items::FDPTH, a.value(10, row), id.nseg);
        check_value(e, sfr_items::AWDTH, a.value(14, row), id.nseg);
        check_value(e, sfr_items::BWDTH, a.value(15, row), id.nseg);
    }
}

// Columns of record B (upstream end) for the reach input option, ICALC and
// period; record C holds the matching downstream columns.
std::vector<int> upstream_columns(int isfropt, int icalc, bool first_period) {
    // An empty list means that records B and C are not in the input at all. Example: option 5 with
    // ICALC 1 gives 6, 7, 8, 9, 18, 19, 20 and 21 in period 1, but only 6 in later periods. The
    // order is the order of the values in the record.
    switch (isfropt) {
        case 0:
            if (icalc == 0) return {6, 7, 8, 9, 10};
            if (icalc == 1) return {6, 7, 8, 9};
            return {6, 7, 8};
        case 1:
            if (icalc == 0) return {9, 10};
            if (icalc == 1) return {9};
            return {};
        case 2:
        case 3:
            if (icalc == 0) return {9, 10};
            if (icalc == 1 && first_period) return {9};
            return {};
        case 4:
        case 5: {
            if (icalc == 0) return {6, 7, 8, 9, 10};
            if (icalc >= 3) return {6, 7, 8};
            // After period 1 only the conductivity is read again for ICALC 1 and 2; the other
            // columns of a segment row keep their earlier values.
            if (!first_period) return {6};
            std::vector<int> c = icalc == 1 ? std::vector<int>{6, 7, 8, 9, 18, 19, 20} : std::vector<int>{6, 7, 8, 18, 19, 20};
            if (isfropt == 5) c.push_back(21);
            return c;
        }
        default: return {};
    }
}

// The downstream column of an upstream one: 6-10 to 11-15, 18-21 to 22-25.
int downstream_column(int upstream) { return upstream <= 10 ? upstream + 5 : upstream + 4; }

// The upstream column of a column of records B and C: 11-15 to 6-10,
// 22-25 to 18-21.
int upstream_column(int column) {
    // Inverse of downstream_column: 14 gives 9 and 24 gives 20. Columns 6 to 10 and 18 to 21 are
    // already upstream and come back unchanged.
    if (column >= 11 && column <= 15) return column - 5;
    if (column >= 22) return column - 4;
    return column;
}

// The item of a column of records B and C, by ICALC; null for a value
// without a domain (the streambed top, the initial water content).
const InputItem* streambed_item(int column, int icalc, int mode) {
    // Folding the downstream column onto its upstream partner lets one table serve both records,
    // so the two ends of a segment are held to the same domain.
    switch (upstream_column(column)) {
        // In a parameter row the conductivity is a factor, later multiplied by the parameter's
        // value, so it has an item of its own.
        case 6: return mode == SEGMENT_PERIOD_MODE ? &sfr_items::BED_CONDUCTIVITY : &sfr_items::BED_CONDUCTIVITY_FACTOR;
        case 7: return &sfr_items::BED_THICKNESS;
        case 9: return icalc == 1 ? &sfr_items::CHANNEL_WIDTH : &sfr_items::SPECIFIED_WIDTH;
        case 10: return &sfr_items::SPECIFIED_DEPTH;
        case 18: return &sfr_items::SEGMENT_SATURATED;
        case 20: return &sfr_items::SEGMENT_EPSILON;
        case 21: return &sfr_items::SEGMENT_VERTICAL_K;
        default: return nullptr;
    }
}

// Record B or C: its columns read, then checked in their order.
void read_columns(const Entry& e, SegmentArrays& a, const std::vector<int>& columns, int row, int segment,
                  int icalc) {
    // The values go straight into the row and are checked only after the whole record has been
    // read, so a read failure is reported before any value out of its domain.
    std::vector<fio::InItem> items;
    for (int c : columns) items.push_back(real_item(a.value(c, row)));
    check_entry_read(e, fio::read_items(e.form.unit, "*", items), segment);
    for (int c : columns)
        if (const InputItem* item = streambed_item(c, icalc, e.mode)) check_value(e, *item, a.value(c, row), segment);
}

void read_values(const Entry& e, float* first, int n, int segment) {
    // Reads n values into consecutive storage from the given address, so the caller must pass the
    // start of a contiguous run of at least n.
    std::vector<fio::InItem> items = {{fio::InItem::Real4, first, static_cast<std::size_t>(n), -1}};
    check_entry_read(e, fio::read_items(e.form.unit, "*", items), segment);
}

// The point count of a rating table, read from record A (which starts at
// `start`) and checked before anything of the record is stored.
void check_point_count(const Entry& e, const Identification& id, std::int64_t start, int limit) {
    const SegmentReadForm& f = e.form;
    std::int32_t values[6] = {};
    // IPRIOR stands before the count only for a diversion from a segment. With IUPSEG 3 the count
    // is the sixth value, index 5; with IUPSEG 0 it is the fifth, index 4. The buffer of six holds
    // the longer case.
    const std::size_t before = id.iupseg >= 1 ? 5 : 4;   // the values ahead of the count
    fio::seek(f.unit, start);
    std::vector<fio::InItem> items = {{fio::InItem::Int, values, before + 1, -1}};
    check_entry_read(e, fio::read_items(f.unit, "*", items), id.nseg);
    const int n = values[before];
    if (n < 2) {
        refuse_layout(e.s, input_place(f.unit), "(/1X,'NUMBER OF POINTS USED TO RELATE STREAMFLOW WITH STREAM DEPTH AND WIDTH FOR SEGMENT ',I6,"
                "' IS LESS THAN TWO',//1X,'PROGRAM STOPPING')",
            id.nseg);
    }
    // The limit is a third of the row's table, because each point takes a flow, a depth and a
    // width. A larger count would make read_rating_table write past the end of the row's table.
    if (n > limit) {
        refuse_layout(e.s, input_place(f.unit), "(/1X,'FOR SEGMENT ',I6,' NUMBER OF POINTSUSED TO RELATE STREAMFLOW WITH DEPTH AND WIDTH IS ',I5,"
                "//1X,'WHICH IS MORE THAN MAXIMUM NUMBER OF 50 POINTS',//1X,'PROGRAM STOPPING',//)",
            id.nseg, n);
    }
}

// Record E: n flows, depths and widths packed by n into the row's table.
// The widths from the second on are checked (the first is reset with a
// warning when it is not above 0).
void read_rating_table(const Entry& e, SegmentArrays& a, int row, int segment) {
    // The count was stored by read_record_a, which must have run for this row. With n = 5 the
    // flows fill entries 1 to 5, the depths 6 to 10 and the widths 11 to 15; the width at point 3
    // is therefore entry 13.
    const int n = a.code(2, row);
    for (int part = 0; part < 3; ++part) read_values(e, &a.rating(part * n + 1, row), n, segment);
    for (int k = 2; k <= n; ++k)
        check_value(e, sfr_items::TABLE_WIDTH, a.rating(2 * n + k, row), segment, " AT POINT " + std::to_string(k));
}

void read_record_set(const Entry& e, SegmentArrays& a, int target_row) {
    const SegmentReadForm& f = e.form;
    // The start is kept because record A is read up to three times: for the identification, for
    // the point count of a rating table, and for storing.
    const std::int64_t start = fio::tell(f.unit);
    const Identification id = read_identification(e);
    if (id.icalc == 4) check_point_count(e, id, start, a.flow_table_length / 3);
    int row = id.nseg;
    if (e.mode == SEGMENT_PERIOD_MODE) {
        // A segment given twice in a period overwrites its row but raises the count to 2, which
        // lets check_period_segments detect the repetition.
        a.definition_count(static_cast<std::size_t>(id.nseg)) += 1;
    } else {
        // A parameter row has an index of its own, so the segment number goes into code column 3,
        // where the listing finds it. The length is not in the record and is copied from the
        // segment's row as it stands now.
        row = target_row;
        a.code(3, row) = id.nseg;
        a.value(1, row) = a.value(1, id.nseg);
    }
    // The earlier reads have moved the unit past the record, so it goes back to the start before
    // the values are stored.
    fio::seek(f.unit, start);
    read_record_a(e, a, id, row);
    // Noted before the following records are read, so that the place kept for the row is that of
    // record A.
    a.set_place(row, input_place(f.unit));

    const std::vector<int> up = upstream_columns(f.isfropt, id.icalc, f.period == 1);
    if (!up.empty()) {
        // Record C lists the downstream partners in the same order as record B: 6, 7, 8 and 9
        // become 11, 12, 13 and 14.
        std::vector<int> down;
        for (int c : up) down.push_back(downstream_column(c));
        read_columns(e, a, up, row, id.nseg, id.icalc);
        read_columns(e, a, down, row, id.nseg, id.icalc);
    }
    // With options 0 and 1 the section is read in every period, with higher ones in period 1 only.
    // The first record holds the eight X values, the second the eight Z values.
    if (id.icalc == 2 && (f.period == 1 || f.isfropt <= 1)) {
        read_values(e, &a.section(1, row), 8, id.nseg);
        read_values(e, &a.section(9, row), 8, id.nseg);
    }
    if (id.icalc == 4) read_rating_table(e, a, row, id.nseg);
}

// ---------------------------------------------------------------- listing

// One line: the format with an integer and a run of 4-byte reals.
void put_values(int unit, std::string_view format, int number, const std::vector<float>& values) {
    // The items point at the argument and at the caller's vector; both live until the write
    // returns.
    const std::vector<fio::OutItem> items = {{fio::OutItem::Int, &number, 1},
                                             {fio::OutItem::Real4, values.data(), values.size()}};
    fio::check_write(fio::write_items(unit, format, items));
}

constexpr const char* A_TITLE_2 =
    "   No.     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     "
    "UPPER     LOWER   CHANNEL      BANK";
constexpr const char* COMMON_TITLE_1 =
    "BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF STREAM     DEPTH OF STREAM    STREAM ROUGHNESS";

struct StreambedHeading {
    std::string first, second;
};

// The streambed heading of the rows; false when they have none.
bool streambed_heading(const SegmentListingForm& f, bool parameter_rows, StreambedHeading& h) {
    const bool later = f.period > 1;
    int isfropt = f.isfropt;
    // After period 1, options 4 and 5 use the heading of option 0, since the water contents, the
    // Brooks-Corey exponent and the unsaturated conductivity are read in period 1 only.
    if (later && (isfropt == 4 || isfropt == 5)) isfropt = 0;
    if (parameter_rows) {
        h = {std::string("SEGMENT  BED HYD. COND. FACTOR") + "  " + COMMON_TITLE_1, A_TITLE_2};
        return true;
    }
    switch (isfropt) {
        case 0: h = {std::string("SEGMENT     BED HYD. COND.") + "      " + COMMON_TITLE_1, A_TITLE_2}; return true;
        case 1:
        case 2:
        case 3:
            h = {"SEGMENT     WIDTH OF STREAM     DEPTH OF STREAM    STREAM ROUGHNESS",
                 "   No.     UPPER     LOWER     UPPER     LOWER     CHANNEL      BANK"};
            return true;
        case 4:
            h = {std::string("SEGMENT     BED HYD. COND.") + "      " + COMMON_TITLE_1 +
                     "    SAT. WATER CONT.    INT. WATER CONT.    BROOKS/COREY EPS.",
                 std::string(A_TITLE_2) + "     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER"};
            return true;
        case 5:
            h = {std::string("SEGMENT     BED HYD. COND.") + "      " + COMMON_TITLE_1 +
                     "    SAT. WATER CONT.    INT. WATER CONT.   BROOKS/COREY EPS.   UNSAT. HYD. COND.",
                 std::string(A_TITLE_2) +
                     "     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER"};
            return true;
        default: return false;
    }
}

// The streambed line of a row: its format and columns; false for none.
bool streambed_line(const SegmentListingForm& f, int icalc, std::string& format, std::vector<int>& columns) {
    const int o = f.isfropt;
    const bool unsaturated_input = o == 4 || o == 5;
    if (f.period > 1 && unsaturated_input && (icalc == 1 || icalc == 2)) {
        if (icalc == 2) {
            // The gap keeps the roughness under its heading: two values and 80 blanks make 100
            // characters, as do the six values and 40 blanks of the full ICALC 2 line.
            format = "(I6,1X,1P,2E10.3,80X,2E10.3)";
            columns = {6, 11, 16, 17};
        } else if (o == 4) {
            format = "(I6,1X,1P,2E10.3)";
            columns = {6, 11};
        } else {
            format = "(I6,1X,1P,2E10.3,60X,E10.3)";
            columns = {6, 11, 16};
        }
        return true;
    }
    // Each upstream column is followed by its downstream partner, to match the UPPER and LOWER
    // pairs of the heading.
    const std::vector<int> bed = {6, 11, 7, 12, 8, 13};
    const std::vector<int> unsaturated = {18, 22, 19, 23, 20, 24};
    auto join = [](std::vector<int> c, const std::vector<int>& more) {
        c.insert(c.end(), more.begin(), more.end());
        return c;
    };
    switch (icalc) {
        case 0:
            // Options 4 and 5 get here in every period, because with ICALC 0 all five pairs are
            // read each time.
            if (o == 0 || unsaturated_input) {
                format = "(I6,1X,1P,10E10.3)";
                columns = join(bed, {9, 14, 10, 15});
                return true;
            }
            if (o >= 1 && o <= 3) {
                format = "(I6,1X,1P,4E10.3)";
                columns = {9, 14, 10, 15};
                return true;
            }
            return false;
        case 1:
            if (o == 0) {
                // The 20 blanks step over the two depth columns, which are not read for ICALC 1.
                // In the layouts of options 4 and 5 the 10 blanks after the roughness step over
                // the bank column.
                format = "(I6,1X,1P,8E10.3,20X,E10.3)";
                columns = join(bed, {9, 14, 16});
            } else if (o >= 1 && o <= 3) {
                format = "(I6,3X,1P,2E10.3,21X,E10.3)";
                columns = {9, 14, 16};
            } else if (o == 4) {
                format = "(I6,1X,1P,8E10.3,20X,E10.3,10X,6E10.3)";
                columns = join(join(bed, {9, 14, 16}), unsaturated);
            } else if (o == 5) {
                format = "(I6,1X,1P,8E10.3,20X,E10.3,10X,8E10.3)";
                columns = join(join(join(bed, {9, 14, 16}), unsaturated), {21, 25});
            } else {
                return false;
            }
            return true;
        case 2:
            if (o == 0) {
                // The 40 blanks cover the width and depth pairs, four columns of ten, as ICALC 2
                // takes its shape from the eight-point section.
                format = "(I6,1X,1P,6E10.3,40X,2E10.3)";
                columns = join(bed, {16, 17});
            } else if (o == 4) {
                format = "(I6,1X,1P,6E10.3,40X,8E10.3)";
                columns = join(join(bed, {16, 17}), unsaturated);
            } else if (o == 5) {
                format = "(I6,1X,1P,6E10.3,40X,10E10.3)";
                columns = join(join(join(bed, {16, 17}), unsaturated), {21, 25});
            } else {
                return false;
            }
            return true;
        case 3:
        case 4:
            if (o != 0) return false;
            format = "(I6,1X,1P,6E10.3)";
            columns = bed;
            return true;
        default: return false;
    }
}

struct Rows {
    SegmentArrays& a;
    int first, count;
    // Rows starting at 1 are taken as segment rows, whose index is the segment number. Other
    // ranges are parameter rows and give the number from code column 3, so a parameter range must
    // not begin at row 1.
    int number(int r) const { return first == 1 ? r : a.code(3, r); }
    int last() const { return first + count - 1; }
    bool any(int icalc) const {
        // With a count of 0 the last row is one below the first, so the loop does not run and the
        // answer is false.
        for (int r = first; r <= last(); ++r) {
            if (a.code(1, r) == icalc) return true;
        }
        return false;
    }
};

void print_segment_table(const SegmentListingForm& f, const Rows& rows) {
    const int lu = f.list_unit;
    const std::string dashes(93, '-');
    if (f.title_after_blank_lines) {
        put(lu, "(1X,//20X,'INPUT DATA FOR EACH STREAM SEGMENT',/1X,A,/)", dashes);
    } else {
        put(lu, "(1X,20X,'INPUT DATA FOR EACH STREAM SEGMENT',/1X,A,/)", dashes);
    }
    put(lu, "(1X,'SEGMENT    SEG.     INFLOW   OVERLAND   STREAM    STREAM   ICALC  OUTFLOW  DIVERSION PRIORITY',"
            "/4X,'NO.    LENGTH     RATE     RUNOFF      ET       PPT.    METH.  TO SEG.  FROM SEG.    NO.',/)");
    SegmentArrays& a = rows.a;
    for (int r = rows.first; r <= rows.last(); ++r) {
        put(lu, "(1X,I6,1X,1P,5E10.3,2X,I3,3X,I6,3X,I6,4X,I5)", rows.number(r), a.value(1, r), a.value(2, r),
            a.value(3, r), a.value(4, r), a.value(5, r), a.code(1, r), a.outflow(r), a.upstream(r), a.iprior(r));
    }
}

void print_streambeds(const SegmentListingForm& f, const Rows& rows) {
    StreambedHeading h;
    if (!streambed_heading(f, rows.first != 1, h)) return;
    put(f.list_unit, "(1X,//9X,'STREAMBED PROPERTIES AND STREAM DIMENSIONS',//1X,A,/1X,A,/)", h.first, h.second);
    // Parameter rows carry the layouts of the standard records.
    SegmentListingForm line_form = f;
    // This also turns off the short lines that options 4 and 5 use after period 1, since those
    // depend on the option held here.
    if (rows.first != 1) line_form.isfropt = 0;
    for (int r = rows.first; r <= rows.last(); ++r) {
        std::string format;
        std::vector<int> columns;
        // Some rows have no streambed line, such as ICALC 3 with option 2, where no bed values are
        // read; they are passed over without a message.
        if (!streambed_line(line_form, rows.a.code(1, r), format, columns)) continue;
        std::vector<float> values;
        for (int c : columns) values.push_back(rows.a.value(c, r));
        put_values(f.list_unit, format, rows.number(r), values);
    }
}

void print_sections(const SegmentListingForm& f, const Rows& rows) {
    const int lu = f.list_unit;
    SegmentArrays& a = rows.a;
    put(lu, "(1X,/1X,' EIGHT POINT CROSS SECTION DATA FOR SEGMENTS WITH ICALC = 2',"
            "/3X,' X VALUES X VALUES START FROM LEFT SIDE LOOKING DOWNSTREAM',"
            "//5X,'SEGMENT NO.        X1        X2        X3        X4        X5        X6        X7        X8')");
    // The X values of all the sections are listed first, then the Z values, which sit eight
    // entries further on: Z3 is entry 8 + 3 = 11.
    for (int half = 0; half < 2; ++half) {
        if (half == 1) {
            put(lu, "(1X,/3X,' Z VALUES ARE RELATIVE TO STREAMBED ELEVATION',"
                    "//5X,'SEGMENT NO.          Z1        Z2        Z3        Z4        Z5        Z6        Z7        Z8')");
        }
        for (int r = rows.first; r <= rows.last(); ++r) {
            if (a.code(1, r) != 2) continue;
            std::vector<float> values;
            for (int k = 1; k <= 8; ++k) values.push_back(a.section(8 * half + k, r));
            put_values(lu, "(7X,I6,5X,1P,8E10.3)", rows.number(r), values);
        }
    }
}

void print_power_laws(const SegmentListingForm& f, const Rows& rows) {
    const int lu = f.list_unit;
    put(lu, "(/1X,'STREAMFLOW RELATION WITH DEPTH IS BASED ON EQUATION Q = CDPTH*(DEPTH)**FDPTH',"
            "/1X,'STREAMFLOW RELATION WITH WIDTH IS BASED ON EQUATION Q = AWDTH*(WIDTH)**BWDTH',"
            "//1X,'SEGMENT NO.      CDPTH     FDPTH    AWDTH     BWDTH',/)");
    for (int r = rows.first; r <= rows.last(); ++r) {
        if (rows.a.code(1, r) != 3) continue;
        // The braces follow the heading: columns 9 and 10 are the depth coefficient and exponent,
        // 14 and 15 those of the width. The ICALC test above matters, because for other methods
        // these columns mean something else.
        put_values(lu, "(5X,I6,1P,4E10.3)", rows.number(r),
                   {rows.a.value(9, r), rows.a.value(10, r), rows.a.value(14, r), rows.a.value(15, r)});
    }
}

void print_rating_tables(const SegmentListingForm& f, const Rows& rows) {
    const int lu = f.list_unit;
    SegmentArrays& a = rows.a;
    put(lu, "(1X,/1X,'STREAMFLOW RELATION WITH DEPTH AND WIDTH IS BASED ON TABULATED VALUES',"
            "//2X,'SEGMENT NO.   STREAMFLOW       DEPTH       WIDTH',/)");
    for (int r = rows.first; r <= rows.last(); ++r) {
        if (a.code(1, r) != 4) continue;
        const int n = a.code(2, r);
        for (int i = 1; i <= n; ++i) {
            // Undoes the packing by n of read_rating_table: with n = 5, point 2 is made of entries
            // 2, 7 and 12. Using the full table length instead of n would mix up the three parts.
            put_values(lu, "(5X,I6,2X,3(3X,1P,E10.4))", rows.number(r),
                       {a.rating(i, r), a.rating(n + i, r), a.rating(2 * n + i, r)});
        }
    }
}

}  // namespace

void read_segment_records(const SharedData& s, const SegmentReadForm& form, SegmentArrays& a, int count,
                          int first_row, int mode) {
    // The last argument counts up from first_row but is used for parameter rows only; in period
    // mode the NSEG of each record chooses the row, so segments may come in any order. A count of
    // 0 reads nothing.
    for (int k = 1; k <= count; ++k) read_record_set(Entry{s, form, k, mode}, a, first_row + k - 1);
}

void print_segment_rows(const SegmentListingForm& form, SegmentArrays& a, int count, int first_row) {
    const Rows rows{a, first_row, count};
    print_segment_table(form, rows);
    print_streambeds(form, rows);
    // Each shape table is printed only when at least one row uses its method, so that no heading
    // stands without lines below it.
    if (rows.any(2)) print_sections(form, rows);
    if (rows.any(3)) print_power_laws(form, rows);
    if (rows.any(4)) print_rating_tables(form, rows);
}

}  // namespace pelorin
