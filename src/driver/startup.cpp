// Start-up and run naming.
#include "driver/startup.hpp"

#include <filesystem>
#include <string>

#include "basic/bas5.hpp"
#include "streams/stream_lake_defaults.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace {

constexpr int ARGUMENT_LENGTH = 128;
constexpr int NAME_FILE_NAME_LENGTH = 80;

void console(const std::string& text) { fio::write_list(0, text); }

// A text framed as a banner line: "*", the text centred in 48 columns, "*".
std::string framed(const std::string& text) {
    const std::size_t left = (48 - text.size()) / 2;
    return "*" + std::string(left, ' ') + text + std::string(48 - left - text.size(), ' ') + "*";
}

void write_banner() {
    const std::string stars(50, '*');
    console("");
    console(stars);
    console(framed(""));
    console("*           KESTRAN-PELORIN Version 4.0           *");
    console(framed(""));
    // What the program simulates (kept in step with the README).
    console(framed("Groundwater flow, wells and boundaries, ET,"));
    console(framed("interception, overland flow, channels, pipes,"));
    console(framed("streams, lakes, subsidence, land use,"));
    console(framed("water supply, solute transport, observations"));
    console(framed(""));
    console(framed("Built and maintained by the"));
    console(framed("pelorin developers."));
    console(framed("Provided as is, without warranty of any"));
    console(framed("kind; check every result with care."));
    console(framed("Report problems to the maintainers."));
    console(framed(""));
    console(framed("All rights reserved."));
    console(stars);
    console("");
    console("");
}

// A start-up failure before the listing exists: the message, one console
// line read, end of run.
[[noreturn]] void fail_waiting(const std::string& message) {
    console(message);
    fio::console_wait();
    stop_run(EXIT_INPUT_ERROR, message);
}

std::string cut_and_pad(const std::string& text, std::size_t length) {
    std::string t = text.substr(0, length);
    t.resize(length, ' ');
    return t;
}

// The base-name rules on BASE_NAME.
void set_base_name(SharedData& s, const std::string& name) {
    s.BASE_NAME = cut_and_pad(name, ARGUMENT_LENGTH);
    s.BASE_NAME_LENGTH = base_name_length(s.BASE_NAME);
    if (s.BASE_NAME_LENGTH == 0 && s.BASE_NAME.find_first_not_of(' ') != std::string::npos) {
        fio::write_line(0, " INVALID FILENAME!!");  // the stop text as it stands
        stop_run(EXIT_INPUT_ERROR, "invalid base name");
    }
}

bool open_name_file(const std::string& name) {
    return fio::open(NAME_FILE_UNIT, native_file_name(cut_and_pad(name, NAME_FILE_NAME_LENGTH)),
                     fio::Form::Formatted,
                     fio::Status::Old);
}

// The start mode as an integer read in list form; false when the text
// holds none.
bool read_start_mode(const std::string& text, int& mode) {
    return fio::read_from(text, "*", mode) == fio::Io::Ok;
}

// Naming from "file.id", read on an internal unit of the file layer, out of
// reach of every unit a user may name.
void name_from_file_id(SharedData& s) {
    std::error_code ec;
    if (!std::filesystem::exists("file.id", ec)) fail_waiting("File file.id doesn't exist");
    const int unit = fio::new_internal_unit();
    if (!fio::open(unit, "file.id", fio::Form::Formatted, fio::Status::Old)) {
        console("Error: cannot open file.id");
        stop_run(EXIT_INPUT_ERROR, "file.id not openable");
    }
    // The start mode is read in list form, which passes over blank records.
    std::string line;
    fio::Io r;
    while ((r = fio::read_line(unit, line)) == fio::Io::Ok &&
           line.find_first_not_of(" \t,") == std::string::npos) {
    }
    if (r != fio::Io::Ok) {
        console("File file.id is empty");
        fail_waiting("Error reading file: file.id");
    }
    if (!read_start_mode(line, s.START_MODE)) fail_waiting("Error reading file: file.id");

    const bool has_name = fio::read_line(unit, line) == fio::Io::Ok;
    if (s.START_MODE == 1 || s.START_MODE == 2) {
        s.NAME_FILE_MODE = 0;
        if (!has_name) fail_waiting("Error reading file: file.id");
        set_base_name(s, line);
    } else if (s.START_MODE == 3 || s.START_MODE == 4) {
        s.NAME_FILE_MODE = -1;
        if (!has_name) {
            console("Error: End of the file file.id");
            stop_run(EXIT_INPUT_ERROR, "file.id without a name");
        }
        if (!open_name_file(line)) fail_waiting("Error reading NAM file");
    } else {
        s.NAME_FILE_MODE = 0;
    }
    fio::close(unit);
}

void name_from_arguments(SharedData& s, const std::vector<std::string>& args) {
    const std::string first = cut_and_pad(args[0], ARGUMENT_LENGTH);
    if (!read_start_mode(first, s.START_MODE)) {
        console("Error: the start mode must be an integer: " + args[0]);
        stop_run(EXIT_INPUT_ERROR, "start mode not an integer");
    }
    const std::string second = cut_and_pad(args.size() > 1 ? args[1] : std::string(), ARGUMENT_LENGTH);
    if (s.START_MODE == 1 || s.START_MODE == 2) {
        s.NAME_FILE_MODE = 0;
        set_base_name(s, second);
    } else if (s.START_MODE == 3 || s.START_MODE == 4) {
        s.NAME_FILE_MODE = -1;
        if (!open_name_file(second)) {
            const std::string name = second.substr(0, NAME_FILE_NAME_LENGTH);
            fio::write(0, "(1X,'ERROR OPENING NAME FILE ',A)", name.substr(0, name.find_last_not_of(' ') + 1));
            stop_run(EXIT_INPUT_ERROR, "name file not openable");
        }
    } else {
        s.NAME_FILE_MODE = 0;
    }
}

}  // namespace

void NAME_RUN(SharedData& s, const std::vector<std::string>& args) {
    const bool blank = args.empty() || args[0].find_first_not_of(' ') == std::string::npos;
    if (blank) {
        name_from_file_id(s);
    } else {
        name_from_arguments(s, args);
    }
}

void START_UP(SharedData& s, const std::vector<std::string>& args) {
    // The start values are the member initialisers of SharedData; the
    // start-up defaults of the stream, lake and gage interfaces follow.
    SFR_INIT_POINTERS(s);
    LAK3_INIT_POINTERS(s);
    GAGE_INIT_POINTERS(s);
    write_banner();
    UTIL_PAUSE(1);
    console("Allocating array space, please wait.....");
    s.BAS_UNIT = 1;
    s.LIST_UNIT = 6;
    s.NAME_FILE_LIST_UNIT = 6;
    NAME_RUN(s, args);
    s.UNITLIST.clear();
    s.BINARY_UNIT_LIST.clear();
    if (s.NAME_FILE_MODE != -1)
        UTIL_OPEN_FILE(s, "OUTPUT FILE NAME ?                           ", "OUT", 0, 1, s.LIST_UNIT);
    UTIL_RUN_STAMP(0);
    BAS5_DEFINE(s);
}

}  // namespace pelorin
