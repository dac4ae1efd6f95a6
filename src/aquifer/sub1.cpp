// Subsidence: input, the output-control records of each period, the restart
// records and the release (see sub1.hpp).
#include "aquifer/sub1.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "aquifer/sub1_cells.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace sub1_input_detail {

// Records shorter than this are padded with blanks, so the word parser gets the same width for
// record 1, record 8 and the output-control records.
constexpr std::size_t RECORD_LENGTH = 200;

// The order is that of the print-format and save-unit pairs in record 8 and of the flag pairs in
// the output-control records, since all are indexed by the same e; reorder them together.
const char* const SAVE_NAMES[6] = {"SUBSIDENCE",           "COMPACTION BY LAYER",   "COMPACTION BY SYSTEM",
                                   "VERTICAL DISPLACEMENT", "NO-DELAY CRITICAL HEAD", "DELAY CRITICAL HEAD"};

// One text line of the package file, blank-padded to 200 characters.
std::string read_text_record(int unit) {
    std::string line;
    fio::check_read(fio::read_line(unit, line));
    return blank_padded(line, RECORD_LENGTH);
}

// Writes the lines to the listing without a file and line, for a stop that no single input record
// causes, such as a steady period after the first.
[[noreturn]] void stop_lines(const SharedData& s, const char* note, std::initializer_list<std::string_view> lines) {
    for (std::string_view l : lines) write_listing(s, "(A)", std::string(l));
    stop_run(EXIT_INPUT_ERROR, note);
}

// Refuses the record at `place` with the package's own message lines: the
// first line that holds text follows the file and the line, the others
// stand below it as they are.
[[noreturn]] void refuse_lines(const SharedData& s, std::string_view place,
                               std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view l : lines) text += (text.empty() ? "" : "\n") + std::string(l);
    refuse_input_lines(s.LIST_UNIT, place, text);
}

// Reads the counts and units of record 1 and brings them to a normal form that later code relies
// on: absent systems count as 0, not as a negative number, and without delay systems the zone and
// node counts are 0 too.
void read_first_record(SharedData& s, Sub1Package& p) {
    std::string line = read_text_record(p.unit);
    LineWords w(line, p.unit, s.LIST_UNIT);
    p.SUB_CBC_UNIT = w.integer();
    p.SUB_OC_RECORD_COUNT = w.integer();
    p.SUB_ND_SYSTEM_COUNT = w.integer();
    p.SUB_DELAY_SYSTEM_COUNT = w.integer();
    p.SUB_ZONE_COUNT = w.integer();
    p.NN = w.integer();
    p.SUB_HEAD_ACCELERATION = w.real();
    p.SUB_DELAY_RELAXATION = w.real();
    p.SUB_MIN_STRING_ITERATIONS = w.integer();
    p.SUB_RESTART_SAVE_UNIT = w.integer();
    p.SUB_RESTART_READ_UNIT = w.integer();
    // The relaxation acts on the bed strings only.
    if (p.SUB_DELAY_SYSTEM_COUNT >= 1)
        check_input_value(s, p.unit, sub1_items::SUB_DELAY_RELAXATION, p.SUB_DELAY_RELAXATION);
    // An entry of 0 stands for a relaxation of 1. The replacement follows the domain check, so the
    // check sees the value as it was read.
    if (p.SUB_DELAY_RELAXATION == 0.0f) p.SUB_DELAY_RELAXATION = 1.0f;
    // A negative count would become a huge size when allocate_arrays casts it to size_t; as 0 it
    // gives empty arrays and loops that do not run.
    if (p.SUB_ND_SYSTEM_COUNT < 1) p.SUB_ND_SYSTEM_COUNT = 0;
    if (p.SUB_DELAY_SYSTEM_COUNT < 1) {
        p.SUB_DELAY_SYSTEM_COUNT = 0;
        p.SUB_ZONE_COUNT = 0;
        p.NN = 0;
    }
}

void list_restart_units(const SharedData& s, const Sub1Package& p) {
    // A unit of 0 or below turns the feature off, here and in check_restart_units,
    // SUB1_SAVE_RESTART and read_delay_system.
    if (p.SUB_RESTART_SAVE_UNIT > 0)
        write_listing(s, "(A,I5,A)", std::string(" RESTART INFORMATION WILL BE SAVED ON UNIT "), p.SUB_RESTART_SAVE_UNIT,
                      std::string(" FOR DELAY INTERBEDS"));
    else
        write_listing(s, "(A)", std::string(" RESTART INFORMATION WILL NOT BE SAVED FOR DELAY INTERBEDS"));
    if (p.SUB_RESTART_READ_UNIT > 0)
        write_listing(s, "(A,I5,A)", std::string(" RESTART INFORMATION WILL BE READ FROM UNIT "), p.SUB_RESTART_READ_UNIT,
                      std::string(" FOR DELAY INTERBEDS"));
    else
        write_listing(s, "(A)", std::string(" RESTART INFORMATION WILL NOT BE READ FOR DELAY INTERBEDS"));
}

