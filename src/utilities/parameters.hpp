#pragma once
// Named parameters: the one store of every parameter definition of a run,
// and the routines that read definitions into it, switch parameters on per
// stress period and build layer arrays and list entries from them.
//
// A parameter has a name (10 characters, compared without regard to case),
// a type (4 characters, upper case), a value, and either clusters (array
// parameters: where in a layer the value applies) or a block of rows of the
// calling package's list (list parameters). Either kind may come in named
// instances, of which one is switched on per stress period.
//
// Numbers are 1-based throughout: parameter numbers, instance-name slots,
// cluster records and list rows. Every stop writes its message to the
// listing unit passed in and ends the run with status 1.
//
// Arrays are column fastest (NCOL x NROW). Multiplier and zone arrays are
// passed as one span holding array 1, array 2, ... one after the other, each
// NCOL x NROW; a cluster's multiplier or zone index k selects array k. No
// input fills the name tables that give those indices, so every cluster read
// from a file has index 0 ("NONE", "ALL") and the spans may be empty.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

constexpr int PARAM_MAX_PARAMETERS = 500;
constexpr int PARAM_MAX_INSTANCES = 1000;
constexpr int PARAM_MAX_CLUSTERS = 5000;
constexpr int PARAM_MAX_ARRAY_NAMES = 500;
constexpr int PARAM_MAX_ZONE_VALUES = 10;
constexpr int PARAM_NAME_LENGTH = 10;
constexpr int PARAM_TYPE_LENGTH = 4;

// Positions (1-based) of a parameter's location words.
enum : int { PARAM_FIRST = 1, PARAM_LAST = 2, PARAM_INSTANCE_COUNT = 3, PARAM_FIRST_INSTANCE_SLOT = 4 };

// Positions (1-based) of a cluster record's words; zone values follow from 5.
enum : int {
    CLUSTER_LAYER = 1,          // 0 when the package's clusters have no layer
    CLUSTER_MULTIPLIER = 2,     // multiplier-array index, 0 = "NONE"
    CLUSTER_ZONE = 3,           // zone-array index, 0 = "ALL"
    CLUSTER_LAST_ZONE = 4,      // 4 + number of zone values
    CLUSTER_FIRST_ZONE_VALUE = 5,
};

struct Parameter {
    std::string name;    // 10 characters as first read; all blank while the slot is free
    std::string type;    // 4 characters, upper case; blank until defined
    float value = 0.0f;
    // First and last cluster (or list row), number of instances (0: none),
    // first instance-name slot; index with PARAM_FIRST ... (1-based).
    std::array<std::int32_t, 5> location{};
    // 0: not active this stress period; else the active instance (1 without instances).
    std::int32_t active = 0;

    std::int32_t& loc(int k) { return location[static_cast<std::size_t>(k)]; }
    std::int32_t loc(int k) const { return location[static_cast<std::size_t>(k)]; }
    int instance_count() const { return loc(PARAM_INSTANCE_COUNT); }
};

// One cluster record: 14 words, index with CLUSTER_LAYER ... (1-based).
struct Cluster {
    std::array<std::int32_t, 15> word{};
    std::int32_t& operator()(int k) { return word[static_cast<std::size_t>(k)]; }
    std::int32_t operator()(int k) const { return word[static_cast<std::size_t>(k)]; }
};

// PARAM_TABLE: the store. Fixed tables of the limits above, blank and zero
// at the start of a run.
struct ParameterStore {
    std::vector<Parameter> parameters;           // PARAM_MAX_PARAMETERS slots
    std::vector<std::string> instance_names;     // PARAM_MAX_INSTANCES, 10 characters each
    std::vector<Cluster> clusters;               // PARAM_MAX_CLUSTERS
    std::vector<std::string> multiplier_array_names;  // PARAM_MAX_ARRAY_NAMES, 10 characters
    std::vector<std::string> zone_array_names;        // PARAM_MAX_ARRAY_NAMES, 10 characters
    std::vector<std::int32_t> value_list;        // searched by UTIL_PARAM_FIND_VALUE; nothing fills it
    int parameter_count = 0;                     // parameters defined
    int cluster_count = 0;                       // cluster records used

    ParameterStore();
    // 1-based accessors; the number must lie within the table.
    Parameter& parameter(int number) { return parameters.at(static_cast<std::size_t>(number - 1)); }
    std::string& instance_name(int slot) { return instance_names.at(static_cast<std::size_t>(slot - 1)); }
    Cluster& cluster(int number) { return clusters.at(static_cast<std::size_t>(number - 1)); }
};

// The store of the run.
ParameterStore& PARAM_TABLE();
// Empties the store, as at the start of a run (for tests).
void reset_parameter_store();
// The first instance-name slot after those of every parameter defined so
// far: where a package's definitions with instances start, so that no two
// packages share slots.
int next_free_instance_slot();

// ---------------------------------------------------------------- definitions

// Prints the parameter count of an array-parameter package. With an input
// unit above 0 the count is first taken from |line| when its first word is
// "PARAMETER" (the next line of the unit then replaces |line|, kept at its
// length). A count below 1 becomes 0.
void UTIL_PARAM_COUNT_ARRAY(int input_unit, int list_unit, std::string& line, int& count);

