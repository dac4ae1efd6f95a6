#pragma once
// Texts of small input files for runs of the program: a basic-package file
// of a 1 x 1 x 3 grid with every record replaceable, and name files.
#include <string>
#include <vector>

namespace pelorin::test {

struct BasFile {
    std::string title1 = "SMALL MODEL";
    std::string title2 = "ONE LAYER ONE ROW THREE COLUMNS";
    std::string grid = "         1         1         3         0         4";  // NPER 0: the run ends after its static input
    std::string options;                       // record 4
    std::string record5 = "         0         1";  // IAPART, ISTRT
    std::string boundary = "INTERNAL 1 (FREE) 3\n-1 1 -1";
    std::string record7 = "    -999.0       0.0";  // no-flow head, datum adjustment
    std::string heads = "INTERNAL 1.0 (FREE) 12\n10.0 5.0 0.0";
    std::string periods = "       1.0         1       1.0        SS         0";

    std::string text() const {
        return title1 + "\n" + title2 + "\n" + grid + "\n" + options + "\n" + record5 + "\n" +
               boundary + "\n" + record7 + "\n" + heads + "\n" + periods + "\n";
    }
};

// A name file of the given lines.
inline std::string lines_text(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
}

}  // namespace pelorin::test