// The restart units are data files of the name file: one that is not open
// would be written or read without a file behind it.
void check_restart_units(const SharedData& s, const Sub1Package& p, std::string_view place) {
    const struct {
        int unit;
        const char* what;
    } units[2] = {{p.SUB_RESTART_SAVE_UNIT, "SAVE"}, {p.SUB_RESTART_READ_UNIT, "READ"}};
    for (const auto& u : units)
        if (u.unit > 0 && !fio::is_connected(u.unit))
            refuse_layout(s, place, "(1X,'SUB1: RESTART ',A,' UNIT',I5,' IS NOT OPEN: NAME IT IN THE NAME FILE')",
                          std::string(u.what), u.unit);
}

// The counts of record 1, whose place `place` the refusals name.
void check_counts(const SharedData& s, const Sub1Package& p, std::string_view place) {
    // Testing for 0 is enough because read_first_record has already turned negative counts into 0.
    if (p.SUB_ND_SYSTEM_COUNT == 0 && p.SUB_DELAY_SYSTEM_COUNT == 0)
        refuse_lines(s, place,
                     {" NO LAYERS WITH INTERBED STORAGE OF EITHER TYPE WERE SPECIFIED IN INPUT.", " SIMULATION ABORTED."});
    // Zones and string nodes belong to delay beds only, and read_first_record sets both to 0
    // without them, so the checks below would refuse a valid input that has only no-delay systems.
    if (p.SUB_DELAY_SYSTEM_COUNT == 0) return;
    if (!in_domain(sub1_items::SUB_ZONE_COUNT.accepts, p.SUB_ZONE_COUNT))
        refuse_input(s, place, "STOPPING-- At least one property zone must be specified for delay beds.");
    if (!in_domain(sub1_items::NN.accepts, p.NN))
        refuse_input(s, place, "STOPPING-- Number of nodes in strings for delay beds (NN) should be at least 2.");
}

// Record 2 or 3: the layer of every system, echoed 25 to a line.
void read_system_layers(SharedData& s, Sub1Package& p, std::vector<int>& layers, int count, const char* kind,
                        const char* improper) {
    write_listing(s, "(/A,I3,A)", std::string(" MODEL LAYER ASSIGNMENTS FOR EACH OF"), count, std::string(kind));
    // The list is read into 4-byte integers, the type the reader and the listing take, and copied
    // to the package only once every layer has passed the check.
    std::vector<std::int32_t> read(static_cast<std::size_t>(count), 0);
    fio::check_read(fio::read_list(p.unit, std::span<std::int32_t>(read)));
    // The place is taken straight after the read, while the unit still stands at this record. The
    // echo comes before the check, so the listing shows the bad layer.
    const std::string place = input_place(p.unit);
    write_listing(s, "(1X,25I4)", std::span<const std::int32_t>(read));
    // Later code uses the layer unchecked in (layer - 1)*nrc + c to find a cell's head, so a value
    // outside 1 to NLAY would index outside the head array.
    for (std::int32_t k : read)
        if (k < 1 || k > s.NLAY) refuse_lines(s, place, {"", improper, " ABORTING..."});
    layers.assign(read.begin(), read.end());
}

void list_system_heading(const SharedData& s, int k, const char* kind) {
    write_listing(s, "(/1X,' SYSTEM',I4,A)", k, std::string(kind));
}

// Sizes every array from the final counts, so it must run after record 1, the layer records and
// the bed counts that give SUB_DELAY_NODE_COUNT. RNB is not touched here: SUB1_DEFINE fills it
// earlier, because the node count depends on it.
void allocate_arrays(SharedData& s, Sub1Package& p) {
    // An adaptive run uses one flag slot per stress period, so NPER slots suffice. Otherwise there
    // is a slot per time step, whose total is not known yet; 10000 is a start that
    // SUB1_READ_PERIOD enlarges when needed.
    const std::size_t capacity = p.adaptive ? static_cast<std::size_t>(std::max(s.NPER, 1)) : 10000u;
    p.SUB_OC_FLAGS.assign(capacity, std::array<bool, 13>{});
    p.SUB_LAYER_FLAG.assign(static_cast<std::size_t>(s.NLAY), 0);
    const std::size_t nrc = static_cast<std::size_t>(p.nrc);
    // No-delay arrays hold a full layer of cells for each system. p.at(k, c) gives the index, and
    // the nrc cells of one system lie side by side, so they can be read as one span.
    const std::size_t nd = static_cast<std::size_t>(p.SUB_ND_SYSTEM_COUNT) * nrc;
    for (auto* a : {&p.SUB_ND_PRECONSOLIDATION_HEAD, &p.SUB_ND_ELASTIC_STORAGE, &p.SUB_ND_VIRGIN_STORAGE,
                    &p.SUB_ND_COMPACTION})
        a->assign(nd, 0.0f);
    p.SUB_ND_LAYER_SYSTEMS.assign(static_cast<std::size_t>(p.SUB_ND_SYSTEM_COUNT), 0);
    p.SUB_ND_ITERATION_RANGE.assign(nd, 0);
    const std::size_t d = static_cast<std::size_t>(p.SUB_DELAY_SYSTEM_COUNT) * nrc;
    p.DZ.assign(d, 0.0f);
    p.SUB_DELAY_COMPACTION.assign(d, 0.0f);
    p.SUB_DELAY_ZONE.assign(d, 0);
    // Three values a zone, in the order conductivity, elastic and inelastic specific storage; zone
    // z starts at (z - 1)*3, so zone 4 holds elements 9, 10 and 11.
    p.SUB_ZONE_PROPERTIES.assign(static_cast<std::size_t>(p.SUB_ZONE_COUNT) * 3u, 0.0f);
    // Node arrays are packed: only cells with delay beds own nodes, NN each, in system order and
    // then cell order. They cannot be indexed by p.at(k, c) like the arrays sized with d above.
    const std::size_t nodes = static_cast<std::size_t>(p.SUB_DELAY_NODE_COUNT);
    for (auto* a : {&p.SUB_DELAY_HEAD, &p.SUB_DELAY_HEAD_OLD, &p.SUB_DELAY_PRECONSOLIDATION_HEAD})
        a->assign(nodes, 0.0f);
    p.SUB_DELAY_ITERATION_RANGE.assign(nodes, 0);
    p.SUB_DELAY_LAST_MOVE.assign(nodes, 0);
    p.SUB_DELAY_UNSETTLED_REPORTED.assign(d, 0);
    p.SUB_DELAY_BUDGET.assign(static_cast<std::size_t>(p.SUB_DELAY_SYSTEM_COUNT), std::array<float, 4>{});
    // These hold the NN entries of a single string, not of the whole model.
    for (auto* a : {&p.SUB_STRING_DIAGONAL, &p.SUB_STRING_OFFDIAGONAL, &p.SUB_STRING_RHS, &p.SUB_STRING_TRIAL})
        a->assign(static_cast<std::size_t>(p.NN), 0.0f);
    p.SUB_OC_RECORDS.clear();
}

