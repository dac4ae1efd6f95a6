CONDUIT LAYER ON A CONVERTIBLE LAYER: ONE ROW OF TWO 100 BY 100 CELLS, TOP 10, BOTTOM 0
FIXED HEAD 6 IN COLUMN 1, COLUMN 2 HELD AT 4 BY A GENERAL HEAD: HALF DESATURATED; SECONDS
         1         1         2         1         1

         1         0
INTERNAL 1 (FREE) -1
-1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
6.0 4.0
       1.0         1       1.0                   0
