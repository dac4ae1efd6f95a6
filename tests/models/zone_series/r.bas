ZONAL SERIES ON ROW MODEL R: ONE LAYER, ONE ROW, ELEVEN COLUMNS OF 10 BY 10
TRANSIENT, STORAGE 1, COLUMN 1 FIXED AT 100; STEPS ENDING AT 5, 10 AND 15
         1         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT      100.0
      15.0         3       1.0        TR         0