// Reads what SUB1_SAVE_RESTART writes, in the same order: a record with the node count, then the
// heads, then the preconsolidation heads. The arrays must be allocated already, because their
// sizes set the record lengths asked for.
void read_restart(SharedData& s, Sub1Package& p) {
    const int unit = p.SUB_RESTART_READ_UNIT;
    std::int32_t count = 0;
    std::byte raw[4];
    fio::check_read(fio::read_record(unit, std::span<std::byte>(raw, 4)));
    std::memcpy(&count, raw, 4);
    // The count is compared before the large records are read: a run with another number of bed
    // cells or nodes per string has arrays of another length, and the values could not be matched
    // to its nodes.
    if (count != p.SUB_DELAY_NODE_COUNT)
        refuse_lines(s, input_place(unit),
                     {" HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS CANNOT BE READ FROM RESTART RECORDS",
                    " SIMULATION ABORTING"});
    write_listing(s, "(A)", std::string(" HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS ARE BEING READ FROM RESTART RECORDS"));
    for (std::vector<float>* a : {&p.SUB_DELAY_HEAD, &p.SUB_DELAY_PRECONSOLIDATION_HEAD})
        fio::check_read(fio::read_record(unit, std::as_writable_bytes(std::span<float>(*a))));
    // The old heads are not in the restart records; they start equal to the current ones, as they
    // do when the heads come from the package file.
    p.SUB_DELAY_HEAD_OLD = p.SUB_DELAY_HEAD;
}

// Works in two passes. The first reads and checks four arrays for each system in file order; the
// second limits the preconsolidation heads and turns the storage values into amounts per cell. The
// checks therefore see the values as entered, before the area is applied.
void read_no_delay_systems(SharedData& s, Sub1Package& p) {
    const char* const names[4] = {"   PRECONSOLIDATION HEAD", "ELASTIC INTERBED STORAGE", " VIRGIN INTERBED STORAGE",
                                  "     STARTING COMPACTION"};
    const InputItem* const items[4] = {&sub1_items::PRECONSOLIDATION_HEAD, &sub1_items::ELASTIC_STORAGE,
                                       &sub1_items::VIRGIN_STORAGE, &sub1_items::STARTING_COMPACTION};
    std::vector<float>* const arrays[4] = {&p.SUB_ND_PRECONSOLIDATION_HEAD, &p.SUB_ND_ELASTIC_STORAGE,
                                           &p.SUB_ND_VIRGIN_STORAGE, &p.SUB_ND_COMPACTION};
    const auto nrc = static_cast<std::size_t>(p.nrc);
    for (int k = 1; k <= p.SUB_ND_SYSTEM_COUNT; ++k) {
        const int layer = p.SUB_ND_LAYER[static_cast<std::size_t>(k - 1)];
        for (int a = 0; a < 4; ++a) {
            list_system_heading(s, k, " OF NO-DELAY BEDS:");
            std::span<float> v(arrays[a]->data() + p.at(k, 1), nrc);
            UTIL_READ_REAL_ARRAY_2D(s, v, names[a], s.NROW, s.NCOL, layer, p.unit, s.LIST_UNIT);
            check_input_array(s, *items[a], layer, v, s.NROW, s.NCOL);
        }
    }
    DoubleView hnew = s.HNEW();
    for (int k = 1; k <= p.SUB_ND_SYSTEM_COUNT; ++k) {
        const int layer = p.SUB_ND_LAYER[static_cast<std::size_t>(k - 1)];
        for (int c = 1; c <= p.nrc; ++c) {
            const std::size_t i = p.at(k, c);
            // Heads are numbered from 1 through all layers: with 100 cells per layer, cell 7 of
            // layer 3 is head 207. The value is narrowed to 4 bytes first, so the comparison below
            // is made in the precision of the stored array.
            const float h = static_cast<float>(hnew(static_cast<std::size_t>((layer - 1) * p.nrc + c)));
            // The preconsolidation head may not start above the head of the cell: an entry of 50
            // with a head of 42 becomes 42, while an entry of 30 stays.
            p.SUB_ND_PRECONSOLIDATION_HEAD[i] = std::min(p.SUB_ND_PRECONSOLIDATION_HEAD[i], h);
            // After this step the two storage arrays are no longer per unit area. It must run once
            // only, since a second pass would multiply by the area again.
            const float area = sub1_cells::cell_area(s, c);
            p.SUB_ND_ELASTIC_STORAGE[i] *= area;
            p.SUB_ND_VIRGIN_STORAGE[i] *= area;
        }
    }
}

