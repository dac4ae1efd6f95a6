CLOSED CELLS: ONE LAYER, ONE ROW, TWO COLUMNS OF 1 BY 1, THICKNESS 1
BOTH HELD AT 10: A CHAIN OF FOUR SPECIES, ONE STEP OF 10 D
         1         1         2         1         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
10.0 10.0
      10.0         1       1.0
