LAKE OVER BEDS AT TWO LEVELS
THREE LAKE CELLS IN A ROW OVER THE LOWER LAYER, UPPER LAYER INACTIVE
         2         1         3         1         4

         1         0
CONSTANT 0
CONSTANT 1
    -999.0       0.0
CONSTANT 95.0
CONSTANT 95.0
       5.0         5       1.0
