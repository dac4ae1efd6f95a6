// The per-cell flash driver around KPFLASH.
#include "chemistry/kpflash_node.hpp"

#include <algorithm>
#include <cmath>

namespace pelorin {

// Flashes one cell in three stages: it gathers the mixture constants and phase state from the
// arrays, lets KPFLASH redistribute the mass, and writes concentrations, NAPL density and
// saturation back. The set-up with IINIT 1 only divides the concentrations by a partition
// coefficient and returns before any of this. A cell with no NAPL and no supersaturation is not
// solved. The pattern in `structure` is passed on from call to call, so KPFLASH can reuse it
// across cells.
void KPFLASH_NODE(FlashNodeArrays& a, int cell, double saturation, float water_table, int FLASH_MODE,
                  FLASH_STRUCTURE& structure) {
    if (FLASH_MODE != 0 && FLASH_MODE != 1) return;
    if (FLASH_MODE == 1 && a.IINIT == 0) return;
    const int n = a.species;
    const bool water_active = a.SOIL_FUNCTION_CODE < 11;
    auto at = [&](int i) { return static_cast<std::size_t>(cell + i * a.cell_count); };

    if (FLASH_MODE == 1 && a.IINIT == 1) {
        // The input holds NAPL concentrations: turn them into active-phase ones.
        for (int i = 0; i < n; ++i)
            a.CONC(at(i)) = a.CONC.get(at(i)) / (water_active ? a.KNW(i + 1) : a.KNG(i + 1));
        return;
    }

    FlashControls c;
    c.NITFLASH = a.NITFLASH;
    c.max_change[0] = c.max_change[1] = a.FLASHVCH;
    c.tolerance[0] = c.tolerance[1] = a.FLASHTOL;
    c.min_relaxation = a.FLASH_RELFAC;

    FlashMixture m;
    m.n = n;
    m.porosity = a.POROSITY(cell);
    m.sorption_multiplier = 1.0;
    m.RHOWP = a.RHOWP;
    m.P0 = a.ATMGP;
    m.compressibility[0] = a.COMPWAT;
    m.compressibility[1] = a.COMPAIR;
    m.compressibility[2] = a.COMPNAPL;
    m.LINR = a.LINR;
    m.IDENSAV = a.IDENSAV;
    m.KD = a.SORPTION_FACTOR;
    m.stride = a.cell_count;
    m.cell = cell;

    FLASH_STATE s;
    s.saturation[0] = water_active ? saturation : 1.0 - saturation;
    s.saturation[1] = water_active ? 1.0 - saturation : saturation;
    s.saturation[2] = a.NAPL_SAT.get(cell);

    double conc[FLASH_MAX_COMPONENTS] = {}, cn[FLASH_MAX_COMPONENTS] = {};
    const bool from_napl = FLASH_MODE == 1;   // IINIT 2: the input holds NAPL concentrations
    for (int i = 0; i < n && i < FLASH_MAX_COMPONENTS; ++i) {
        m.pure_density[i] = a.NAPL_SPECIES_DENSITY(i + 1);
        m.KNW[i] = a.KNW(i + 1);
        m.KNG[i] = a.KNG(i + 1);
        conc[i] = a.CONC.get(at(i));
        // The NAPL concentration in equilibrium with the active phase: 0.01 with a coefficient of
        // 500 gives 5.
        cn[i] = from_napl ? conc[i] : (water_active ? m.KNW[i] : m.KNG[i]) * conc[i];
    }
    double rho_n = m.pure_density[0];
    if (n >= 2) {
        rho_n = 0.0;
        for (int i = 0; i < n && i < FLASH_MAX_COMPONENTS; ++i) rho_n += std::max(cn[i], 0.0);
    }
    double sum = 0.0;
    for (int i = 0; i < n && i < FLASH_MAX_COMPONENTS; ++i) {
        // With one species the divisor is its pure density, so a NAPL concentration of 1200 over
        // 1000 gives 1.2 and signals supersaturation. A vanishing density yields 0 rather than a
        // division by zero.
        s.fraction[i][2] = rho_n <= 1e-300 ? 0.0 : cn[i] / rho_n;
        sum += s.fraction[i][2];
    }

    const double g = a.GRAV, p0 = a.ATMGP, rhow = a.RHOWP, rhoa = a.RHOAP;
    const double h = a.HNEW.get(cell);
    const double z = 0.5 * (static_cast<double>(a.TOP(cell)) + static_cast<double>(a.BOTTOM(cell)));
    if (water_active) {
        s.density[1] = rhoa;
        s.pressure[1] = p0;
        // Hydrostatic at the cell's mid-height: 2 of head above z, with density 1000 and gravity
        // 9.81, adds 19620 to p0.
        s.pressure[0] = rhow * g * (h - z) + p0;
    } else {
        // The gas density depends on the gas pressure and the pressure on the weight of the gas.
        // Putting density = rhoa * pressure / p0 into the pressure formula of the next line and
        // solving for the density gives this closed form, so no iteration is needed.
        s.density[1] = rhoa * (rhow * g * h + p0) / (rhoa * g * z + p0);
        s.pressure[1] = rhow * g * h - g * s.density[1] * z + p0;
        const double zw = water_table;
        s.pressure[0] = z <= zw ? rhow * g * (zw - z) + p0 : p0;
    }
    s.density[0] = rhow;
    s.density[2] = rho_n;
    s.pressure[2] = s.pressure[0];

    for (int i = 0; i < n && i < FLASH_MAX_COMPONENTS; ++i) {
        m.sorption[i] = 0.0;
        m.exponent[i] = 1.0;
        if (a.LINR == 1) {
            m.sorption[i] = a.SORPTION_FACTOR(at(i));
        } else if (a.LINR >= 2) {
            m.exponent[i] = a.FREUNDLICH_EXP(at(i));
            m.sorption[i] = a.SORPTION_FACTOR(at(i)) * std::pow(conc[i], m.exponent[i] - 1.0);
        }
    }

    const bool flash = s.saturation[2] > 0.0 || sum > 1.0;
    if (!flash) {
        if (FLASH_MODE == 1) {
            // Without NAPL saturation the input's NAPL concentrations stand for no mass, so the
            // set-up clears them. In mode 0 such a cell is left untouched.
            for (int i = 0; i < n; ++i) a.CONC(at(i)) = 0.0;
            a.NAPL_DENSITY(cell) = rho_n;
        }
        return;
    }
    for (int i = 0; i < n && i < FLASH_MAX_COMPONENTS; ++i) {
        const double t = rho_n / m.KNW[i] / rhow;
        const double o = (rho_n / m.KNG[i] / s.density[1]) * s.pressure[1] / p0;
        // In the set-up all mass starts in the NAPL, so zeros here keep water, gas and sorbed mass
        // out of the totals that KPFLASH conserves.
        s.fraction[i][0] = from_napl ? 0.0 : t * s.fraction[i][2];
        s.fraction[i][1] = from_napl ? 0.0 : (p0 * o / (s.pressure[1] + 1e-300)) * s.fraction[i][2];
    }
    FlashResults r;
    KPFLASH(s, c, m, r, structure);
    // Nothing is written after a broken solve; a finite but unconverged result is still stored.
    if (!r.finite) return;
    for (int i = 0; i < n; ++i)
        a.CONC(at(i)) = water_active ? s.fraction[i][0] * s.density[0] : s.fraction[i][1] * s.density[1];
    a.NAPL_DENSITY(cell) = s.density[2];
    a.NAPL_SAT(cell) = s.saturation[2];
}

}  // namespace pelorin
