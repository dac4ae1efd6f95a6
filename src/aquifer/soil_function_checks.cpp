// Define-step checks of the soil-function options. Kept apart from the
// kernels, which never print.
#include "aquifer/soil_functions.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

void check_soil_function_option(int SOIL_FUNCTION_OPTION, int list_unit) {
    if (SOIL_FUNCTION_OPTION >= 0) return;
    fio::check_write(fio::write(list_unit, "(1X,'ERROR -- NEGATIVE SOIL FUNCTION OPTION',I6,' IS NOT ALLOWED  STOPPING')",
                                SOIL_FUNCTION_OPTION));
    stop_run(EXIT_INPUT_ERROR, "negative soil function option");
}

void check_soil_table_size(int SOIL_FUNCTION_CODE, int SOIL_TABLE_SIZE, int list_unit) {
    if (!is_tabular_soil_code(SOIL_FUNCTION_CODE) || SOIL_TABLE_SIZE >= 1) return;
    fio::check_write(fio::write(list_unit,
                                "(1X,'ERROR -- TABULAR SOIL FUNCTIONS NEED AT LEAST 1 TABLE ENTRY, SOIL_TABLE_SIZE =',"
                                "I6,'  STOPPING')",
                                SOIL_TABLE_SIZE));
    stop_run(EXIT_INPUT_ERROR, "tabular soil functions without table entries");
}

}  // namespace pelorin
