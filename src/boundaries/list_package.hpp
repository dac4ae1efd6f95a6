#pragma once
// The engine that every list boundary package is made of (wells, general-head
// boundaries, rivers, drains, and later the other list packages): a first
// record of sizes, units and option words with a list reserved in X; per
// stress period a count, reused when negative, and that many rows read in
// fixed columns or free words, echoed and checked against the grid; and a
// budget pass that computes each row's flow, prints or saves it and fills one
// entry of the budget table.
//
// A package is one ListPackageKind (its literal texts and its row layout)
// and a struct derived from ListPackage (the state). Its routines call the
// engine for the shared steps and keep only their own arithmetic: the
// formulation and the flow of a row. The pieces stand alone: a package with
// no list of its own (the areal recharge and evapotranspiration terms)
// uses list_cbc_mode and ListBudgetPass for its records, listing, balance,
// zones and budget entry; a package that reads rows of another shape
// passes its extra data through the ListRowHook of read_list_period.
//
// Row layout, columns counted from 1, each a 4-byte real:
//   1, 2, 3        layer, row, column (whole numbers stored as reals)
//   4 ..           the package's own values (rate; head and conductance; ...)
//   flow_column    transport runs of packages whose flows transport reads
//                  (general-head boundaries, rivers, drains); drains also
//                  keep their CBCALLOCATE flow here
//   conc_column .. one concentration per species in transport runs
//   aux_column ..  AUX_COUNT auxiliary values
//   cbc_column     the CBCALLOCATE flow column (the last column)
#include <array>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "basic/shared_data.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

constexpr int LIST_MAX_AUX_NAMES = 5;
constexpr int LIST_LINE_LENGTH = 132;   // first records and rows are read as lines of this length
constexpr int LIST_PROMPT_LENGTH = 45;

// The literal texts and the layout that make one package of the family.
// Every text that is written is a layout of the file layer; a comment says
// which items the engine hands it, none where it takes none. Members with a
// value here hold for most packages; a null text or a 0 count of the
// transport variants means "as in runs without transport".
struct ListPackageKind {
    // Names used in the input-check messages: the package ("WEL1"), one
    // entry of its list ("WELL") and its maximum as its messages print it
    // ("MXWELL").
    const char* id;
    const char* entry_name;
    const char* maximum_name;
    int slot;                          // IUNIT slot of the package file

    // ---------------------------------------------------------------- define
    const char* banner;                // one item: the input unit
    const char* prompt;                // input file prompt
    const char* type;                  // input file type
    int first_record_items = 5;        // integers before the option words (drains 6)
    const char* maximum_line;          // one item: the maximum
    const char* cbc_recorded_line = "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)";
    bool cbc_recorded_line_when_reading = true;  // printed also in transport-only runs
    const char* cbc_printed_line;
    const char* cbc_read_prompt = nullptr;  // transport-only runs; null: the save prompt in every mode
    const char* cbc_save_prompt;
    const char* cbc_type;
    const char* flux_recorded_line = "(1X,'CELL-BY-CELL FLUXES WILL BE RECORDED ON UNIT',I3)";
    const char* flux_printed_line = "(1X,'CELL-BY-CELL FLUXES WILL BE PRINTED WHEN ICCCFL NOT 0')";
    const char* flux_prompt;
    const char* flux_type;
    const char* free_format_line;      // FREE off and the package's free flag set
    const char* no_print_line;
    const char* aux_line;              // one item: the 16-character name
    bool options_before_file_lines = false;  // drains print the options before the two lines above
    const char* elements_line;         // one item: the elements reserved
    const char* total_line = "(1X,I10,' ELEMENTS OF X ARRAY USED')";  // one item: X_NEXT_FREE - 1

