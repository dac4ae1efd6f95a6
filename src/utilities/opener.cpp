#include "utilities/opener.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

namespace {

constexpr std::size_t FILE_NAME_LENGTH = 128;
constexpr int RESERVED_UNIT = 99;

std::string lower_type(std::string type) {
    UTIL_CHANGE_CASE(type, static_cast<int>(type.size()), 1);
    return type;
}

// Whether a record holds the unit number as one of its words: then it is
// the record that named the unit (a package's unit item, an EXTERNAL
// control record), and not one read later from another file.
bool record_names_unit(const std::string& record, int unit) {
    const std::string number = std::to_string(unit);
    std::size_t at = 0;
    while (at < record.size()) {
        const std::size_t start = record.find_first_not_of(" ,\t", at);
        if (start == std::string::npos) break;
        std::size_t end = record.find_first_of(" ,\t", start);
        if (end == std::string::npos) end = record.size();
        if (record.compare(start, end - start, number) == 0) return true;
        at = end;
    }
    return false;
}

[[noreturn]] void refuse_unit(const FileLayerData& s, std::string_view file_name, int unit,
                              const char* reason) {
    fio::check_write(fio::write(s.NAME_FILE_LIST_UNIT,
                                "(2X,'***WARNING --  ','FILE NAME: ',A/5X,'UNIT # ',I4,A)",
                                blank_padded(file_name, FILE_NAME_LENGTH), unit, std::string(reason)));
    stop_run(EXIT_INPUT_ERROR, "unit refused");
}

// The name typed at the console after the prompt, or BASE_NAME + "." + type.
std::string file_name_for(const FileLayerData& s, std::string_view prompt, std::string_view type) {
    if (s.START_MODE < 0) {
        fio::check_write(fio::console_prompt(prompt));
        std::string reply;
        if (fio::console_read_line(reply) != fio::Io::Ok) reply.clear();
        return blank_padded(reply, FILE_NAME_LENGTH);
    }
    const int n = std::clamp(s.BASE_NAME_LENGTH, 0, static_cast<int>(s.BASE_NAME.size()));
    return blank_padded(s.BASE_NAME.substr(0, static_cast<std::size_t>(n)) + "." + std::string(type),
                  FILE_NAME_LENGTH);
}

}  // namespace

