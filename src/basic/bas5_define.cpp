// BAS5_DEFINE: the name file, the listing header, the first four records of
// the basic-package file, the run options and slot rules, the unit echo and
// the node counts of the global system.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "basic/bas5.hpp"
#include "basic/bas5_io.hpp"
#include "basic/slots.hpp"
#include "utilities/opener.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

using bas5_io::check_read_waiting;
using bas5_io::check_write_waiting;
using bas5_io::fixed_length;
using bas5_io::put;
using bas5_io::put_waiting;
using bas5_io::read_record_text;

namespace {

constexpr int NAME_LINE = 132;
constexpr int TITLE_LINE = 132;
constexpr int GRID_LINE = 132;
constexpr int OPTION_LINE = 250;

// The next word of a fixed-length line, with the parser's cursor.
struct LineWords {
    std::string line;
    int cursor = 1;
    int list_unit;
    int input_unit;

    // The word as written (code 0) or upper-cased in the line (code 1).
    std::string word(int code) {
        int first = 0, last = 0, n = 0;
        float r = 0.0f;
        UTIL_PARSE_WORD(line, cursor, first, last, code, n, r, list_unit, input_unit);
        return line.substr(first - 1, last - first + 1);
    }
    int integer() {
        int first = 0, last = 0, n = 0;
        float r = 0.0f;
        UTIL_PARSE_WORD(line, cursor, first, last, 2, n, r, list_unit, input_unit);
        return n;
    }
};

// A word blank-padded to the 4 characters of the package keywords.
std::string keyword_width(std::string word) {
    if (word.size() < 4) word.resize(4, ' ');
    return word;
}

// Slot (1 to 46) of a package keyword, 0 when the type is none.
int slot_of_type(const std::string& type) {
    const std::string padded = keyword_width(type);
    for (int k = 1; k <= IUNIT_USED_SLOTS; ++k)
        if (padded == PACKAGE_NAME_TABLE[k - 1]) return k;
    return 0;
}

// A name-file line that cannot be taken: the reason, the file and line of
// the name file and the line as read, on the name file's listing unit (the
// console before the "LIST" entry), then the stop.
[[noreturn]] void refuse_entry(const SharedData& s, const std::string& line, const std::string& reason) {
    const int out = s.NAME_FILE_LIST_UNIT;
    put(out, "(1X,A)", reason);
    put(out, "(1X,A,':')", fio::record_place(NAME_FILE_UNIT));
    put(out, "(1X,A)", without_trailing_blanks(line));
    stop_run(EXIT_INPUT_ERROR, reason);
}

// The unit of a name-file line is 1 or more, or negative for the three
// package types whose negative unit selects their newer routine set. Unit
// 0 is the console: a file connected to it would take every console line.
void check_entry_unit(const SharedData& s, const std::string& line, const std::string& type, int unit) {
    if (unit >= 1) return;
    const std::string u = std::to_string(unit);
    if (unit == 0) {
        refuse_entry(s, line, "UNIT 0 OF THE " + type + " FILE IS THE CONSOLE: GIVE IT A UNIT OF 1 OR MORE, OR PUT # "
                              "BEFORE THE LINE TO LEAVE THE FILE OUT.  STOPPING!");
    }
    if (type == "SFR" || type == "LK3" || type == "GAG") return;
    refuse_entry(s, line, "UNIT " + u + " OF THE " + type + " FILE IS NEGATIVE: ONLY SFR, LK3 AND GAG TAKE A "
                          "NEGATIVE UNIT, WHICH SELECTS THEIR NEWER FORM.  STOPPING!");
}

// Opens the file of one name-file entry on the unit it names. The entry
// passes the opener's unit guard first (unit 99, the listing and basic
// units, units handed out before). The files of the basic model and of the
// packages are only read: they are opened as existing files, and a missing
// one is refused, never created empty. The listing file and the data files
// are opened whether or not they exist: the listing is written, and a data
// file is written by the packages that save to it (heads, budgets, gage
// tables) or read by those that take arrays, restart heads or saved flows
// from it, which the name file cannot tell apart.
void open_entry(SharedData& s, const std::string& line, const std::string& type, const std::string& name,
                int unit, fio::Form form, int record_length, bool input) {
    UTIL_GUARD_UNIT(s, name, unit);
    const fio::Status status = input ? fio::Status::Old : fio::Status::Unknown;
    if (fio::open(std::abs(unit), native_file_name(name), form, status, record_length)) return;
    const std::string file = without_trailing_blanks(name);
    const std::string failed = "ERROR OPENING FILE " + file + " ON UNIT" + fio::format("(I4)", unit);
    std::error_code ignored;
    if (input && !std::filesystem::exists(native_file_name(name), ignored))
        refuse_entry(s, line, failed + ": THE " + type + " FILE IS ONLY READ, AND " + file + " DOES NOT EXIST");
    refuse_entry(s, line, failed);
}

// The package types whose files a flow-only run (RUN_MODE 0) leaves unread:
// the basic transport, prescribed-concentration and head-concentration
// files of slots BTN, PCN and HCN.
constexpr int TRANSPORT_SLOTS[] = {17, 23, 24};

// Reads the name file on NAME_FILE_UNIT: opens every file it lists, fills
// IUNIT, and takes the listing unit and the base name from its "LIST" and
// "BAS" entries.
void read_name_file(SharedData& s) {
    s.BAS_UNIT = 0;
    s.NAME_FILE_LIST_UNIT = 0;
    s.IUNIT.fill(0);
    bool list_read = false;
    std::string line;
    while (read_record_text(NAME_FILE_UNIT, line, NAME_LINE) == fio::Io::Ok) {
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (line[0] == '#') {
            if (list_read) put(s.NAME_FILE_LIST_UNIT, "(A)", line);
            continue;
        }
        const std::string as_read = line;
        LineWords words{line, 1, s.NAME_FILE_LIST_UNIT, NAME_FILE_UNIT};
        const std::string type = words.word(1);
        const int unit = words.integer();
        fio::Form form = fio::Form::Formatted;
        int slot = 0;
        if (!list_read) {
            // The text begins with a blank of its own, written in list form (one more blank).
            if (type != "LIST") refuse_entry(s, as_read, " FIRST ENTRY IN NAME FILE MUST BE \"LIST\".");
        } else if (type == "DATA(BINARY)") {
            const int mode = std::abs(s.START_MODE);
            form = (mode == 1 || mode == 3) ? fio::Form::Stream : fio::Form::Framed;
        } else if (type != "BAS" && type != "DATA") {
            slot = slot_of_type(type);
            if (slot == 0)
                refuse_entry(s, as_read, "ILLEGAL FILE TYPE IN NAME FILE: " + without_trailing_blanks(type));
        }
        check_entry_unit(s, as_read, without_trailing_blanks(type), unit);
        const std::string name = words.word(0);
        if (type == "BAS" && list_read) {
            s.BASE_NAME = fixed_length(name, 128);
            s.BASE_NAME_LENGTH = base_name_length(s.BASE_NAME);
            if (s.BASE_NAME_LENGTH < 1) refuse_entry(s, as_read, "INVALID FILENAME!!");
        }
        const bool direct = words.word(1) == "DIRECT";
        const int record_length = direct ? words.integer() : 0;
        if (direct) form = fio::Form::Direct;
        if (direct && record_length < 1) {
            refuse_entry(s, as_read, "DIRECT ACCESS NEEDS A RECORD LENGTH OF 1 OR MORE BYTES AFTER \"DIRECT\", "
                                     "FOUND " + std::to_string(record_length) + ".  STOPPING!");
        }
        if (!list_read) {
            open_entry(s, as_read, type, name, unit, form, record_length, false);
            s.NAME_FILE_LIST_UNIT = unit;
            fio::add_listing_unit(std::abs(unit));
            list_read = true;
            put(unit, "(/1X,'LISTING FILE: ',A,/25X,'UNIT',I4)", name, unit);
            continue;
        }
        const int echo = s.NAME_FILE_LIST_UNIT;
        put(echo, "(/1X,'OPENING ',A)", name);
        if (direct) {
            put(echo, "(1X,'FILE TYPE:',A,'   UNIT',I4,'   DIRECT ACCESS',I10)", type, unit,
                record_length);
        } else {
            put(echo, "(1X,'FILE TYPE:',A,'   UNIT',I4)", type, unit);
        }
        const bool input = type == "BAS" || slot != 0;
        open_entry(s, as_read, without_trailing_blanks(type), name, unit, form, record_length, input);
        if (type == "BAS") s.BAS_UNIT = unit;
        if (slot != 0) s.iunit(slot) = unit;
    }
    if (!list_read) {
        fio::write_list(0, std::string(" NAME FILE IS EMPTY."));
        stop_run(EXIT_INPUT_ERROR, "name file empty");
    }
    if (s.BAS_UNIT == 0) {
        fio::write_list(s.NAME_FILE_LIST_UNIT, std::string(" BAS PACKAGE FILE HAS NOT BEEN OPENED."));
        stop_run(EXIT_INPUT_ERROR, "no BAS entry");
    }
    s.NAME_FILE_PATH = without_trailing_blanks(fio::connected_path(NAME_FILE_UNIT));
    fio::close(NAME_FILE_UNIT);
}

// Option words of the option line: XSECTION, CHTOCH, FREE.
void read_option_words(SharedData& s, const std::string& option_line) {
    s.IXSEC_FLAG = 0;
    s.ICHFLG = 0;
    s.FREE_FORMAT_FLAG = 0;
    LineWords words{option_line, 1, s.LIST_UNIT, s.BAS_UNIT};
    do {
        const std::string w = words.word(1);
        if (w == "XSECTION") {
            s.IXSEC_FLAG = 1;
        } else if (w == "CHTOCH") {
            s.ICHFLG = 1;
        } else if (w == "FREE") {
            s.FREE_FORMAT_FLAG = 1;
            put_waiting(s.LIST_UNIT, "(1X,'THE FREE FORMAT OPTION HAS BEEN SELECTED')");
        }
    } while (words.cursor < 80);
}

// The ten integers of the grid and run record, read from the line at
// `place`; a dual-domain index outside its list is refused there.
void read_grid_record(SharedData& s, const std::string& grid_line, const std::string& place) {
    s.INOGWS = 0;
    int v[10] = {};
    if (s.FREE_FORMAT_FLAG == 0) {
        check_read_waiting(fio::read_from(grid_line, "(10I10)", v[0], v[1], v[2], v[3], v[4],
                                          v[5], v[6], v[7], v[8], v[9]));
    } else {
        LineWords words{grid_line, 1, s.LIST_UNIT, s.BAS_UNIT};
        for (int& x : v) x = words.integer();
    }
    s.NLAY = v[0];
    s.NROW = v[1];
    s.NCOL = v[2];
    s.NPER = v[3];
    s.ITMUNI = v[4];
    s.RUN_MODE = v[5];
    s.IDUAL = v[6];
    s.MPH_FILE_FLAG = v[7];
    s.ICHFLG = v[8];
    s.INOGWS = v[9];
    check_input_value_at(s, place, bas5_items::IDUAL, std::int32_t{s.IDUAL});
}

// Every grid dimension is 1 or more, and the cells fit the node counters;
// else the run stops on the grid record (at `place`) before anything is
// laid out.
void check_grid_dimensions(const SharedData& s, const std::string& place) {
    // Multiplied one factor at a time so that the product itself cannot overflow.
    const bool positive = in_domain(bas5_items::NLAY.accepts, s.NLAY) && in_domain(bas5_items::NROW.accepts, s.NROW) &&
                          in_domain(bas5_items::NCOL.accepts, s.NCOL);
    const std::int64_t layer_cells = positive ? std::int64_t{s.NROW} * s.NCOL : 0;
    if (positive && layer_cells <= INT32_MAX && layer_cells * s.NLAY <= INT32_MAX) return;
    refuse_input(s, place,
                 fio::format("('BAS5 -- GRID RECORD: ',I10,' LAYERS,',I10,' ROWS AND',I10,' COLUMNS',"
                             "' DO NOT MAKE A GRID: EACH MUST BE 1 OR MORE AND THE CELLS AT MOST',"
                             "' 2147483647.  STOPPING!')",
                             s.NLAY, s.NROW, s.NCOL));
}

// A run of no stress period ends after its input is read: the console says
// so, as the grid record may have been meant to name one.
void note_no_period(const SharedData& s, const std::string& grid_place) {
    if (s.NPER >= 1) return;
    check_write_waiting(fio::write_line(0, " " + grid_place + ": NPER IS " + std::to_string(s.NPER) +
                                               ": NO STRESS PERIOD IS SIMULATED; THE RUN ENDS AFTER ITS INPUT IS READ"));
}

void write_grid_and_options(SharedData& s) {
    const int lst = s.LIST_UNIT;
    put_waiting(lst, "(1X,I5,' LAYERS',I10,' ROWS',I10,' COLUMNS')", s.NLAY, s.NROW, s.NCOL);
    put_waiting(lst, "(1X,I8,' STRESS PERIOD(S) IN SIMULATION')", s.NPER);
    static const char* const units[] = {
        "MODEL TIME UNITS ARE UNDEFINED", "MODEL TIME UNIT IS SECONDS",
        "MODEL TIME UNIT IS MINUTES",     "MODEL TIME UNIT IS HOURS",
        "MODEL TIME UNIT IS DAYS",        "MODEL TIME UNIT IS YEARS"};
    // A time unit code outside 0 to 5 (a negative one included) is the
    // undefined unit: the time summary then prints the unit-less lines.
    if (s.ITMUNI < 0 || s.ITMUNI > 5) s.ITMUNI = 0;
    put_waiting(lst, "(1X,A)", std::string(units[s.ITMUNI]));
    if (s.NAME_FILE_MODE == -1) {
        if (s.IXSEC_FLAG != 0) put_waiting(lst, "(1X,'CROSS SECTION OPTION IS SPECIFIED')");
        if (s.ICHFLG != 0)
            put_waiting(lst, "(1X,'CALCULATE FLOW BETWEEN ADJACENT CONSTANT-HEAD CELLS')");
    }
    if (s.RUN_MODE != 0 && s.ICHFLG == 0) {
        s.ICHFLG = 1;
        put_waiting(lst, "(1X,'*** ICHFLG CHANGED TO 1 TO CALCULATE FLOW BETWEEN',1X,"
                         "'CONSTANT HEAD NODES AS NEEDED FOR TRANSPORT ***')");
    }
    if (s.INOGWS != 0) put_waiting(lst, "(1X,'SUBSURFACE NOT INCLUDED IN SIMULATION')");
    if (s.IDUAL != 0) {
        put_waiting(lst,
                    "(28X,'INDEX OF DUAL DOMAIN SIMULATION...........(IDUAL) = ',I10/"
                    "28X,'              = 0 FOR SINGLE DOMAIN'/"
                    "28X,'              = 1 FOR DUAL DOMAIN'/"
                    "28X,'              = 2 FOR DUAL DOMAIN, MATRIX SORPTION'/"
                    "28X,'              = 3 FOR DUAL DOMAIN, MATRIX SORPTION'/"
                    "28X,'                  DIFFERENT FROM FRACTURE SORPTION')",
                    s.IDUAL);
    }
    if (s.RUN_MODE == 1) {
        put_waiting(lst, "(1X,'BOTH FLOW AND TRANSPORT WILL BE SIMULATED')");
    } else if (s.RUN_MODE == 2) {
        put_waiting(lst, "(1X,'TRANSPORT SIMULATION WILL BE PERFORMED ','USING SAVED HEAD AND FLUX DATA')");
    } else {
        // Any other run mode is a flow-only run, after ICHFLG has been set
        // for it above.
        s.RUN_MODE = 0;
    }
}

// A flow-only run leaves the transport files of the unit table unread: one
// line on the listing and the console names them and the item that would
// read them, so that a name file kept from a transport run says what it
// does.
void note_unread_transport_files(const SharedData& s) {
    std::vector<std::string> types;
    for (int slot : TRANSPORT_SLOTS)
        if (s.iunit(slot) >= 1) types.push_back(without_trailing_blanks(PACKAGE_NAME_TABLE[slot - 1]));
    if (types.empty()) return;
    std::string listed = types[0];
    for (std::size_t k = 1; k < types.size(); ++k) listed += (k + 1 == types.size() ? " AND " : ", ") + types[k];
    const std::string text = listed + (types.size() == 1 ? " FILE IS" : " FILES ARE") +
                             " NOT READ: RUN_MODE IS 0 (FLOW ONLY); RUN_MODE 1 (FLOW AND TRANSPORT) OR 2 (TRANSPORT "
                             "FROM SAVED FLOWS), THE SIXTH FIELD OF THE GRID RECORD OF THE BASIC FILE, READS "
                             + (types.size() == 1 ? "IT" : "THEM");
    put_waiting(s.LIST_UNIT, "(1X,A)", text);
    if (fio::is_connected(s.LIST_UNIT)) check_write_waiting(fio::write_line(0, " " + text));
}

}  // namespace