    // ---------------------------------------------------------------- period input
    const char* period_banner = nullptr;  // one item: the input unit; null: the banner
    const char* reuse_line;
    const char* too_many_line;         // two items: the count and the maximum
    const char* count_line;            // one item: the count
    const char* title;                 // table head
    const char* title_transport = nullptr;
    int dashes = 0;                    // dash line under the head, before 18 per auxiliary name
    int dashes_transport = 0;
    int rule_indent = 0;               // blanks before the dashes, after the leading one
    int own_values;                    // reals after the cell (1 to 3)
    std::array<bool, 3> datum_adjusted{};  // own values stored less DATUM_ADJUSTMENT
    // The domains of the own values (null: any finite number) and of the
    // return fraction of drains with return flow: a row whose value lies
    // outside is refused at its line, the value named with its entry
    // ("CONDUCTANCE OF BOUNDARY 2").
    std::array<const InputItem*, 3> own_items{};
    const InputItem* return_fraction_item = nullptr;
    bool transport_flow_column = false;  // a flow column after the own values in transport runs
    bool species_columns = false;      // a concentration per species in transport runs
    bool cbc_in_flow_column = false;   // the CBCALLOCATE flow goes to the flow column (drains)
    bool return_cell = false;          // rows carry a return cell and a fraction (drain return)
    bool rows_in_fixed_columns = false;  // rows read in fixed columns even in free-format files
    const char* echo_format;           // items: cell, own values, [return cell, fraction], entry, concs, aux
    const char* echo_format_transport_aux = nullptr;  // transport runs with auxiliary names

    // ---------------------------------------------------------------- budget
    const char* label;                 // 16 characters
    const char* flow_line;             // items: entry, layer, row, column, rate [, return items]
};

// The state of one list package. The package headers give these members the
// names their messages print (MXWELL, NWELLS, WELL_ROW_LENGTH, ...).
struct ListPackage {
    int unit = 0;                      // package file
    int maximum = 0;                   // most rows of any stress period
    int count = 0;                     // rows of the current stress period; 0 after the define
    int row_length = 0;                // 4-byte reals per row
    int cbc_unit = 0;                  // > 0 save records, < 0 print flows, 0 neither
    int mass_flux_unit = 0;            // transport runs, same rule; 0 when RUN_MODE is 0
    int PACKAGE_FREE_FLAG = 0;         // nonzero: period input in free words even without FREE
    int NO_PRINT_FLAG = 0;             // nonzero: period input not echoed
    int CBC_ALLOCATE_FLAG = 0;         // 1: each row keeps its flow of the last budget call
    int AUX_COUNT = 0;
    std::array<std::string, LIST_MAX_AUX_NAMES> AUX_NAMES;  // 16 characters, upper case
    std::vector<int> first_record_extra;  // integers after the fifth of the first record (drains: the return switch)
    int list_at = 1;                   // 1-based start of the list in X

    // Columns of a row (0: the row has no such column).
    int flow_column = 0, conc_column = 0, aux_column = 0, cbc_column = 0;

    // Row i (1-based) of the list.
    View<float> row(SharedData& s, int i) const {
        return s.ws.x_real(list_at + (i - 1) * row_length, static_cast<std::size_t>(row_length));
    }
    // The whole list, maximum x row_length values.
    View<float> list(SharedData& s) const {
        return s.ws.x_real(list_at, static_cast<std::size_t>(maximum) * static_cast<std::size_t>(row_length));
    }
};

// Layer, row and column of a list row, truncated back to integers.
struct ListCell {
    int layer = 0, row = 0, column = 0;
};
ListCell list_cell(const View<float>& row);

// One row of the current period with its cell, the cell's node and whether
// the cell is active (IBOUND above 0).
struct ListEntry {
    int entry;
    View<float> row;
    ListCell cell;
    std::size_t node;
    bool active;
};

// Calls f(const ListEntry&) for rows 1 to count of the current period.
template <class F>
void for_each_entry(SharedData& s, const ListPackage& p, F&& f) {
    const View<std::int32_t> ibound = s.IBOUND();
    for (int i = 1; i <= p.count; ++i) {
        const View<float> row = p.row(s, i);
        const ListCell c = list_cell(row);
        const auto n = static_cast<std::size_t>(s.node(c.layer, c.row, c.column));
        f(ListEntry{i, row, c, n, ibound(n) > 0});
    }
}