// Record 6, echoed as a table; a zone property of 0 or below would leave
// the string elimination without a usable pivot. The refusal names the
// zone's record.
void read_zone_table(SharedData& s, Sub1Package& p) {
    write_listing(s, "(/A/)", std::string(" MATERIAL PROPERTIES OF INTERBEDS WITH DELAY PROPERTIES"));
    write_listing(s, "(A)", std::string("   ZONE        HYDRAULIC           ELASTIC            INELASTIC       "));
    write_listing(s, "(A)", std::string("  NUMBER      CONDUCTIVITY     SPECIFIC STORAGE    SPECIFIC STORAGE   "));
    write_listing(s, "(1X,A)", std::string(69, '-'));
    // The zones are checked only after the whole table is read and echoed, when the unit has moved
    // on, so the place of each record is kept for the refusal.
    std::vector<std::string> places;
    for (int z = 1; z <= p.SUB_ZONE_COUNT; ++z) {
        float* v = p.SUB_ZONE_PROPERTIES.data() + static_cast<std::size_t>(z - 1) * 3u;
        fio::check_read(fio::read_list(p.unit, v[0], v[1], v[2]));
        places.push_back(input_place(p.unit));
    }
    for (int z = 1; z <= p.SUB_ZONE_COUNT; ++z) {
        const float* v = p.SUB_ZONE_PROPERTIES.data() + static_cast<std::size_t>(z - 1) * 3u;
        write_listing(s, "(I5,4X,G15.5,5X,G15.5,5X,G15.5)", z, v[0], v[1], v[2]);
    }
    const InputItem* const items[3] = {&sub1_items::ZONE_CONDUCTIVITY, &sub1_items::ZONE_ELASTIC_STORAGE,
                                       &sub1_items::ZONE_INELASTIC_STORAGE};
    for (int z = 1; z <= p.SUB_ZONE_COUNT; ++z)
        for (int j = 0; j < 3; ++j) {
            const float v = p.SUB_ZONE_PROPERTIES[static_cast<std::size_t>(z - 1) * 3u + static_cast<std::size_t>(j)];
            if (!in_domain(items[j]->accepts, v))
                refuse_input(s, places[static_cast<std::size_t>(z - 1)],
                             fio::format("('SUB1: ZONE',I4,' HAS ',A,' OF',G15.5,': IT MUST BE ABOVE 0')", z,
                                         std::string(items[j]->name), v));
        }
}

