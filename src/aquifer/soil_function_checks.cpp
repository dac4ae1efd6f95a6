// Define-step checks of the soil-function options. Kept apart from the
// kernels, which never print.
#include <string>

#include "aquifer/bcf4.hpp"
#include "aquifer/soil_functions.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

void check_soil_function_option(const SharedData& s, int unit, int SOIL_FUNCTION_OPTION) {
    if (SOIL_FUNCTION_OPTION < 0) {
        refuse_input(s, input_place(unit),
                     fio::format("('ERROR -- NEGATIVE SOIL FUNCTION OPTION',I6,' IS NOT ALLOWED  STOPPING')",
                                 SOIL_FUNCTION_OPTION));
    }
    // An option above 7 would run without soil functions, whatever was meant.
    check_input_value(s, unit, bcf4_items::SOIL_FUNCTION_OPTION, std::int32_t{SOIL_FUNCTION_OPTION});
}

void check_soil_table_size(const SharedData& s, std::string_view place, int SOIL_FUNCTION_CODE,
                           int SOIL_TABLE_SIZE) {
    if (!is_tabular_soil_code(SOIL_FUNCTION_CODE) || SOIL_TABLE_SIZE >= 1) return;
    refuse_input(s, place,
                 fio::format("('ERROR -- TABULAR SOIL FUNCTIONS NEED AT LEAST 1 TABLE ENTRY, SOIL_TABLE_SIZE =',"
                             "I6,'  STOPPING')",
                             SOIL_TABLE_SIZE));
}

}  // namespace pelorin