// ---------------------------------------------------------------- pieces shared with other packages

// One write by the format on the listing; a failed write stops the run with
// the file layer's console message.
template <class... A>
void write_listing(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}
// The message on the listing, then a stop of the run with an input error.
template <class... A>
[[noreturn]] void stop_with_listing(const SharedData& s, const char* note, std::string_view format,
                                    const A&... items) {
    write_listing(s, format, items...);
    stop_run(EXIT_INPUT_ERROR, note);
}

// The text of one of a package's own refusal layouts as refuse_input puts
// it after the place: the lines the format writes, each without its leading
// and trailing blanks, joined by one blank (empty lines dropped).
std::string refusal_layout_text(const std::string& formatted);
template <class... A>
std::string refusal_layout(std::string_view format, const A&... items) {
    return refusal_layout_text(fio::format(format, items...));
}
// A refusal in one of the package's own layouts at `place` (input_place()
// of the unit whose record holds the fault, or a place kept since): " File
// m.wel, line 4: NWELLS(       3) IS GREATER THAN MXWELL(       2)".
template <class... A>
[[noreturn]] void refuse_layout(const SharedData& s, std::string_view place, std::string_view format,
                                const A&... items) {
    refuse_input(s, place, refusal_layout(format, items...));
}

// Opens the unit through the opener unless it is connected already: the
// prompt blank-padded to prompt_length, status code 1 an existing file,
// form code 1 text, any other value unformatted.
void open_package_unit(SharedData& s, int unit, std::string_view prompt, int prompt_length, const char* type,
                       int status_code, int form_code);
// Stops the run, naming the package and the maximum, when the maximum read
// from input is negative. With a place (the record that holds the value,
// as input_place() gives it) the refusal names it.
void check_list_maximum(const SharedData& s, const char* id, const char* maximum_name, int maximum,
                        std::string_view place = {});
// Stops the run when an index of an entry lies outside 1..limit, naming the
// package, the entry, the index and its limit (and the place, when given).
void check_list_index(const SharedData& s, const char* id, const char* entry_name, int entry, const char* name,
                      int value, const char* limit_name, int limit, std::string_view place = {});
// The same for the layer, row and column of a cell (`cell`), or the row and
// column of an overland node.
void check_list_grid_location(const SharedData& s, const char* id, const char* entry_name, int entry, bool cell,
                              int layer, int row, int column, std::string_view place = {});
// Reserves maximum x row_length elements of X and returns the start; stops
// the run, naming the package and the maximum (and the place, when given),
// when they do not fit.
int reserve_list_elements(SharedData& s, const char* id, const char* maximum_name, int maximum, int row_length,
                          std::string_view place = {});

// ---------------------------------------------------------------- define

// The define step of a list package: banner, input file, first record (fixed
// columns or free words), units, option words, and the reservation of the
// list in X. A negative maximum, or one whose list does not fit in X, stops
// the run naming the package and the value.
void define_list_package(SharedData& s, ListPackage& p, const ListPackageKind& kind);
// The checks of the define step on the list size, for a package that reads
// its maximum and lays out its rows itself: a negative maximum, or a list of
// maximum x row_length values that does not fit in X, stops the run at the
// place of the record that holds the maximum.
void check_list_maximum(const SharedData& s, const ListPackage& p, const ListPackageKind& kind,
                        std::string_view place);

// ---------------------------------------------------------------- period input

// One row as read, before it is stored.
struct ListRowInput {
    std::array<int, 3> cell{};          // layer, row, column
    std::array<float, 3> values{};      // own values as read
    std::array<int, 3> return_cell{};   // return layer (0: none), row, column
    float return_fraction = 0.0f;
    std::vector<float> concentrations;  // NSPECI values in transport runs of packages that take them
    std::vector<float> aux;             // AUX_COUNT values
};