// Record 7 for system k, whose strings start at node `first` (0-based).
void read_delay_system(SharedData& s, Sub1Package& p, int k, int first) {
    const int layer = p.SUB_DELAY_LAYER[static_cast<std::size_t>(k - 1)];
    const auto nrc = static_cast<std::size_t>(p.nrc);
    const auto nn = static_cast<std::size_t>(p.NN);
    auto read_real = [&](std::span<float> v, const char* name) {
        list_system_heading(s, k, " OF DELAY BEDS:");
        UTIL_READ_REAL_ARRAY_2D(s, v, name, s.NROW, s.NCOL, layer, p.unit, s.LIST_UNIT);
    };
    // Both this pointer and the span offsets below start at cell 1 of system k, so c counts from 0
    // within the layer here, unlike the loops that go through p.at(k, c).
    const float* rnb = p.RNB.data() + p.at(k, 1);
    // With a restart unit read_restart has already filled the heads and preconsolidation heads, so
    // the two arrays are not read and must be left out of the package file; otherwise the
    // compaction read below would take the first of them.
    if (p.SUB_RESTART_READ_UNIT <= 0) {
        std::vector<float> buff(nrc, 0.0f);
        read_real(buff, "     DELAY STARTING HEAD");
        // The node index moves on only at cells that hold beds (RNB of 1 or more).
        // SUB1_READ_STATIC advances `first` by the same test; if the two differed, the strings of
        // later systems would be filled at the wrong nodes.
        std::size_t node = static_cast<std::size_t>(first);
        for (std::size_t c = 0; c < nrc; ++c) {
            if (rnb[c] < 1.0f) continue;
            for (std::size_t i = 0; i < nn; ++i) p.SUB_DELAY_HEAD[node + i] = p.SUB_DELAY_HEAD_OLD[node + i] = buff[c];
            node += nn;
        }
        read_real(buff, "   DELAY PRECOLSOL. HEAD");
        node = static_cast<std::size_t>(first);
        for (std::size_t c = 0; c < nrc; ++c) {
            if (rnb[c] < 1.0f) continue;
            // The grid array gives one value per cell, which is spread over the string and held at
            // or below the starting head of each node. The heads must therefore be set first.
            for (std::size_t i = 0; i < nn; ++i)
                p.SUB_DELAY_PRECONSOLIDATION_HEAD[node + i] = std::min(p.SUB_DELAY_HEAD[node + i], buff[c]);
            node += nn;
        }
    }
    read_real({p.SUB_DELAY_COMPACTION.data() + p.at(k, 1), nrc}, "DELAY INITIAL COMPACTION");
    read_real({p.DZ.data() + p.at(k, 1), nrc}, "DELAY INTERBED THICKNESS");
    // Kept now because the zone array read next replaces the last array place, and a thickness
    // refusal comes only after both reads.
    const std::string thickness_place = last_array_place();
    list_system_heading(s, k, " OF DELAY BEDS:");
    UTIL_READ_INT_ARRAY_2D(s, {p.SUB_DELAY_ZONE.data() + p.at(k, 1), nrc}, "   MATERIAL ZONE INDICES", s.NROW, s.NCOL,
                           layer, p.unit, s.LIST_UNIT);
    const std::string zone_place = last_array_place();
    float* dz = p.DZ.data() + p.at(k, 1);
    const std::int32_t* zone = p.SUB_DELAY_ZONE.data() + p.at(k, 1);
    // Thickness and zone are checked only where beds exist, so cells without beds may carry zeros
    // in both arrays.
    for (std::size_t c = 0; c < nrc; ++c) {
        if (rnb[c] < 1.0f) continue;
        if (!in_domain(sub1_items::DELAY_THICKNESS.accepts, dz[c]))
            refuse_input(s, thickness_place,
                         "A VALUE OF ZERO WAS FOUND IN THE DZ ARRAY WHERE DELAY INTERBEDS OCCUR.\n"
                         " MAKE SURE THAT DZ IS GREATER THAN 0.0 AT ALL CELLS WHERE RNB \n"
                         " IS 1.0 OR MORE. SIMULATION ABORTING");
        if (zone[c] < 1 || zone[c] > p.SUB_ZONE_COUNT) {
            // The 0-based cell becomes a 1-based row and column: with 20 columns, c = 45 gives row
            // 3 and column 6.
            const int cell = static_cast<int>(c);
            refuse_layout(s, zone_place,
                          "(1X,'SUB1: DELAY SYSTEM',I4,' ROW',I5,' COLUMN',I5,' HAS MATERIAL ZONE',I6,"
                          "': IT MUST LIE IN 1 TO',I4)",
                          k, cell / s.NCOL + 1, cell % s.NCOL + 1, zone[c], p.SUB_ZONE_COUNT);
        }
    }
    // Turns the bed thickness into the node spacing: half the thickness is divided into NN - 0.5
    // intervals. With NN = 10 the factor is 0.5/9.5, so a bed 19 thick gets a spacing of 1. DZ
    // holds spacings from here on, which is why the thickness check stands above.
    const float factor = 0.5f / (static_cast<float>(p.NN) - 0.5f);
    for (std::size_t c = 0; c < nrc; ++c) dz[c] *= factor;
    p.SUB_DELAY_BUDGET[static_cast<std::size_t>(k - 1)] = {};
}