std::string missing_package_line(const SharedData& s, std::string_view kind, std::span<const int> slots) {
    auto keyword = [](int slot) { return without_trailing_blanks(PACKAGE_NAME_TABLE[static_cast<std::size_t>(slot - 1)]); };
    // "A", "A OR B", "A, B OR C".
    auto choices = [&](auto item) {
        std::string text;
        for (std::size_t k = 0; k < slots.size(); ++k) {
            if (k > 0) text += k + 1 == slots.size() ? " OR " : ", ";
            text += item(slots[k]);
        }
        return text;
    };
    const bool several = slots.size() > 1;
    if (s.NAME_FILE_MODE == -1)
        return "NAME FILE " + s.NAME_FILE_PATH + " NAMES NO " + std::string(kind) + ": ADD A LINE FOR " +
               (several ? "ONE OF " : "") + choices(keyword) + " (ITS TYPE, A UNIT AND ITS FILE)";
    return "THE OPTION LINE OF THE BASIC FILE " + without_trailing_blanks(fio::connected_path(s.BAS_UNIT)) +
           " GIVES NO " + std::string(kind) + " A UNIT: GIVE " + (several ? "ONE OF SLOTS " : "SLOT ") +
           choices([&](int slot) { return std::to_string(slot) + " (" + keyword(slot) + ")"; }) +
           " A UNIT OF 1 OR MORE";
}