std::string native_file_name(std::string_view name) {
    std::string s = without_trailing_blanks(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

void UTIL_GUARD_UNIT(FileLayerData& s, std::string_view file_name, int unit) {
    s.UNITLIST.push_back(unit);
    if (unit == s.BAS_UNIT || unit == s.NAME_FILE_LIST_UNIT || unit == RESERVED_UNIT)
        refuse_unit(s, file_name, unit, " IS NOT ALLOWED.  STOPPING!");
    if (std::find(s.UNITLIST.begin(), s.UNITLIST.end() - 1, unit) != s.UNITLIST.end() - 1)
        refuse_unit(s, file_name, unit, " IS ALREADY USED.  STOPPING!");
}

void UTIL_OPEN_FILE(FileLayerData& s, std::string_view prompt, std::string_view type, int status_code,
                    int form_code, int unit) {
    const std::string type3 = blank_padded(type, 3);
    const fio::Status status = status_code == 1 ? fio::Status::Old : fio::Status::Unknown;
    const std::string name = file_name_for(s, prompt, type3);

    if (type3 != "BAS" && type3 != "OUT") UTIL_GUARD_UNIT(s, name, unit);

    fio::Form form = fio::Form::Formatted;
    if (form_code != 1) {
        s.BINARY_UNIT_LIST.push_back(unit);
        const int mode = std::abs(s.START_MODE);
        form = (mode == 1 || mode == 3) ? fio::Form::Stream : fio::Form::Framed;
    }
    const int connect_to = std::abs(unit);
    // run.WEL missing: the same name with the type in lower case. A file
    // opened whether or not it exists (a rule file the translator may
    // write) takes the lower-case one too when only that one exists, rather
    // than a new empty file beside it.
    const int n = std::clamp(s.BASE_NAME_LENGTH, 0, static_cast<int>(s.BASE_NAME.size()));
    const std::string lower =
        native_file_name(s.BASE_NAME.substr(0, static_cast<std::size_t>(n)) + "." + lower_type(type3));
    const bool formed = s.START_MODE >= 0;
    std::error_code ignored;
    if (formed && status == fio::Status::Unknown && !std::filesystem::exists(native_file_name(name), ignored) &&
        std::filesystem::exists(lower, ignored)) {
        if (fio::open(connect_to, lower, form, status)) return;
    }
    bool opened = fio::open(connect_to, native_file_name(name), form, status);
    if (!opened && formed && status == fio::Status::Old) opened = fio::open(connect_to, lower, form, status);
    if (opened) return;

    // A start mode that takes no name forms every name as "." and the type:
    // say so. In a run named by a name file, a file that is only read and is missing
    // belongs to a unit that no line of the name file opens: its name was
    // formed from the base name. Say so, with the record that named the unit
    // when it is the last one read.
    std::vector<std::string> reason;
    if (s.START_MODE == 0 || s.START_MODE > 4) {
        reason.push_back(" START MODE " + std::to_string(s.START_MODE) + " TAKES NO NAME, SO EVERY FILE NAME IS \".\" "
                         "AND ITS TYPE: 1 OR 2 NAME THE RUN BY A BASE NAME, 3 OR 4 BY A NAME FILE, BELOW 0 BY FILE "
                         "NAMES TYPED AT THE CONSOLE");
    } else if (s.NAME_FILE_MODE == -1 && formed && status == fio::Status::Old &&
        !std::filesystem::exists(native_file_name(name), ignored)) {
        reason.push_back(" UNIT " + std::to_string(unit) + " IS OPENED BY NO LINE OF THE NAME FILE, SO ITS FILE NAME "
                         "IS FORMED FROM THE BASE NAME, AND " + without_trailing_blanks(name) + " DOES NOT EXIST");
        const std::vector<std::string> record = fio::last_record_lines();
        if (record.size() == 2 && record_names_unit(record[1], unit))
            reason.insert(reason.end(), record.begin(), record.end());
    }
    stop_on_open_failure(name, unit, true, reason);
}

void stop_on_open_failure(std::string_view file_name, int unit, bool wait_for_console,
                          const std::vector<std::string>& reason) {
    fio::check_write(fio::write(0, "(2X,'ERROR OPENING --  ','FILE NAME: ',A/5X,'UNIT # = ',I4,'  STOPPING!')",
                                blank_padded(file_name, FILE_NAME_LENGTH), unit));
    for (const std::string& line : reason) fio::check_write(fio::write_line(0, line));
    if (wait_for_console) fio::console_wait();
    stop_run(EXIT_INPUT_ERROR, "file cannot be opened");
}

void UTIL_OPEN_FILE_2(FileLayerData& s, std::string_view prompt, std::string_view type, int status_code,
                      int form_code, int unit) {
    UTIL_OPEN_FILE(s, prompt, type, status_code, form_code, unit);
}

void UTIL_OPEN_FILE_3(FileLayerData& s, std::string_view prompt, std::string_view type, int status_code,
                      int form_code, int unit) {
    UTIL_OPEN_FILE(s, prompt, type, status_code, form_code, unit);
}

int UTIL_FIND_FREE_UNIT(int first, int last) {
    for (int u = first; u <= last; ++u)
        if (!fio::is_connected(u)) return u;
    return -1;
}

int UTIL_FIND_FREE_UNIT_ABOVE_10() {
    int u = 11;
    while (fio::is_connected(u)) ++u;
    return u;
}

void UTIL_RUN_STAMP(int code) {
    const std::string line =
        code == 0 ? fio::format("(I5,A)", 0, std::string("  Run begun"))
                  : fio::format("(I5,A)", 1, std::string("  Run completed successfully"));
    // KESSTMP.DAT is the program's own file, on an internal unit that no
    // user unit can collide with; each stamp replaces the file.
    const int unit = fio::new_internal_unit();
    fio::check_write(fio::open(unit, "KESSTMP.DAT", fio::Form::Formatted, fio::Status::Replace));
    fio::check_write(fio::write_line(unit, line));
    fio::close(unit);
}

}  // namespace pelorin
