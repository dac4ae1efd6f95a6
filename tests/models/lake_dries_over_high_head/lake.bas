LAKE DRYING OVER AN AQUIFER HEAD ABOVE ITS BED
ONE LAKE CELL OVER THE MIDDLE OF THE LOWER LAYER, UPPER LAYER INACTIVE
         2         3         3         2         4

         1         0
CONSTANT 0
CONSTANT 1
    -999.0       0.0
CONSTANT 100.2
CONSTANT 100.2
       5.0         5       1.0
       3.0         3       1.0