namespace {

// Version switches and the rules that tie package slots together.
void apply_slot_rules(SharedData& s) {
    int* const switches[] = {&s.SFR_VERSION_SWITCH, &s.LAK_VERSION_SWITCH, &s.GAGE_VERSION_SWITCH};
    for (int k = 38; k <= 40; ++k) {
        int& sw = *switches[k - 38];
        sw = s.iunit(k) < 0 ? 1 : 0;
        if (sw == 1) s.iunit(k) = -s.iunit(k);
    }
    const int lst = s.LIST_UNIT;
    if (s.iunit(slots::ATO) >= 1 && s.iunit(slots::OC) != 0) {
        s.iunit(slots::OC) = 0;
        put_waiting(lst, "('***WARNING - IUNIT(12) IS SET TO 0 WHEN NEW ATO4',"
                         "' PACKAGE IS USED; IUNIT(12) DATA NOT REQUIRED')");
    }
    if (s.RUN_MODE > 0 && s.iunit(slots::PG4) < 1 && s.iunit(slots::LMG) < 1 && s.iunit(slots::PG5) < 1) {
        put_waiting(lst, "(' *** TRANSPORT NEEDS SOLVER, SO SET IUNIT 13, 34 OR 35',1X,'> 0',1X,"
                         "' AND GIVE INPUT FILE FOR PCG, LMG OR PCG5 SOLVER.',1X,'**********')");
        static constexpr int GLOBAL_SOLVER_SLOTS[] = {13, 34, 35};
        put_waiting(lst, "(1X,A)", missing_package_line(s, "SOLVER OF THE GLOBAL SYSTEM", GLOBAL_SOLVER_SLOTS));
        stop_run(EXIT_INPUT_ERROR, "transport needs a sparse solver");
    }
    if (s.RUN_MODE > 0 && s.iunit(slots::BTN) < 1) {
        put_waiting(lst, "(' ***  NEED BASIC TRANSPORT DATA, SO SET IUNIT 17 > 0',1X,"
                         "' AND GIVE FILE FOR BTN INPUT.**********')");
        stop_run(EXIT_INPUT_ERROR, "transport needs BTN");
    }
    if (s.RUN_MODE == 2) s.iunit(slots::SIP) = s.iunit(slots::DE4) = s.iunit(slots::SOR) = 0;
    if (s.RUN_MODE == 0) note_unread_transport_files(s);
}

void write_unit_echo(SharedData& s) {
    const int lst = s.LIST_UNIT;
    put_waiting(lst, "(/1X,'I/O UNITS:')");
    // Rows of 20 slots, the last one shorter.
    constexpr int ROW = 20;
    for (int first = 1; first <= IUNIT_USED_SLOTS; first += ROW) {
        if (first > 1) bas5_io::blank_line_waiting(lst);
        std::string numbers = " ELEMENT OF IUNIT:", names = " PACKAGE NAME    :",
                    units = "         I/O UNIT:";
        for (int k = first; k <= std::min(first + ROW - 1, IUNIT_USED_SLOTS); ++k) {
            numbers += fio::format("(I4)", k);
            names += " " + std::string(PACKAGE_NAME_TABLE[k - 1], 3);
            units += fio::format("(I4)", s.iunit(k));
        }
        put_waiting(lst, "(A)", numbers);
        put_waiting(lst, "(A)", names);
        put_waiting(lst, "(A)", units);
    }
}

// Opens a package file for a pre-read unless it is already connected.
void open_for_preread(SharedData& s, const char* prompt, const char* type, int unit) {
    if (!fio::is_connected(unit)) UTIL_OPEN_FILE(s, prompt, type, 1, 1, unit);
}

// The channel maxima from record 1 of the channel file: segments (the
// channel nodes), reaches, junctions, branches at a junction, point sources,
// special boundaries; the file is rewound for the channel package. A file
// whose network the channel package refuses (no reach, or fewer segments
// than reaches: the package switches itself off and the run goes on) gives
// no channel nodes and no maxima.
void preread_channel_maxima(SharedData& s) {
    const int unit = s.iunit(slots::CHF);
    open_for_preread(s, "CHANNEL FLOW ROUTING (CHF) PACKAGE INPUT     ", "CHF", unit);
    std::string skipped;
    fio::check_read(fio::read_line(unit, skipped));
    int m[6] = {};
    fio::check_read(fio::read(unit, s.FREE_FORMAT_FLAG == 0 ? "(6I10)" : "*", m[0], m[1], m[2],
                              m[3], m[4], m[5]));
    fio::rewind(unit);
    const int segments = m[0], reaches = m[1];
    if (reaches < 1 || segments < reaches) return;
    s.MXCHN = segments;
    s.MXJUN = m[2];
    s.MXBRN = m[3];
    s.MXPNTLD = m[4];
    s.MXZDGC = m[5];
}

// Number of multi-node wells and their total number of nodes, read as the
// well package reads its option record and well table (the table in free
// words when FREE_FORMAT_FLAG or the option IFREWL5, item 8, is set); the
// file is rewound for the well package, which checks that its count agrees.
void preread_multinode_wells(SharedData& s) {
    const int unit = s.iunit(slots::WL5);
    open_for_preread(s, "INPUT FILE FOR MULTINODE WELL (WL5) PACKAGE  ", "WL5", unit);
    std::string options;
    fio::check_read(read_record_text(unit, options, 200));
    int free_table = s.FREE_FORMAT_FLAG;
    if (s.FREE_FORMAT_FLAG == 0) {
        std::array<std::int32_t, 7> units{};
        float fconst = 0.0f;
        check_read_waiting(fio::read_from(options, "(2I10,F10.0,7I10)", s.WL5_WELL_COUNT, units[0], fconst,
                                          std::span<std::int32_t>(units.data() + 1, 6)));
        free_table = units[5];
    } else {
        LineWords words{options, 1, s.LIST_UNIT, unit};
        s.WL5_WELL_COUNT = words.integer();
    }
    s.WL5_NODE_COUNT = 0;
    for (int w = 1; w <= s.WL5_WELL_COUNT; ++w) {
        std::string line;
        fio::check_read(read_record_text(unit, line, 200));
        int first = 0, last = 0, row = 0, column = 0;
        float radius = 0.0f, skin = 0.0f, rate = 0.0f;
        if (free_table == 0) {
            check_read_waiting(fio::read_from(line, "(4I10,3F10.3)", first, last, row, column,
                                              radius, skin, rate));
        } else {
            LineWords words{line, 1, s.LIST_UNIT, unit};
            first = words.integer();
            last = words.integer();
        }
        s.WL5_NODE_COUNT += std::max(last - first + 1, 0);
    }
    fio::rewind(unit);
}

void set_counters_and_node_counts(SharedData& s) {
    s.TOTIM = 0.0;
    s.ws.X_NEXT_FREE = s.ws.RX_NEXT_FREE = s.ws.IR_NEXT_FREE = s.ws.RZ_NEXT_FREE = 1;
    s.SUBSURFACE_NODE_COUNT = s.NCOL * s.NROW * s.NLAY;
    s.OLF_NODE_COUNT = 0;
    if (s.iunit(slots::CHF) >= 1) preread_channel_maxima(s);
    s.MXCHN_DIM = std::max(s.MXCHN, 1);
    s.MXJUN_DIM = std::max(s.MXJUN, 1);
    s.MXBRN_DIM = std::max(s.MXBRN, 1);
    if (s.iunit(slots::OLF) >= 1) s.OLF_NODE_COUNT = s.NCOL * s.NROW;
    s.TOTAL_NODE_COUNT = s.SUBSURFACE_NODE_COUNT + s.MXCHN + s.OLF_NODE_COUNT;
    if (s.iunit(slots::WL5) >= 1) {
        preread_multinode_wells(s);
        s.TOTAL_NODE_COUNT += s.WL5_NODE_COUNT;
    }
    s.LAYER_CONVERTIBLE_FLAG.assign(std::max(s.NLAY, 0), -1);
}

}  // namespace