// Record 8 and the records of item 9; a save unit that names no open file
// stops here, before any step writes to it.
void read_output_control(SharedData& s, Sub1Package& p) {
    std::string line = read_text_record(p.unit);
    const std::string place = input_place(p.unit);
    LineWords w(line, p.unit, s.LIST_UNIT);
    // Six pairs of print format and save unit, in the order of SAVE_NAMES.
    for (int i = 0; i < 6; ++i) {
        p.SUB_PRINT_FORMAT[static_cast<std::size_t>(i)] = w.integer();
        p.SUB_SAVE_UNIT[static_cast<std::size_t>(i)] = w.integer();
    }
    const char* const labels[12] = {
        "             SUBSIDENCE PRINT FORMAT IS NUMBER", "                 UNIT FOR SAVING SUBSIDENCE IS",
        "    COMPACTION BY LAYER PRINT FORMAT IS NUMBER", "        UNIT FOR SAVING COMPACTION BY LAYER IS",
        "   COMPACTION BY SYSTEM PRINT FORMAT IS NUMBER", "       UNIT FOR SAVING COMPACTION BY SYSTEM IS",
        "  VERTICAL DISPLACEMENT PRINT FORMAT IS NUMBER", "      UNIT FOR SAVING VERTICAL DISPLACEMENT IS",
        " NO-DELAY CRITICAL HEAD PRINT FORMAT IS NUMBER", "     UNIT FOR SAVING NO-DELAY CRITICAL HEAD IS",
        "    DELAY CRITICAL HEAD PRINT FORMAT IS NUMBER", "        UNIT FOR SAVING DELAY CRITICAL HEAD IS"};
    write_listing(s, "(A)", std::string());
    // Labels alternate between format and unit, so i/2 picks the output and the parity picks the
    // array: i = 7 prints the save unit of output 3, the vertical displacement.
    for (int i = 0; i < 12; ++i) {
        const auto e = static_cast<std::size_t>(i / 2);
        write_listing(s, "(A,I4)", std::string(labels[i]), i % 2 == 0 ? p.SUB_PRINT_FORMAT[e] : p.SUB_SAVE_UNIT[e]);
    }
    // A unit of 0 or below means the output is not saved and passes; apply_record later refuses a
    // record that asks to save it.
    for (int e = 0; e < 6; ++e) {
        const int u = p.SUB_SAVE_UNIT[static_cast<std::size_t>(e)];
        if (u > 0 && !fio::is_connected(u))
            refuse_layout(s, place, "(1X,'SUB1: UNIT',I5,' FOR SAVING ',A,' IS NOT OPEN: NAME IT IN THE NAME FILE')", u,
                          std::string(SAVE_NAMES[e]));
    }
    // The places run parallel to the records, so a record applied in a later period can still be
    // named by the file and line it came from.
    p.oc_record_places.clear();
    for (int i = 0; i < p.SUB_OC_RECORD_COUNT; ++i) {
        std::string record;
        // A short file is no error: the records found are used and the shortfall is noted in the
        // listing below.
        if (fio::read_line(p.unit, record) != fio::Io::Ok) break;
        p.SUB_OC_RECORDS.push_back(blank_padded(record, RECORD_LENGTH));
        p.oc_record_places.push_back(input_place(p.unit));
    }
    const int read = static_cast<int>(p.SUB_OC_RECORDS.size());
    if (read < p.SUB_OC_RECORD_COUNT)
        write_listing(s, "(1X,'SUB1: THE FILE ENDS AFTER',I6,' OF',I6,' OUTPUT-CONTROL RECORDS; THE OTHERS ARE ABSENT')",
                      read, p.SUB_OC_RECORD_COUNT);
}

// One output-control record applied to the slots of the current period; a
// refusal names the record's place.
void apply_record(SharedData& s, Sub1Package& p, const std::string& text, std::string_view place, int nstp) {
    std::string record = blank_padded(text, RECORD_LENGTH);
    LineWords w(record, p.unit, s.LIST_UNIT);
    // v[0] to v[3] hold the first and last period and the first and last step; v[4] to v[16] are
    // the 13 flags. The first twelve flags are print and save pairs, so the save flag of output e
    // is v[5 + 2e], for example v[9] for output 2. The last flag belongs to no pair.
    int v[17];
    for (int& x : v) x = w.integer();
    for (int e = 0; e < 6; ++e)
        if (v[4 + 2 * e + 1] > 0 && p.SUB_SAVE_UNIT[static_cast<std::size_t>(e)] <= 0)
            refuse_layout(s, place, "(1X,'SUB1: AN OUTPUT-CONTROL RECORD SAVES ',A,' BUT ITS UNIT IS',I5)",
                          std::string(SAVE_NAMES[e]), p.SUB_SAVE_UNIT[static_cast<std::size_t>(e)]);
    // Limits outside the run are drawn in: with 12 periods, 0 to 99 becomes 1 to 12. In a reversed
    // range the first value drops to the last, so 8 to 5 means period 5 alone. The steps below
    // follow the same rule.
    int first_period = std::clamp(v[0], 1, std::max(s.NPER, 1));
    const int last_period = std::clamp(v[1], 1, std::max(s.NPER, 1));
    first_period = std::min(first_period, last_period);
    int first_step = std::clamp(v[2], 1, std::max(nstp, 1));
    int last_step = std::clamp(v[3], 1, std::max(nstp, 1));
    first_step = std::min(first_step, last_step);
    // Adaptive periods have a single slot, so the step range shrinks to 1 and the period range of
    // the record is set aside.
    if (p.adaptive) {
        first_period = 1;
        first_step = last_step = 1;
    }
    const int last = p.adaptive ? s.NPER : last_period;
    if (s.KPER < first_period || s.KPER > last) return;
    const int offset = p.SUB_STEP_OFFSET[static_cast<std::size_t>(s.KPER - 1)];
    // Steps count from 1 and slots from 0: with an offset of 10, step 3 is slot 12. All 13 flags
    // are replaced, not merged, so where two records cover the same step the later one decides.
    for (int step = first_step; step <= last_step; ++step) {
        std::array<bool, 13>& f = p.SUB_OC_FLAGS[static_cast<std::size_t>(offset + step - 1)];
        for (int i = 0; i < 13; ++i) f[static_cast<std::size_t>(i)] = v[4 + i] > 0;
    }
}

