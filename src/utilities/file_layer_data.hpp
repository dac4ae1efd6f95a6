#pragma once
// The part of the shared data that the file layer reads and keeps: how the
// run forms its file names, the units the opener has handed out, the
// listing unit that refusals and array printouts go to, and the switch of
// the first record of the budget records. The shared data of a run
// (basic/shared_data.hpp) is built on this part, so the routines of the file
// layer that take it are handed the shared data itself; the words keep the
// names and start values of the shared data.
#include <string>
#include <vector>

namespace pelorin {

struct FileLayerData {
    // ------------------------------------------------------------ file names
    int START_MODE = 0;            // 1,2 base name; 3,4 name file; <0 prompts; else no name
    int NAME_FILE_MODE = 0;        // -1 when the run is named by a name file
    std::string BASE_NAME = "unset";  // base of formed file names (128 characters at most)
    int BASE_NAME_LENGTH = 0;      // used length of BASE_NAME; <= 0 means empty

    // ------------------------------------------------------------ units
    int BAS_UNIT = 1;              // basic-package file; 0 while the name file is read until "BAS"
    int LIST_UNIT = 6;             // listing file for the whole run
    int NAME_FILE_LIST_UNIT = 6;   // unit of the name file's "LIST" entry (0 until it is read)
    std::vector<int> UNITLIST;             // every unit handed to the opener (not BAS, OUT)
    std::vector<int> BINARY_UNIT_LIST;     // every unit opened unformatted

    // ------------------------------------------------------------ budget records
    // 0: the first record of the full-array and one-dimensional budget
    // records carries the period time and the total time; any other value
    // leaves them out. Read by the flow package's define step.
    int BUDGET_HEADER_OPTION = 0;
};

}  // namespace pelorin