int base_name_length(const std::string& name) {
    const std::size_t separator = name.find_last_of("/\\");
    const int after_separator = separator == std::string::npos ? 1 : static_cast<int>(separator) + 2;
    const std::size_t dot = name.find_last_of('.');
    int length;
    if (dot != std::string::npos && static_cast<int>(dot) + 1 >= after_separator) {
        length = static_cast<int>(dot);  // position of the '.' minus 1
    } else {
        const std::size_t last = name.find_last_not_of(' ');
        length = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    }
    return std::min(length, after_separator + 49);
}

void write_bas5_banner(const SharedData& s) {
    put(s.LIST_UNIT, "(/1X,'BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95',' INPUT READ FROM UNIT',I3)",
        s.BAS_UNIT);
}

void BAS5_DEFINE(SharedData& s) {
    if (s.NAME_FILE_MODE == -1) read_name_file(s);
    const int lst = s.LIST_UNIT;
    put_waiting(lst, "('1',26X,'BRAVEN Version 1.01')");
    put_waiting(lst, "(6X,'KESTRAN')");
    if (s.NAME_FILE_MODE != -1 || !fio::is_connected(s.BAS_UNIT))
        UTIL_OPEN_FILE(s, "INPUT FILE NAME FOR BASIC FLOW (BAS) PACKAGE ", "BAS", 1, 1, s.BAS_UNIT);

    for (std::string& title : s.HEADING) {
        check_read_waiting(read_record_text(s.BAS_UNIT, title, TITLE_LINE));
    }
    put_waiting(lst, "(/1X,A,/1X,A)", s.HEADING[0], s.HEADING[1]);

    std::string grid_line, option_line;
    fio::check_read(read_record_text(s.BAS_UNIT, grid_line, GRID_LINE));
    const std::string grid_place = input_place(s.BAS_UNIT);
    fio::check_read(read_record_text(s.BAS_UNIT, option_line, OPTION_LINE));
    read_option_words(s, option_line);
    read_grid_record(s, grid_line, grid_place);
    write_grid_and_options(s);
    check_grid_dimensions(s, grid_place);
    note_no_period(s, grid_place);
    if (s.NAME_FILE_MODE != -1) {
        std::array<int, IUNIT_USED_SLOTS> units{};
        check_read_waiting(fio::read_from(option_line, "(46I3)", std::span<std::int32_t>(units)));
        std::copy(units.begin(), units.end(), s.IUNIT.begin());
    }
    apply_slot_rules(s);
    write_unit_echo(s);
    set_counters_and_node_counts(s);
}

}  // namespace pelorin