// Reads one array-parameter definition line, its instance names and its
// cluster lines. print_flag 1 is the defining reading: locations are stored,
// the definition is printed and next_instance_slot advances; any other value
// reads the same lines once more, quietly, using the stored locations.
void UPARARRRP(int input_unit, int list_unit, int& parameter_number, int layer_flag, std::string& type,
               int print_flag, int instances_allowed, int& next_instance_slot);

// Reads one instance-name line of a parameter into its slot of that instance.
void UINSRP(int instance, int input_unit, int list_unit, int parameter_number, int print_flag);

// Reads one list-parameter definition line and gives the parameter its rows
// of the package list from next_list_position on; the package then reads the
// rows (and instance names, through UINSRP) itself.
void UPARLSTRP(int& next_list_position, int list_limit, int input_unit, int list_unit, int& parameter_number,
               std::string_view package_name, std::string_view required_type, int print_flag,
               int& instance_count, int& next_instance_slot);

// Reads the count record of a list-parameter package: "PARAMETER", the
// number of parameters and of list entries (negative counts become 0). When
// the record is there, the next line of the unit replaces |line|.
void UTIL_PARAM_COUNT_LIST(int input_unit, int list_unit, std::string& line, int& parameter_count,
                           int& entry_count);

// ---------------------------------------------------------------- lookup and activation

// Switches off every defined parameter of the type (4 characters, blank-padded).
void UTIL_PARAM_DEACTIVATE_TYPE(std::string_view type);

// Finds a parameter by name and checks its type; stops on a blank name, an
// unknown name or another type, naming `place` (the line that gave the
// name, as input_place() gives it) when given.
void UTIL_PARAM_CHECK_TYPE(std::string_view name, std::string_view type, std::string_view file_text,
                           int& parameter_number, int list_unit, std::string_view place = {});

// Position (from 1) of |value| among the first n entries of the value list; 0 when absent.
int UTIL_PARAM_FIND_VALUE(int value, int n);

// ---------------------------------------------------------------- layer arrays

// Adds value x multiplier of one parameter's clusters of |layer| to the
// array (set to 0 first when zero_flag is nonzero): the whole cluster block,
// or with more than one instance the block of the active instance (none
// when no instance is active). cells_counted counts the cells given a value,
// once per matching zone value.
void UTIL_PARAM_ADD_ONE(std::span<float> array, int ncol, int nrow, int parameter_number, int layer,
                        int zero_flag, std::span<const float> multiplier_arrays,
                        std::span<const std::int32_t> zone_arrays, int& cells_counted);

// Builds a layer array from every parameter of the type and prints it.
void UTIL_PARAM_SUBSTITUTE_TYPE(std::span<float> array, int ncol, int nrow, int layer, std::string_view type,
                                int list_unit, std::string_view array_name, int print_code,
                                std::span<const std::int32_t> zone_arrays,
                                std::span<const float> multiplier_arrays);

// Reads a stress period's line_count parameter lines (name, instance name
// when the parameter has instances, optional print code), activates each
// named parameter and builds the layer array from them, then prints it.
void UPARARRSUB2(std::span<float> array, int ncol, int nrow, int layer, int line_count, int input_unit,
                 int list_unit, std::string_view type, std::string_view array_name, std::string_view file_text,
                 int& print_code, std::span<const std::int32_t> zone_arrays,
                 std::span<const float> multiplier_arrays);

// Stops the run, after listing them, when active cells of the layer (IBOUND
// nonzero; |ibound| holds the whole grid) are covered by no cluster of the
// type's parameters. count_array (NCOL x NROW) is scratch.
void UPARARRCK(std::span<float> count_array, int list_unit, std::span<const std::int32_t> ibound, int layer,
               int ncol, int nrow, std::string_view type, std::span<const std::int32_t> zone_arrays = {});

// Prints a layer array built from parameters: one line when all values are
// equal, else a heading and, for a print code of 0 or above, the rows.
void UTIL_PARAM_PRINT_ARRAY(std::span<const float> array, int ncol, int nrow, int layer, int list_unit,
                            int print_code, std::string_view array_name);

// ---------------------------------------------------------------- list entries

// Reads one parameter line of a stress period, activates the named list
// parameter (and instance) and returns the rows of that instance and the value.
void UPARLSTLOC(int input_unit, std::string_view file_text, int list_unit, std::string_view type, int& first,
                int& last, float& value);

// Reads one parameter line of a stress period, activates the named list
// parameter and copies its rows into the active part of the package list
// (rows of row_width values, row r at (r - 1) x row_width): the first
// values_copied values of each row, columns first_scaled..last_scaled times
// the parameter value. active_count grows by the rows copied; a negative
// listing unit prints nothing but the stop messages (on its absolute value).
void UPARLSTSUB(int input_unit, std::string_view file_text, int list_unit, std::string_view type,
                std::span<float> list, int row_width, int values_copied, int list_limit, int& active_count,
                int first_scaled, int last_scaled, std::string_view title, std::span<const std::string> labels);

// A heading line (the title, then from 10 columns after its end the labels,
// 16 characters each; at most 160 characters) and a dashed line under it.
void UTIL_PRINT_TABLE_HEADING(int list_unit, std::string_view title, std::span<const std::string> labels,
                              int label_count);

}  // namespace pelorin