// After a steady first period the interbeds start the second at the steady
// heads.
void take_steady_heads(SharedData& s, Sub1Package& p) {
    DoubleView hnew = s.HNEW();
    for (int k = 1; k <= p.SUB_ND_SYSTEM_COUNT; ++k) {
        const int layer = p.SUB_ND_LAYER[static_cast<std::size_t>(k - 1)];
        for (int c = 1; c <= p.nrc; ++c) {
            // The steady head can only lower the preconsolidation head. The value read in
            // SUB1_READ_STATIC stays where it is already lower.
            float& hc = p.SUB_ND_PRECONSOLIDATION_HEAD[p.at(k, c)];
            hc = std::min(hc, static_cast<float>(hnew(static_cast<std::size_t>((layer - 1) * p.nrc + c))));
        }
    }
    const auto nn = static_cast<std::size_t>(p.NN);
    // `n` is the 1-based head index of the cell and `first` the string's first node. Every node
    // gets the cell's head, so the string starts in balance with its surroundings, and the old
    // head is set alike so that no change is left over from the earlier start.
    sub1_cells::for_each_string(p, [&](int, int, std::size_t n, std::size_t first) {
        const float h = static_cast<float>(hnew(n));
        for (std::size_t i = first; i < first + nn; ++i) {
            p.SUB_DELAY_HEAD[i] = p.SUB_DELAY_HEAD_OLD[i] = h;
            p.SUB_DELAY_PRECONSOLIDATION_HEAD[i] = std::min(p.SUB_DELAY_PRECONSOLIDATION_HEAD[i], h);
        }
    });
}

}  // namespace sub1_input_detail

using namespace sub1_input_detail;

// Reads the records that fix the problem size, in file order, and allocates the arrays at the end.
// SUB1_READ_STATIC continues on the same unit from where this stops, so no read may be added or
// dropped here without changing the file layout.
void SUB1_DEFINE(SharedData& s, Sub1Package& p) {
    p.unit = s.iunit(slots::SUB);
    p.adaptive = s.iunit(slots::ATO) >= 1;
    p.nrc = s.cells_per_layer();
    write_listing(s, "(/1X,'SUB1 -- SUBSIDENCE PACKAGE, VERSION 1, 06/21/88 INPUT READ FROM UNIT',I3)", p.unit);
    open_package_unit(s, p.unit, "INPUT FOR SUBSIDENCE (SUB) PACKAGE  ", 36, "SUB", 1, 1);
    p.SUB_STEP_OFFSET.assign(static_cast<std::size_t>(std::max(s.NPER, 1)), 0);
    read_first_record(s, p);
    // Taken before any further read, so the checks of the counts and restart units, which come
    // after the listing lines, still name record 1.
    const std::string first_record = input_place(p.unit);
    write_listing(s, "(/A,I3)", std::string("         NUMBER OF SYSTEMS OF NO-DELAYED INTERBEDS:"), p.SUB_ND_SYSTEM_COUNT);
    write_listing(s, "(A,I3)", std::string("              NUMBER OF SYSTEMS OF DELAY INTERBEDS:"),
                  p.SUB_DELAY_SYSTEM_COUNT);
    write_listing(s, "(A,I3)", std::string("                          NUMBER OF MATERIAL ZONES:"), p.SUB_ZONE_COUNT);
    write_listing(s, "(A,I3)", std::string("                    NUMBER OF NODES IN EACH STRING:"), p.NN);
    list_restart_units(s, p);
    check_counts(s, p, first_record);
    check_restart_units(s, p, first_record);
    if (p.SUB_CBC_UNIT > 0) write_listing(s, "(1X,'CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT',I3)", p.SUB_CBC_UNIT);
    // In an adaptive run the count entered in record 1 is overridden by one record per stress
    // period; read_output_control then tries to read that many.
    if (p.adaptive) p.SUB_OC_RECORD_COUNT = s.NPER;
    if (p.SUB_OC_RECORD_COUNT > 0)
        write_listing(s, "(1X,'OUTPUT CONTROL RECORDS FOR SUB1 PACKAGE WILL BE READ EACH TIME STEP.')");
    if (p.SUB_ND_SYSTEM_COUNT > 0)
        read_system_layers(s, p, p.SUB_ND_LAYER, p.SUB_ND_SYSTEM_COUNT, " NO-DELAY SYSTEMS OF INTERBEDS:",
                           " IMPROPER LAYER ASSIGNMENT FOR NO-DELAY SYSTEM OF INTERBEDS.");
    if (p.SUB_DELAY_SYSTEM_COUNT > 0) {
        read_system_layers(s, p, p.SUB_DELAY_LAYER, p.SUB_DELAY_SYSTEM_COUNT, " DELAY SYSTEMS OF INTERBEDS:",
                           " IMPROPER LAYER ASSIGNMENT FOR DELAY SYSTEM OF INTERBEDS.");
        p.RNB.assign(static_cast<std::size_t>(p.SUB_DELAY_SYSTEM_COUNT) * static_cast<std::size_t>(p.nrc), 0.0f);
        int cells = 0;
        for (int k = 1; k <= p.SUB_DELAY_SYSTEM_COUNT; ++k) {
            list_system_heading(s, k, " OF DELAY BEDS:");
            std::span<float> v(p.RNB.data() + p.at(k, 1), static_cast<std::size_t>(p.nrc));
            UTIL_READ_REAL_ARRAY_2D(s, v, "NUMBER OF BEDS IN SYSTEM", s.NROW, s.NCOL,
                                    p.SUB_DELAY_LAYER[static_cast<std::size_t>(k - 1)], p.unit, s.LIST_UNIT);
            // Only cells with RNB of 1 or more get a string; a value of 0.5 gives none. The same
            // threshold is used wherever strings are numbered.
            cells += static_cast<int>(std::count_if(v.begin(), v.end(), [](float r) { return r >= 1.0f; }));
        }
        // The arrays hold no bed: the refusal names the last of them.
        if (cells == 0)
            refuse_lines(s, last_array_place(),
                         {" STOPPING-- Delay beds were not found in  array specifying numbers of delay beds (RNB)."});
        // Each counted cell owns NN nodes: 120 bed cells with NN = 10 give 1200 nodes. The restart
        // records are matched against this total.
        p.SUB_DELAY_NODE_COUNT = cells * p.NN;
    }
    allocate_arrays(s, p);
}