// Called for every row after it is stored, with the entry number (1-based):
// where a package keeps data of its own beside the list.
using ListRowHook = std::function<void(int entry, const ListRowInput& row)>;

// The period input of a list package: count (negative: the list is kept),
// the rows with their echo, the checks of every cell against the grid, and
// the rows stored in the list.
void read_list_period(SharedData& s, ListPackage& p, const ListPackageKind& kind,
                      const ListRowHook& hook = {});
// The same after the banner, for a count n that the package has read with
// other values of its own record at `count_place` (where a count above the
// maximum is refused).
void read_list_entries(SharedData& s, ListPackage& p, const ListPackageKind& kind, int n, std::string_view count_place,
                       const ListRowHook& hook = {});

// ---------------------------------------------------------------- budget

// Record mode of a budget call: -1 print flows on the listing, 0 nothing, 1
// full-array record, 2 compact list record.
int list_cbc_mode(int cbc_unit, int icbcfl);

// The shared steps of one budget call. Flows Q are positive into the
// aquifer. Nothing is printed or written, and no budget entry is made,
// while output_flag is 0 (the flow-only passes of density-coupled runs).
class ListBudgetPass {
public:
    ListBudgetPass(SharedData& s, ListPackage& p, const ListPackageKind& kind, int output_flag = 1);

    int mode() const { return mode_; }
    bool records() const { return output_flag_ == 1; }

    // BUFF := 0 over the grid.
    void clear_buffer();
    // The compact list header, when the mode is 2 and records are written.
    void list_header(int entries);
    // One compact list entry, when the mode is 2 and records are written.
    void list_entry(const ListCell& cell, float q);
    // A flow line on the listing, when the mode is -1 and records are
    // written; the first line of the call is preceded by the label, period
    // and step. Drains with return flow add the return cell and rate.
    void print_flow(int entry, const ListCell& cell, double q, const ListCell* return_cell = nullptr,
                    double returned = 0.0);
    // The flow of an active cell: BUFF (when the mode is not 0), the nodal
    // balance and the zone flows, and, when counted, the rates in and out.
    void cell_flow(const ListCell& cell, double q, bool counted = true);
    // The flow of the call into the row's transport flow column (RUN_MODE 1)
    // and its CBCALLOCATE column, as a 4-byte real.
    void store_flow(const View<float>& row, double q);
    // Everything above for one row whose flow is q (0 at an inactive cell):
    // at an active cell the flow line and the cell's flow; for every row
    // its list entry and its flow columns.
    void row_flow(const ListEntry& e, double q);
    // The full-array record (mode 1, records written, when `write_record`)
    // and the budget entry (output flag not 0) under the kind's label.
    void finish(bool write_record);

    double rate_in = 0.0;
    double rate_out = 0.0;

private:
    SharedData& s_;
    ListPackage& p_;
    const ListPackageKind& kind_;
    int output_flag_;
    int mode_;
    bool printed_header_ = false;
};

// ---------------------------------------------------------------- arrays of a package

// Allocates n zeroed values, or writes "allocating <name> failed" on the
// listing and stops the run. `fails` stands in for the allocator in tests of
// the failure path; it is empty in a run.
template <class T>
void allocate_package_array(SharedData& s, std::vector<T>& array, std::size_t n, std::string_view name,
                            const std::function<bool(std::string_view)>& fails);
void report_allocation_failure(SharedData& s, std::string_view name);

template <class T>
void allocate_package_array(SharedData& s, std::vector<T>& array, std::size_t n, std::string_view name,
                            const std::function<bool(std::string_view)>& fails) {
    try {
        if (fails && fails(name)) throw std::bad_alloc();
        array.assign(n, T{});
    } catch (const std::bad_alloc&) {
        report_allocation_failure(s, name);
    }
}

}  // namespace pelorin
