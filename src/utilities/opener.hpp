#pragma once
// Opening of package files: the file name is typed at a console prompt or
// formed from the run's base name and a three-letter type, the unit is
// guarded against reserved units and units handed out before, and the file
// is connected as text, as framed unformatted records or as raw binary.
// Also the searches for a free unit and the one-line run-stamp file.
#include <string>
#include <string_view>
#include <vector>

#include "utilities/file_layer_data.hpp"

namespace pelorin {

// Opens a package file on |unit| or ends the run.
//   prompt       45-character text shown at the console when START_MODE < 0
//   type         three characters ("WEL", "OC ", "OUT", "BAS", "2DR", ...)
//   status_code  1: the file must exist; any other value: created when missing
//   form_code    1: formatted text; any other value: unformatted, raw binary
//                when |START_MODE| is 1 or 3, framed records otherwise
// Every type but "BAS" and "OUT" passes UTIL_GUARD_UNIT first. Unformatted
// units are entered in BINARY_UNIT_LIST. A formed name that cannot be opened
// as an existing file is tried once more with the type in lower case.
void UTIL_OPEN_FILE(FileLayerData& s, std::string_view prompt, std::string_view type, int status_code,
                    int form_code, int unit);
// The same opener under the names the transport and solver packages call.
void UTIL_OPEN_FILE_2(FileLayerData& s, std::string_view prompt, std::string_view type, int status_code,
                      int form_code, int unit);
void UTIL_OPEN_FILE_3(FileLayerData& s, std::string_view prompt, std::string_view type, int status_code,
                      int form_code, int unit);

// Enters |unit| (as passed, sign included) in UNITLIST and stops the run when
// it is BAS_UNIT, NAME_FILE_LIST_UNIT or 99 ("IS NOT ALLOWED") or was entered
// before ("IS ALREADY USED"); both messages go to NAME_FILE_LIST_UNIT.
void UTIL_GUARD_UNIT(FileLayerData& s, std::string_view file_name, int unit);

// Lowest unit from first to last that is not connected; -1 when none.
int UTIL_FIND_FREE_UNIT(int first, int last);
// Lowest unit from 11 upward that is not connected.
int UTIL_FIND_FREE_UNIT_ABOVE_10();

// Replaces KESSTMP.DAT in the working folder by one line: code 0 gives
// "    0  Run begun", any other code "    1  Run completed successfully".
void UTIL_RUN_STAMP(int code);

// Writes the two-line "ERROR OPENING" message for |file_name| and |unit| on
// the console, then the lines of |reason| (why, when it is known), waits
// for one console line when asked, and stops the run. UTIL_OPEN_FILE gives
// a reason in a run named by a name file, for a file that must exist and
// does not: a unit that no line of the name file opens (its file name
// formed from the base name), and the record that named the unit.
[[noreturn]] void stop_on_open_failure(std::string_view file_name, int unit, bool wait_for_console,
                                       const std::vector<std::string>& reason = {});

// A file name as the platform takes it: trailing blanks dropped and '\'
// read as a directory separator like '/'.
std::string native_file_name(std::string_view name);

}  // namespace pelorin