// Reads the property arrays and then the output control, after SUB1_DEFINE has allocated the
// arrays and HNEW holds the starting heads, which limit the no-delay preconsolidation heads.
void SUB1_READ_STATIC(SharedData& s, Sub1Package& p) {
    if (p.SUB_DELAY_SYSTEM_COUNT > 0 && p.SUB_RESTART_READ_UNIT > 0) read_restart(s, p);
    read_no_delay_systems(s, p);
    if (p.SUB_DELAY_SYSTEM_COUNT > 0) {
        read_zone_table(s, p);
        // Running start of each system's strings in the packed node arrays. With NN = 10 and 30
        // bed cells in system 1, system 2 starts at node 300.
        int first = 0;
        for (int k = 1; k <= p.SUB_DELAY_SYSTEM_COUNT; ++k) {
            read_delay_system(s, p, k, first);
            for (int c = 1; c <= p.nrc; ++c)
                if (p.RNB[p.at(k, c)] >= 1.0f) first += p.NN;
        }
    }
    for (auto& f : p.SUB_OC_FLAGS) f = {};
    if (p.SUB_OC_RECORD_COUNT > 0) read_output_control(s, p);
}

// Sets up one stress period. Calls must come in period order, starting with 1, since each call
// derives the slot offset of the next period from its own and period 1 records whether the run
// began steady.
void SUB1_READ_PERIOD(SharedData& s, Sub1Package& p, int iss_copy, int nstp_copy) {
    if (iss_copy != 0 && s.KPER > 1)
        stop_lines(s, "steady period after the first",
                   {" SUBSIDENCE CANNOT BE USED IN SIMULATIONS IN WHICH STRESS PERIODS OTHER THAN THE ",
                    " FIRST ARE STEADY-STATE. SIMULATION ABORTED."});
    if (s.KPER == 1) p.first_period_steady = iss_copy != 0;
    if (p.SUB_OC_RECORD_COUNT >= 1) {
        const int slots = p.adaptive ? 1 : nstp_copy;
        p.SUB_STEP_OFFSET[0] = 0;
        const int offset = p.SUB_STEP_OFFSET[static_cast<std::size_t>(s.KPER - 1)];
        // The offset of the next period is this one plus its slots: periods of 10 and 5 steps give
        // offsets 0, 10 and 15. The last period has no successor, and writing one would run past
        // the NPER elements.
        if (s.KPER < s.NPER) p.SUB_STEP_OFFSET[static_cast<std::size_t>(s.KPER)] = offset + slots;
        const auto needed = static_cast<std::size_t>(offset + std::max(slots, 1));
        // The slots must exist before apply_record writes to them without a bounds check. Growing
        // keeps the flags of earlier periods.
        if (p.SUB_OC_FLAGS.size() < needed) p.SUB_OC_FLAGS.resize(needed, std::array<bool, 13>{});
        for (std::size_t r = 0; r < p.SUB_OC_RECORDS.size(); ++r)
            apply_record(s, p, p.SUB_OC_RECORDS[r], r < p.oc_record_places.size() ? p.oc_record_places[r] : "",
                         nstp_copy);
    }
    // Waits for period 2 because only then does HNEW hold the result of the steady first period;
    // in period 1 it would still be the starting heads.
    if (p.first_period_steady && s.KPER == 2) take_steady_heads(s, p);
}

// Writes the node count and then both node arrays as separate records, the layout read_restart
// expects; a change here needs the same change there. The old heads are left out because the
// reader rebuilds them. Without delay systems there are no nodes to save.
void SUB1_SAVE_RESTART(SharedData&, Sub1Package& p) {
    if (p.SUB_RESTART_SAVE_UNIT <= 0 || p.SUB_DELAY_SYSTEM_COUNT <= 0) return;
    fio::Record r;
    r.i4(p.SUB_DELAY_NODE_COUNT);
    fio::check_write(fio::write_record(p.SUB_RESTART_SAVE_UNIT, r));
    for (const std::vector<float>* a : {&p.SUB_DELAY_HEAD, &p.SUB_DELAY_PRECONSOLIDATION_HEAD}) {
        r.clear();
        r.r4(std::span<const float>(*a));
        fio::check_write(fio::write_record(p.SUB_RESTART_SAVE_UNIT, r));
    }
}

// Assigning an empty package releases every array and resets all settings at once, so new members
// need no line here. The unit number is put back afterwards and so outlives the release.
void SUB1_DEALLOCATE(SharedData&, Sub1Package& p) {
    const int unit = p.unit;
    p = Sub1Package{};
    p.unit = unit;
}

}  // namespace pelorin
