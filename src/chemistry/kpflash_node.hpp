#pragma once
// The per-cell flash: turns the transported state of one subsurface cell
// (active-phase concentrations of the NAPL-forming species, NAPL saturation,
// head) into a flash, and writes the redistributed state back into the
// concentrations, the NAPL saturation and the cell's NAPL density.
//
// Phases: water is active (the transported one) with SOIL_FUNCTION_CODE below
// 11, gas at 11 and above. Node-by-species arrays are cell fastest: species i
// of cell k at k + (i-1) * cell_count.
#include "basic/workspace.hpp"
#include "chemistry/kpflash.hpp"

namespace pelorin {

// The arrays and constants one call reads; CONC, NAPL_SAT and NAPL_DENSITY
// are written for the cell.
struct FlashNodeArrays {
    int SOIL_FUNCTION_CODE = 0;
    int IINIT = 0;
    int species = 0;         // flashed species n
    int cell_count = 0;      // subsurface cells: stride of the node-by-species arrays
    float RHOWP = 1000.0f, RHOAP = 1.2f, GRAV = 9.81f, ATMGP = 101325.0f;
    View<float> NAPL_SPECIES_DENSITY;   // pure density per species
    DoubleView NAPL_DENSITY;            // per cell, written
    View<float> TOP, BOTTOM;            // per cell
    DoubleView NAPL_SAT;                // per cell, written
    DoubleView HNEW;                    // per cell
    DoubleView CONC;                    // per cell and species, written
    View<float> KNW, KNG;               // per species
    View<float> SORPTION_FACTOR;        // per cell and species (LINR 1 and above)
    View<float> FREUNDLICH_EXP;         // per cell and species (LINR 2 and above)
    View<float> POROSITY;               // per cell
    int LINR = 0;
    int NITFLASH = 1, IDENSAV = 0;
    double FLASH_RELFAC = 0.2, FLASHVCH = 0.2, FLASHTOL = 1e-10;
    float COMPWAT = 0.0f, COMPAIR = 0.0f, COMPNAPL = 0.0f;
};

// Flashes cell `cell` (1-based). `saturation` is the active-phase saturation
// clamped to [0, 1] by the caller; `water_table` is the water-table elevation
// of the cell's column and row (read only when gas is active). FLASH_MODE 1
// is the start-of-run set-up from the input (IINIT 1: NAPL concentrations
// turned into active-phase ones; IINIT 2: flashed from all mass in the NAPL;
// IINIT 0: nothing), FLASH_MODE 0 the re-equilibration after an outer
// iteration. Any other mode changes nothing.
void KPFLASH_NODE(FlashNodeArrays& a, int cell, double saturation, float water_table, int FLASH_MODE,
                  FLASH_STRUCTURE& structure);

}  // namespace pelorin
